// The sizes of the images that prsloom-site build resized (--images), read
// from the list it keeps in the output folder, and given to the images of a
// post: an <img> whose address names a listed source (from the site's root,
// or from the page's own folder) gains a srcset of its copies, its width and height and loading="lazy", within a <picture> whose
// <source> offers the WebP copies.
#ifndef PRSLOOM_MD_IMAGE_SIZES_H_
#define PRSLOOM_MD_IMAGE_SIZES_H_

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace prsloom {

struct SizedImage {
  int Width = 0;
  int Height = 0;
  std::vector<std::pair<int, int>> Copies;  // width and height of each smaller copy
};

// Sources by their path below the output folder ("img/a.png").
using ImageSizes = std::map<std::string, SizedImage>;

// The list's sources; a line that does not read is left out, and a list of
// another form gives none.
ImageSizes ReadImageSizes(std::string_view list);

// The list at `name`, read once a process; none when it is not there.
const ImageSizes& ImageSizesFrom(const std::string& name);

// The sources and their sizes as one text, which changes only when what
// AddImageSizes writes would change.
std::string ImageSizesText(const ImageSizes& sizes);

// `html` with each <img src="/PATH" ...> of a listed PATH given its copies, as
// the library writes an image, and with `pageFolder` (the folder of the page
// below the output folder, "" or ending in "/") each <img src="PATH" ...>
// whose PATH, taken from there, is listed (a page bundle's own image); any
// other <img>, or one that has a srcset or a width already, stays as it is.
std::string AddImageSizes(std::string_view html, const ImageSizes& sizes,
                          const std::string* pageFolder);

// Sets `*folder` to the folder, below the output folder that holds the list
// `listName`, of the page at `pagePath` below `pagesDir` ("" or ending in
// "/"), and returns true; false for a page outside that folder.
bool PageFolderBelow(const std::string& listName, const std::string& pagesDir,
                     const std::string& pagePath, std::string* folder);

}  // namespace prsloom

#endif  // PRSLOOM_MD_IMAGE_SIZES_H_

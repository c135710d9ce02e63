// The image step of a build of a whole site (--images WIDTHS, taken by
// prsloom-site build, serve and watch, prsloom-serve and prsloom-watch
// alike): resized copies of the PNG, JPEG and WebP files of the static
// folder and of page bundles, written beside where their sources are copied
// in the output folder, and a list of them that prsloom-md reads to give each Markdown
// image a srcset. A source's copies are made again only when its size or
// time of change differs from the list's.
#ifndef PRSLOOM_SITE_WATCH_IMAGE_STEP_H_
#define PRSLOOM_SITE_WATCH_IMAGE_STEP_H_

#include <string>
#include <vector>

#include "base/status.h"
#include "site_watch/companion_options.h"
#include "site_watch/site_build.h"

namespace prsloom {

// The list of copies, in the output folder. Its first line names its form
// and the widths asked; then one line for each source with copies:
//   PATH TAB SIZE TAB CHANGED TAB WIDTH TAB HEIGHT TAB COPIES
// PATH below the output folder, SIZE in bytes and CHANGED in nanoseconds of
// the source, WIDTH and HEIGHT its pixels, COPIES the copies' "WxH" joined by
// ",". A copy of PATH "a/b.png" at 480 pixels is "a/b-480w.png" and
// "a/b-480w.webp"; a source that is not WebP also has "a/b-WIDTHw.webp".
inline constexpr const char* ImageListFile = ".prsloom-site-images";
inline constexpr const char* ImageListHead = "prsloom-site images 1 widths ";

// Reads "480,960" as widths, in increasing order, each once; a failure's
// reason is the sentence that says what such a list is (each width 1 to 10000).
Result<std::vector<int>> ParseImageWidths(const std::string& text);

// The name of the copy of `path` (below the output folder) `width` pixels
// wide, in its own format or in WebP.
std::string ImageCopyName(const std::string& path, int width, bool webp);

struct ImageStep {
  int Made = 0;                       // sources whose copies were made by this build
  int Unchanged = 0;                  // sources whose copies were in place
  std::vector<std::string> Files;     // the normal path of every copy, for the clean
  std::vector<std::string> Warnings;  // one line for each image left without copies
  std::string Error;                  // "" unless a copy or the list could not be written
};

// A file that reaches the output folder by another way than the static
// copy: a page bundle's, which prsloom-md copies beside its post's page.
struct PlacedFile {
  std::string Source;  // the file, as named from the site's folder
  std::string Path;    // its place below the output folder
};

// Makes the copies of the images among `files` (from ListStaticFiles of
// `staticDir`) and among `placed` in the output folder open at `outFd` and
// named `outDir`, beside the places of their sources there, every copy and
// the list written to a temporary name beneath it and renamed into place,
// never through a link. An image that cannot be read or is broken is a
// warning and gets no copies; a copy whose name is a static file's or a
// placed file's is one too.
ImageStep MakeImageCopies(const std::string& staticDir, const std::vector<std::string>& files,
                          int outFd, const std::string& outDir, const std::vector<int>& widths,
                          const std::vector<PlacedFile>& placed = {});

// The files of page bundles and their places below `outDir`, from the output
// of "prsloom-md --bundle-files" (each name ended by a NUL, a file's name and
// then its copy's). An image whose copy lies outside the output folder is
// named in a warning in `*warnings` and left out.
std::vector<PlacedFile> BundlePlaces(const std::string& printed, const std::string& outDir,
                                     std::vector<std::string>* warnings);

// Takes args[*at] when it is "--images WIDTHS" (or "--images=WIDTHS"),
// moving past its value, and returns true: the widths go to
// options->ImageWidths, and the output folder is "out" unless --out names
// another. `*why` says what is wrong with the widths, or that the program
// was built without the image library.
bool TakeImagesOption(const std::vector<std::string>& args, size_t* at, CompanionOptions* options,
                      std::string* why);

// Makes the image step at `widths` part of every build with `settings`, whose
// site steps are set: before prsloom-md, MakeImageCopies over the static
// folder and, when the site has prsloom-md.args, over the files of its page
// bundles where "prsloom-md --bundle-files" says they go; its line among the build's steps ("images: copies of 2 made, 0
// unchanged"), each image left without copies named on standard error after
// "PROGRAM: ", the copies kept by --clean and prsloom-md given the list.
void AddImageStep(const std::vector<int>& widths, const std::string& program,
                  SiteBuildSettings* settings);

}  // namespace prsloom

#endif  // PRSLOOM_SITE_WATCH_IMAGE_STEP_H_

// Every copy and the list are written through folder descriptors beneath the
// output folder held open (base/confined_tree.h).
#include "site_watch/image_step.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <set>

#include "base/confined_tree.h"
#include "base/file_read.h"
#include "base/file_write.h"
#include "base/number_text.h"
#include "base/path_names.h"
#include "site_watch/child_process.h"
#include "site_watch/image_resize.h"
#include "site_watch/site_files.h"

namespace prsloom {
namespace {

// The largest source read: bigger ones are a warning rather than held whole.
constexpr off_t MaxImageBytes = off_t{256} << 20;

// Stands both for a file as found now and for a line of the list. OpenSourceAt fills only Size and
// Changed, the stamp that decides whether the copies are made again; the pixel sizes and Copies
// come from ResizeImage, or from the list when the stamp still agrees.
struct Source {
  long long Size = 0;
  long long Changed = 0;  // nanoseconds
  int Width = 0;
  int Height = 0;
  std::vector<std::pair<int, int>> Copies;  // width and height below the source's
};

// Returns the suffix with its dot and in lower case, so "a/B.PNG" gives ".png". A dot before the
// last slash belongs to a folder, so "v1.2/photo" has no suffix. Only ASCII letters change, one
// byte for one, so the result is as long as the suffix in the path, which ImageCopyName relies on
// when it cuts the stem.
std::string SuffixOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string suffix = path.substr(dot);
  for (char& c : suffix) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return suffix;
}

bool IsImageSuffix(const std::string& suffix) {
  return suffix == ".png" || suffix == ".jpg" || suffix == ".jpeg" || suffix == ".webp";
}

// Both the writer and the reader of the list build its first line with this, so the text must stay
// the same for the same widths.
std::string WidthsText(const std::vector<int>& widths) {
  std::string text;
  for (int width : widths) text += (text.empty() ? "" : ",") + std::to_string(width);
  return text;
}

// N separators give N + 1 parts, empty ones included: "a,,b" gives three, and an empty text gives
// one empty part. The result therefore holds at least one part, which BundlePlaces needs for its
// pop_back.
std::vector<std::string> Split(const std::string& text, char by) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t end; (end = text.find(by, start)) != std::string::npos; start = end + 1)
    parts.push_back(text.substr(start, end - start));
  parts.push_back(text.substr(start));
  return parts;
}

// The list that an earlier build left, when it was made for the same widths;
// a line that does not read is left out, so its image is made again.
std::map<std::string, Source> ReadList(int outFd, const std::vector<int>& widths) {
  std::map<std::string, Source> sources;
  HeldFd list(OpenBeneath(outFd, ImageListFile, BeneathHow{}));
  // With no list to open, the map stays empty and every image counts as new.
  if (list.Fd < 0) return sources;
  std::string bytes;
  char piece[8192];
  ssize_t got = 0;
  while ((got = read(list.Fd, piece, sizeof piece)) > 0)
    bytes.append(piece, static_cast<size_t>(got));
  std::vector<std::string> lines = Split(bytes, '\n');
  // The widths are part of the first line, so a list made for "480" is dropped whole when
  // "480,960" is asked, and every image is resized for the new widths.
  if (lines.empty() || lines[0] != ImageListHead + WidthsText(widths)) return sources;
  for (size_t at = 1; at < lines.size(); ++at) {
    std::vector<std::string> fields = Split(lines[at], '\t');
    // The list ends with a line end, so Split leaves an empty last line; it has one field and is
    // passed over here.
    if (fields.size() != 6) continue;
    Source source;
    long long width = 0, height = 0;
    if (!ReadDecimal(fields[1], &source.Size) || !ReadDecimal(fields[2], &source.Changed) ||
        !ReadDecimal(fields[3], &width) || !ReadDecimal(fields[4], &height))
      continue;
    source.Width = static_cast<int>(width);
    source.Height = static_cast<int>(height);
    bool good = true;
    // An empty last field is valid: it means that no copy is narrower than the source. Split would
    // turn it into one empty part, which has no "x", and the whole line would be lost.
    if (!fields[5].empty()) {
      for (const std::string& copy : Split(fields[5], ',')) {
        const size_t x = copy.find('x');
        long long w = 0, h = 0;
        // One bad "WxH" spoils the whole line. The zeros appended for it do no harm, since a
        // source that is not good is never stored.
        good = good && x != std::string::npos && ReadDecimal(copy.substr(0, x), &w) &&
               ReadDecimal(copy.substr(x + 1), &h);
        source.Copies.emplace_back(static_cast<int>(w), static_cast<int>(h));
      }
    }
    if (good) sources[fields[0]] = std::move(source);
  }
  return sources;
}

// The names of every copy of `path`, made or to be made.
std::vector<std::string> CopyNames(const std::string& path, const Source& source) {
  // A PNG "a/b.png" 1200 pixels wide with one copy at 480 gives "a/b-480w.png", "a/b-480w.webp"
  // and "a/b-1200w.webp". A WebP source gives only "a/b-480w.webp", as its own format is already
  // WebP and the full width needs no second file.
  std::vector<std::string> names;
  const bool webp = SuffixOf(path) == ".webp";
  for (const auto& [width, height] : source.Copies) {
    names.push_back(ImageCopyName(path, width, false));
    if (!webp) names.push_back(ImageCopyName(path, width, true));
  }
  if (!webp) names.push_back(ImageCopyName(path, source.Width, true));
  return names;
}

bool RegularFileAt(int outFd, const std::string& path) {
  // O_NONBLOCK keeps the open from waiting for a writer when a FIFO has the copy's name; fstat
  // then finds that it is no regular file.
  HeldFd fd(OpenBeneath(outFd, path, BeneathHow{O_RDONLY | O_NONBLOCK, 0, false}));
  struct stat info;
  return fd.Fd >= 0 && fstat(fd.Fd, &info) == 0 && S_ISREG(info.st_mode);
}

struct OpenSource {
  HeldFd File;
  Source Stamp;  // its size and time of change
};

// Opens the source at `name` and takes its size and time of change.
Result<OpenSource> OpenSourceAt(const std::string& name) {
  Result<OpenSource> opened;
  OpenSource& source = opened.Value;
  // The type, the stamp and later the bytes are all taken from this one descriptor, so they belong
  // to the same file even if the name is given to another meanwhile. O_NONBLOCK avoids a wait on a
  // FIFO, which the S_ISREG check then turns down.
  source.File = HeldFd(open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  struct stat info;
  if (source.File.Fd < 0 || fstat(source.File.Fd, &info) != 0) return Failed("open", name, errno);
  if (!S_ISREG(info.st_mode)) return FailedFor("open", name, "not a file");
  source.Stamp.Size = static_cast<long long>(info.st_size);
  // Seconds and nanoseconds become one number that the list can hold: 5 s and 20 ns give
  // 5000000020. Dropping the nanoseconds would hide a second change within the same second.
  source.Stamp.Changed =
      static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec;
  return opened;
}

// The bytes of the source `name`, open at `fd`.
Result<std::string> ReadSource(const std::string& name, int fd, const Source& source) {
  // The size comes from the stamp, so a source that is too large is turned down before any of it
  // is read.
  if (source.Size > MaxImageBytes)
    return FailedFor("read", name, "larger than 256 MiB, more than is read");
  Result<std::string> bytes;
  char piece[65536];
  ssize_t got = 0;
  while ((got = read(fd, piece, sizeof piece)) > 0)
    bytes.Value.append(piece, static_cast<size_t>(got));
  // The loop ends both at the end of the file (0) and at an error (-1); without this test a
  // half-read image would pass for a whole one.
  if (got < 0) return Failed("read", name, errno);
  return bytes;
}

// Compares the stamp alone, so an image that has not changed costs one open and no read of its
// bytes.
bool SameStamp(const Source& one, const Source& other) {
  return one.Size == other.Size && one.Changed == other.Changed;
}

}  // namespace

Result<std::vector<int>> ParseImageWidths(const std::string& text) {
  Result<std::vector<int>> parsed;
  std::vector<int>& widths = parsed.Value;
  for (const std::string& part : Split(text, ',')) {
    // One part that is no number, or lies outside 1 to 10000, refuses the whole list; the range
    // check also makes the cast to int below lossless.
    long long width = 0;
    if (!ReadDecimal(part, &width) || width < 1 || width > 10000)
      return FailedFor(
          "read", text,
          "--images takes widths in pixels from 1 to 10000 joined by \",\", such as 480,960");
    widths.push_back(static_cast<int>(width));
  }
  // std::unique drops only neighbours that are equal, so the sort must come first: "960,480,480"
  // becomes 480, 960. The fixed order also gives "960,480" and "480,960" the same first line in
  // the list, so changing the order of the option does not make the copies again.
  std::sort(widths.begin(), widths.end());
  widths.erase(std::unique(widths.begin(), widths.end()), widths.end());
  return parsed;
}

std::string ImageCopyName(const std::string& path, int width, bool webp) {
  const std::string suffix = SuffixOf(path);
  // The suffix is cut by length and then taken from the path again, which keeps its own spelling:
  // "a/B.PNG" at 480 gives "a/B-480w.PNG", or "a/B-480w.webp" in WebP.
  const std::string stem = path.substr(0, path.size() - suffix.size());
  return stem + "-" + std::to_string(width) + "w" +
         (webp ? std::string(".webp") : path.substr(stem.size()));
}

// Gathers the images, then takes each from the old list or makes it anew, and last writes the new
// list. An image enters `now` only when all its copies are in place, so one that fails is missing
// from the list and is tried again by the next build.
ImageStep MakeImageCopies(const std::string& staticDir, const std::vector<std::string>& files,
                          int outFd, const std::string& outDir, const std::vector<int>& widths,
                          const std::vector<PlacedFile>& placed) {
  ImageStep step;
  const std::string top = NormalPath(staticDir);
  std::set<std::string> staticPaths;  // below the output folder, static or placed
  std::vector<PlacedFile> images;
  for (const std::string& file : files) {
    if (!PathWithin(file, top) || file == top) continue;
    // With top "static", "static/img/a.png" becomes "img/a.png"; with top "." the names carry no
    // folder to cut off.
    const std::string below = top == "." ? file : file.substr(top.size() + 1);
    staticPaths.insert(below);
    if (IsImageSuffix(SuffixOf(below))) images.push_back({PathBelow(staticDir, below), below});
  }
  for (const PlacedFile& file : placed) {
    // Every placed file is noted, not just images, because a copy must not take the name of any of
    // them.
    staticPaths.insert(file.Path);
    if (IsImageSuffix(SuffixOf(file.Path))) images.push_back(file);
  }
  const std::map<std::string, Source> before = ReadList(outFd, widths);
  std::map<std::string, Source> now;
  std::set<std::string> copyNames;
  for (const auto& [name, path] : images) {
    // The list separates fields by tabs and entries by line ends, so such a name would break its
    // line apart when read back.
    if (path.find_first_of("\t\r\n") != std::string::npos) {
      step.Warnings.push_back(name +
                              ": no copies of an image whose name holds a tab or a line end");
      continue;
    }
    Result<OpenSource> opened = OpenSourceAt(name);
    // Refers into `opened`, so the width, height and copies found below are added to the stamp
    // already taken, and the whole goes into `now`.
    Source& source = opened.Value.Stamp;
    const auto kept = before.find(path);
    if (opened.Ok() && kept != before.end() && SameStamp(kept->second, source)) {
      // An equal stamp is not enough: each copy named by the old line must still be there as a
      // regular file. One deleted copy has all the copies of this image made again.
      const std::vector<std::string> names = CopyNames(path, kept->second);
      if (std::all_of(names.begin(), names.end(),
                      [&](const std::string& copy) { return RegularFileAt(outFd, copy); })) {
        now[path] = kept->second;
        // Copies that are kept are noted as well, so that a later image cannot take their names
        // and they are handed back in step.Files.
        copyNames.insert(names.begin(), names.end());
        ++step.Unchanged;
        continue;
      }
    }
    // Starts as the failure of the open, so a file that could not be opened goes on to the common
    // warning below without being read.
    Result<std::string> bytes(opened.Failure);
    if (opened.Ok()) bytes = ReadSource(name, opened.Value.File.Fd, source);
    std::string why = bytes.Failure.Reason;
    ResizedImage resized;
    if (why.empty()) {
      resized = ResizeImage(bytes.Value, SuffixOf(path), widths);
      if (!resized.Ok) why = resized.Error;
    }
    if (!why.empty()) {
      step.Warnings.push_back(name + ": warning: no copies of this image: " + why);
      continue;
    }
    source.Width = resized.Width;
    source.Height = resized.Height;
    for (const ImageCopy& copy : resized.Copies) {
      // The copy at the source's own width is left out here, since CopyNames adds its WebP name
      // from source.Width.
      if (copy.Width != resized.Width) source.Copies.emplace_back(copy.Width, copy.Height);
    }
    const std::vector<std::string> names = CopyNames(path, source);
    // Checked before the first write, so a refused image leaves nothing behind. "a.png" and
    // "a.jpg" would both make "a-480w.webp": the one that comes first gets its copies and the
    // other a warning.
    const auto clash = std::find_if(names.begin(), names.end(), [&](const std::string& copy) {
      return staticPaths.count(copy) != 0 || copyNames.count(copy) != 0;
    });
    if (clash != names.end()) {
      step.Warnings.push_back(name + ": warning: no copies of this image: its copy " + *clash +
                              " would take the place of another file");
      continue;
    }
    std::string failed;
    for (const ImageCopy& copy : resized.Copies) {
      for (bool webp : {false, true}) {
        const std::string& data = webp ? copy.Webp : copy.Same;
        // Empty data means that the copy has no such format, so no file is written for it.
        if (data.empty()) continue;
        const std::string target = ImageCopyName(path, copy.Width, webp);
        why = WriteFileBeneath(outFd, target, data).Reason;
        // Keeps the first failure for the message while the remaining copies are still written.
        if (!why.empty() && failed.empty()) failed = PathBelow(outDir, target) + ": " + why;
      }
    }
    if (!failed.empty()) {
      // A failed write is an error and not a warning: AddImageStep returns step.Error as the
      // result of the step.
      step.Error += (step.Error.empty() ? "" : "\n") + failed;
      continue;
    }
    now[path] = source;
    copyNames.insert(names.begin(), names.end());
    ++step.Made;
  }
  // Must match ReadList field by field. A source of 5000 bytes, 1200x800, with one copy reads
  // "a/b.png", "5000", its time, "1200", "800" and "480x320", with tabs between. It is written
  // even with no image in it, so that the lines of an earlier build do not stay.
  std::string list = ImageListHead + WidthsText(widths) + "\n";
  for (const auto& [path, source] : now) {
    std::string copies;
    for (const auto& [width, height] : source.Copies)
      copies += (copies.empty() ? "" : ",") + std::to_string(width) + "x" + std::to_string(height);
    list += path + "\t" + std::to_string(source.Size) + "\t" + std::to_string(source.Changed) +
            "\t" + std::to_string(source.Width) + "\t" + std::to_string(source.Height) + "\t" +
            copies + "\n";
  }
  const std::string why = WriteFileBeneath(outFd, ImageListFile, list).Reason;
  if (!why.empty())
    step.Error += (step.Error.empty() ? "" : "\n") + PathBelow(outDir, ImageListFile) + ": " + why;
  for (const std::string& copy : copyNames) step.Files.push_back(NormalPath(PathBelow(outDir, copy)));
  return step;
}

std::vector<PlacedFile> BundlePlaces(const std::string& printed, const std::string& outDir,
                                     std::vector<std::string>* warnings) {
  std::vector<PlacedFile> places;
  const std::string top = NormalPath(outDir);
  std::vector<std::string> names = Split(printed, '\0');
  // Each name ends with a NUL, so "a", NUL, "out/a", NUL splits into three parts, the last of them
  // empty. An empty output gives just that empty part and so no places.
  names.pop_back();  // after the last NUL
  // Names are taken in pairs; a last name without its partner is passed over.
  for (size_t at = 0; at + 1 < names.size(); at += 2) {
    const std::string copy = NormalPath(names[at + 1]);
    if (!PathWithin(copy, top) || copy == top) {
      // Another kind of file outside the output folder is dropped without a word, since it would
      // get no copies anyway.
      if (IsImageSuffix(SuffixOf(copy)))
        warnings->push_back(names[at] + ": warning: no copies of this image: its page bundle is " +
                            "copied to " + names[at + 1] + ", outside the output folder " + outDir);
      continue;
    }
    places.push_back({names[at], top == "." ? copy : copy.substr(top.size() + 1)});
  }
  return places;
}

// False means only that args[*at] is another option. Once the option is recognised the result is
// true even when its value is refused, so a caller must look at *why as well.
bool TakeImagesOption(const std::vector<std::string>& args, size_t* at, CompanionOptions* options,
                      std::string* why) {
  std::string text;
  bool missing = false;
  if (!OptionValue(args, at, "--images", &text, &missing)) return false;
  if (missing) {
    *why = "--images needs widths, such as 480,960";
  } else if (!ImagesBuilt()) {
    *why = "--images is left out: this program was built without libvips";
  } else {
    Result<std::vector<int>> widths = ParseImageWidths(text);
    options->ImageWidths = std::move(widths.Value);
    *why = widths.Failure.Reason;
  }
  // Fills in the folder only when none is set, so one named earlier on the command line stays.
  if (options->OutDir.empty()) options->OutDir = "out";
  return true;
}

// The step runs later, during a build, so it captures copies of the widths, the program's name and
// the three settings. These must be set before this call: a later change to them in *settings does
// not reach the step.
void AddImageStep(const std::vector<int>& widths, const std::string& program,
                  SiteBuildSettings* settings) {
  const std::string staticDir = settings->StaticDir;
  const std::string outDir = settings->OutDir;
  const std::string markdown = settings->Markdown;
  settings->EarlyStep = [=](int outFd, SiteBuild* build) {
    const StaticFiles found = ListStaticFiles(staticDir);
    if (!found.Error.empty()) return found.Error;
    std::vector<std::string> warnings;
    std::vector<PlacedFile> placed;
    // Without the arguments file no child is run, and only the static folder's images get copies.
    if (KindOfPath(MarkdownArgsFile) == PathKind::File) {
      ChildSettings child;
      child.CaptureErr = true;
      const ChildResult run =
          RunChild(markdown, {"--bundle-files", std::string("@") + MarkdownArgsFile}, child);
      // A run that fails here fails again as prsloom-md converts, and says
      // why there; until then the bundles' images wait.
      if (run.Started && run.Status == 0) placed = BundlePlaces(run.Out, outDir, &warnings);
    }
    ImageStep step = MakeImageCopies(staticDir, found.Files, outFd, outDir, widths, placed);
    // Warnings about bundles come first, then those about the images; the count in the line below
    // covers both.
    warnings.insert(warnings.end(), step.Warnings.begin(), step.Warnings.end());
    for (const std::string& warning : warnings) WriteLine(STDERR_FILENO, program + ": " + warning);
    build->KeptFiles = std::move(step.Files);
    build->EarlyLine = "images: copies of " + std::to_string(step.Made) + " made, " +
                       std::to_string(step.Unchanged) + " unchanged" +
                       (warnings.empty() ? std::string()
                                         : ", " + std::to_string(warnings.size()) +
                                               " left without (see above)");
    // Returned last, so the kept files and the line of the step are filled in even when a copy
    // could not be written.
    return step.Error;
  };
  settings->MarkdownArgs = {"--image-sizes", outDir + "/" + ImageListFile};
}

}  // namespace prsloom

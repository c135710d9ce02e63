/*
 * Copies the files that lie beside a folder's index post to the folder of that post's page, or
 * prints the pairs of names without copying. Both ways pick posts with IsBundlePost and files with
 * EntriesOfBundle, and join page folder and entry alike, so the two must change together. The copy
 * works beneath two open folders and gathers its targets in one map, which finds clashes and at
 * the end becomes the list of copies. That list is written after the last copy, so a run that
 * stops midway leaves the earlier list in place.
 */
#include "md/bundle_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unordered_map>

#include "base/confined_tree.h"
#include "base/file_read.h"
#include "base/file_write.h"
#include "base/shown_text.h"
#include "md/md_inputs.h"
#include "md/md_stop.h"
#include "md/post_address.h"
#include "text/console.h"
#include "text/string_ops.h"

namespace prsloom {

namespace {

std::string BaseOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Looks at every level, not only the first: "img/.cache/a.png" is hidden by the "/." in its
// middle.
bool IsHiddenPath(const std::string& path) {
  return path[0] == '.' || path.find("/.") != std::string::npos;
}

[[noreturn]] void StopCopy(const std::string& from, const std::string& to, int error) {
  Stop("cannot copy " + ShownName(from) + " to " + ShownName(to) + ": " + std::strerror(error));
}

// Copies `fromPath` beneath `fromFd` to `toPath` beneath `toFd`, unless the
// same bytes are there already. `from` and `to` name them in reports.
void CopyOne(int fromFd, const std::string& fromPath, int toFd, const std::string& toPath,
             const std::string& from, const std::string& to) {
  HeldFd source(OpenBeneath(fromFd, fromPath, BeneathHow{}));
  if (source.Fd < 0) StopCopy(from, to, errno);
  const std::string folderPath = FolderOf(toPath);
  // A copy at the top of the pages folder has no folder part, and "." then stands for the pages
  // folder itself.
  HeldFd folder(OpenFolderMaking(toFd, folderPath.empty() ? "." : folderPath));
  if (folder.Fd < 0) StopCopy(from, to, errno);
  const std::string name = BaseOf(toPath);
  HeldFd old(OpenBeneath(folder.Fd, name, BeneathHow{}));
  struct stat oldStat {};
  // Only a regular file with a single name is compared and kept. One with a second hard link is
  // replaced even when its bytes match, so that the copy shares nothing with another name.
  if (old.Fd >= 0 && fstat(old.Fd, &oldStat) == 0 && S_ISREG(oldStat.st_mode) &&
      oldStat.st_nlink == 1) {
    bool same = false;
    if (const int error = CompareFiles(source.Fd, old.Fd, &same); error != 0) {
      StopCopy(from, to, error);
    }
    if (same) return;
    // The copy must start at the first byte, wherever the comparison left the source's offset.
    if (lseek(source.Fd, 0, SEEK_SET) != 0) StopCopy(from, to, errno);
  }
  std::string temporary;
  // Made in the target's own folder, because a rename cannot cross file systems.
  HeldFd out(MakeTemporaryFile(folder.Fd, &temporary));
  if (out.Fd < 0) StopCopy(from, to, errno);
  // Each later step runs only while error is 0, so the first failure is the one reported and a
  // partly written file does not take the name.
  int error = StreamCopy(source.Fd, out.Fd);
  if (error == 0 && fchmod(out.Fd, 0644) != 0) error = errno;
  if (error == 0 && close(out.Fd) != 0) error = errno;
  out.Fd = -1;
  // The name is replaced, whatever it was: a link there is never followed.
  if (error == 0 && renameat(folder.Fd, temporary.c_str(), folder.Fd, name.c_str()) != 0) {
    error = errno;
  }
  if (error != 0) {
    // The cause is already held in error, so whatever unlinkat does to errno cannot change the
    // report.
    unlinkat(folder.Fd, temporary.c_str(), 0);
    StopCopy(from, to, error);
  }
}

// The files of the bundle folder `bundle`, open at `bundleFd`, that go along
// with its post `source`: its files and those of its folders, but names
// starting with "." and the variable files.
std::vector<std::string> EntriesOfBundle(int bundleFd, const std::string& bundle,
                                         const std::string& source) {
  const TreeListing listing = ListTree(bundleFd, bundle, false);
  if (!listing.Errors.empty()) Stop(listing.Errors.front());
  std::vector<std::string> entries;
  for (const TreeEntry& entry : listing.Entries) {
    // Paths are relative to the bundle, so only its own post matches: for "bees/index.md" the
    // entry "index.md" stays behind, while "sub/index.md" goes along like any other file.
    if (entry.Kind != EntryKind::File || IsHiddenPath(entry.Path) ||
        entry.Path == BaseOf(source) || entry.Path.ends_with(".var")) {
      continue;
    }
    entries.push_back(entry.Path);
  }
  return entries;
}

HeldFd OpenBundle(const std::string& bundle) {
  HeldFd bundleFd(open(bundle.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (bundleFd.Fd < 0) {
    Stop("cannot open the folder " + ShownName(bundle) + ": " + std::strerror(errno));
  }
  return bundleFd;
}

}  // namespace

bool IsBundlePost(const std::string& source) {
  const std::size_t slash = source.rfind('/');
  if (slash == std::string::npos) return false;
  const std::string base = source.substr(slash + 1);
  const std::size_t extension = MarkdownExtensionSize(base);
  // For "index.md", 8 bytes less an extension of 3 leave the 5 of "index", which also keeps the
  // loop below within the stem.
  if (extension == 0 || base.size() - extension != 5) return false;
  const std::string stem = base.substr(0, 5);
  for (std::size_t i = 0; i < 5; ++i) {
    // Setting bit 0x20 lowers an ASCII letter, so "Index.md" and "INDEX.md" count too.
    if ((stem[i] | 0x20) != "index"[i]) return false;
  }
  return true;
}

// Writes the list of the copies beneath `pagesFd`, whole, by a rename.
void WriteCopiedList(int pagesFd, const std::vector<std::string>& names, const std::string& shown) {
  std::string text;
  for (const std::string& name : names) text += name + "\n";
  std::string temporary;
  HeldFd out(MakeTemporaryFile(pagesFd, &temporary));
  int error = out.Fd < 0 ? errno : WriteAllBytes(out.Fd, text);
  if (error == 0 && close(out.Fd) != 0) error = errno;
  if (out.Fd >= 0) out.Fd = -1;
  if (error == 0 && renameat(pagesFd, temporary.c_str(), pagesFd, BundleFilesList) != 0) {
    error = errno;
  }
  if (error != 0) {
    if (!temporary.empty()) unlinkat(pagesFd, temporary.c_str(), 0);
    Stop("cannot write " + ShownName(shown) + ": " + std::strerror(error));
  }
}

void CopyBundleFiles(const std::vector<KeptPost>& posts, const MdOptions& options) {
  if (options.PagesDir.empty()) return;
  HeldFd pages;
  std::unordered_map<std::string, std::string> copied;  // a page's file: the bundle's
  for (const KeptPost& post : posts) {
    const std::string source = post.Source();
    if (!IsBundlePost(source) || post.Place() == nullptr) continue;
    // Opened at the first bundle and kept for the rest, so that a run without bundles does not
    // make the folder here.
    if (pages.Fd < 0) {
      Must(MakeFolders(options.PagesDir));  // the folder itself, when missing
      pages =
          HeldFd(open(options.PagesDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
      if (pages.Fd < 0) {
        Stop("cannot open the folder " + ShownName(options.PagesDir) + ": " + std::strerror(errno));
      }
    }
    const std::string bundle = source.substr(0, source.rfind('/'));
    const HeldFd bundleFd = OpenBundle(bundle);
    const std::string pageFolder = FolderOf(post.Place()->Where.Path);
    for (const std::string& entry : EntriesOfBundle(bundleFd.Fd, bundle, source)) {
      // Joined without a slash, so the folder part brings its own: a page at
      // "2026/05/bees/index.html" and the entry "img/a.png" give "2026/05/bees/img/a.png".
      const std::string to = pageFolder + entry;
      const std::string from = bundle + "/" + entry;
      // The list holds one name a line, so such a name would read back as two.
      if (to.find_first_of("\r\n") != std::string::npos) {
        Stop(ShownName(from) + " cannot be copied: its name holds a line end");
      }
      // emplace leaves an earlier entry as it was, so both sources can be named, and the test
      // comes before the copy, so the second file does not replace the first.
      const auto [earlier, first] = copied.emplace(to, from);
      if (!first) {
        Stop(ShownName(earlier->second) + " and " + ShownName(from) + " would both be copied to " +
             ShownName(JoinPath(options.PagesDir, to)));
      }
      CopyOne(bundleFd.Fd, entry, pages.Fd, to, from, JoinPath(options.PagesDir, to));
    }
  }
  const std::string shown = JoinPath(options.PagesDir, BundleFilesList);
  if (copied.empty()) {
    // No bundle now: a list of an earlier run would keep files that are gone.
    HeldFd folder(open(options.PagesDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
    if (folder.Fd >= 0 && unlinkat(folder.Fd, BundleFilesList, 0) != 0 && errno != ENOENT) {
      Stop("cannot remove " + ShownName(shown) + ": " + std::strerror(errno));
    }
    return;
  }
  std::vector<std::string> names;
  names.reserve(copied.size());
  for (const auto& entry : copied) names.push_back(entry.first);
  // The map has no fixed order; sorting gives the same list for the same files.
  std::sort(names.begin(), names.end());
  WriteCopiedList(pages.Fd, names, shown);
}

void PrintBundleFiles(const NameList& files, const MdOptions& options) {
  if (options.PagesDir.empty()) return;
  // One reading of the clock serves all posts, so they are judged against the same moment.
  const std::int64_t now = WallClockNs() / 1000000000;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string source(files[i]);
    if (!IsBundlePost(source)) continue;
    const Post post = ReadPost(source, options);
    if (IsHeldBack(post, options, now)) continue;
    const std::string pageFolder = FolderOf(PlaceOfPost(post, options).Where.Path);
    const std::string bundle = source.substr(0, source.rfind('/'));
    const HeldFd bundleFd = OpenBundle(bundle);
    for (const std::string& entry : EntriesOfBundle(bundleFd.Fd, bundle, source)) {
      // The length is given because a string_view made from "\0" alone would be empty and the NUL
      // would be lost.
      WriteOut({bundle, "/", entry, std::string_view("\0", 1),
                JoinPath(options.PagesDir, pageFolder + entry), std::string_view("\0", 1)});
    }
  }
}

}  // namespace prsloom

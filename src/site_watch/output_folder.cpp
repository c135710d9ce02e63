// Folders are compared by device and inode, with FolderHolds walking up from
// the inner one by "..": two spellings of one folder, or a link to it, are
// the same folder here.
#include "site_watch/output_folder.h"

#include <errno.h>
#include <limits.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <utility>

#include "base/file_read.h"
#include "base/path_names.h"
#include "site_watch/site_files.h"

namespace prsloom {
namespace {

const BeneathHow FolderNoLinks{O_RDONLY | O_DIRECTORY, 0, false};

// Joins messages with line ends between them and none at the end, so an empty text still means
// that there was no error.
void AddLine(std::string* lines, const std::string& line) {
  if (!lines->empty()) *lines += '\n';
  *lines += line;
}

// readlinkat writes no NUL and returns the length, so the buffer is cut to it. A failure comes
// back as text in brackets, because the result goes straight into a sentence.
std::string LinkTarget(int folderFd, const std::string& name) {
  std::string target(PATH_MAX, '\0');
  ssize_t length = readlinkat(folderFd, name.c_str(), target.data(), target.size());
  if (length < 0) return std::string("(unreadable: ") + strerror(errno) + ")";
  target.resize(static_cast<size_t>(length));
  return target;
}

// A folder that cannot be examined counts as a different one. The inode alone would not do, as two
// file systems may use the same number.
bool SameFolder(int oneFd, int otherFd) {
  struct stat one, other;
  return fstat(oneFd, &one) == 0 && fstat(otherFd, &other) == 0 && one.st_dev == other.st_dev &&
         one.st_ino == other.st_ino;
}

// "NAME (where it is)", or NAME alone when the two are spelled alike.
std::string Both(const std::string& name, const std::string& resolved) {
  return resolved.empty() || resolved == name ? name : name + " (" + resolved + ")";
}

// Why a folder at `fd` (the output folder, or the one that would hold it when
// it is new) lies where no output folder may: in the static folder or a
// source folder. `outName` names the output folder in the sentence.
std::string InsideSources(int fd, const OutputRules& rules, const std::string& outName) {
  HeldFd staticFd(open(rules.StaticDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // The static folder is checked both ways: output inside it would be copied as static files by
  // the next build, and an output folder around it would mix sources with pages. A static or
  // source folder that cannot be opened is passed over.
  if (staticFd.Fd >= 0 && (FolderHolds(staticFd.Fd, fd) || FolderHolds(fd, staticFd.Fd)))
    return "the output folder " + outName + " and the static folder " +
           Both(rules.StaticDir, NameOfFd(staticFd.Fd)) + " must not hold one another";
  for (const char* source : SourceFolders) {
    HeldFd sourceFd(open(source, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (sourceFd.Fd >= 0 && FolderHolds(sourceFd.Fd, fd))
      return "the output folder " + outName + " lies inside the source folder " +
             Both(source, NameOfFd(sourceFd.Fd));
  }
  return std::string();
}

// The sentence that refuses the output folder open at `fd`, or "".
std::string Judge(int fd, const OutputRules& rules) {
  // Judges the open folder and not its name, apart from the rule for --clean. The narrower cases
  // come first: the root folder also holds the site, but "is the root folder /" tells the user
  // more.
  const std::string outName = Both(rules.OutDir, NameOfFd(fd));
  HeldFd root(open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (root.Fd >= 0 && SameFolder(fd, root.Fd))
    return "the output folder " + outName + " is the root folder /";
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') {
    HeldFd homeFd(open(home, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (homeFd.Fd >= 0 && SameFolder(fd, homeFd.Fd))
      return "the output folder " + outName + " is the home folder " + home;
  }
  HeldFd site(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // Holds for the site's folder itself as well as for one above it; SameFolder then picks the
  // words. With the site in /srv/site, "." gives "is the site's folder" and ".." gives "holds the
  // site's folder".
  if (site.Fd >= 0 && FolderHolds(fd, site.Fd)) {
    const std::string siteName = NameOfFd(site.Fd);
    return "the output folder " + outName +
           (SameFolder(fd, site.Fd) ? " is the site's folder " : " holds the site's folder ") +
           siteName;
  }
  std::string why = InsideSources(fd, rules, outName);
  if (!why.empty()) return why;
  // This rule goes by the normal spelling of the name, not by descriptor, and only when old files
  // are to be removed: a build without --clean may write to a folder elsewhere.
  const std::string normal = NormalPath(rules.OutDir);
  if (rules.Clean && (normal == "." || !PathWithin(normal, ".")))
    return "--clean needs an output folder inside the site's folder, not " + rules.OutDir;
  return std::string();
}

// The refusal of the output folder `rules.OutDir` in the sentence `why`.
Status Refused(const OutputRules& rules, std::string why, int error = 0) {
  // `error` stays 0 when a rule refuses the folder, and is an errno when a system call failed.
  return {"use the output folder", rules.OutDir, std::move(why), error};
}

}  // namespace

// Looks for a link, opens the folder or makes it, and then judges the descriptor. The caller gets
// that same descriptor, so what was judged is what is written to, even if the name changes hands
// afterwards.
Result<HeldFd> OpenOutputFolder(const OutputRules& rules) {
  // Slashes at the end are cut because "out/" makes the system follow a link named "out", which
  // would hide it from the checks below. A lone "/" is kept.
  std::string out = rules.OutDir;
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  if (IsSymbolicLink(out) && !rules.OutLink)
    return Refused(rules, "the output folder " + rules.OutDir + " is a symbolic link to " +
                              LinkTarget(AT_FDCWD, out) +
                              "; pass --out-link if publishing through it is meant");
  // Repeats the rule on links in the open itself, in case the name becomes a link after
  // IsSymbolicLink has looked.
  const int noFollow = rules.OutLink ? 0 : O_NOFOLLOW;
  HeldFd fd(open(out.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | noFollow));
  if (fd.Fd < 0 && errno == ENOENT) {
    // A new folder holds nothing: it is judged by the folder that will hold it.
    const std::string parent = ParentOf(out);
    HeldFd holder(open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (holder.Fd < 0) {
      const int error = errno;
      return Refused(rules, "the output folder " + rules.OutDir + " is not there, nor the folder " +
                                parent + " that would hold it",
                     error);
    }
    // The folder has no descriptor yet, so its full name is put together from the holder's: "out"
    // in /srv/site reads "out (/srv/site/out)".
    const std::string outName = Both(rules.OutDir, NameOfFd(holder.Fd) + "/" + LeafOf(out));
    // Asked before mkdirat, so that a refusal leaves no new folder inside the sources.
    std::string why = InsideSources(holder.Fd, rules, outName);
    if (!why.empty()) return Refused(rules, std::move(why));
    // EEXIST is no failure: something made the name in the meantime, and the open and Judge below
    // decide whether it will do.
    if (mkdirat(holder.Fd, LeafOf(out).c_str(), 0777) != 0 && errno != EEXIST) {
      // errno is saved first, since building the sentence may change it.
      const int error = errno;
      return Refused(rules,
                     "cannot make the output folder " + rules.OutDir + ": " + strerror(error),
                     error);
    }
    // Opened from the holder and not by the full path, so it lies in the very folder that was just
    // judged.
    fd = HeldFd(openat(holder.Fd, LeafOf(out).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | noFollow));
  }
  if (fd.Fd < 0) {
    const int error = errno;
    return Refused(rules,
                   "the output folder " + rules.OutDir + ": " +
                       (error == ENOTDIR ? std::string("not a folder") : std::string(strerror(error))),
                   error);
  }
  // A folder made just now comes through here too, as the rule for --clean has not been applied to
  // it yet.
  std::string why = Judge(fd.Fd, rules);
  if (!why.empty()) return Refused(rules, std::move(why));
  return fd;
}

// Finds entries that a page must not be written through or into. With `removeThem` those that are
// not hidden are unlinked and named in Removed; the rest become lines of Error. All entries are
// gone through, so one run reports every obstacle.
EntryCheck CheckOutputEntries(int outFd, const std::string& outDir, bool removeThem) {
  EntryCheck check;
  const std::string top = NormalPath(outDir);
  TreeListing tree = ListTree(outFd, top, false);
  for (const std::string& error : tree.Errors) AddLine(&check.Error, error);
  // Nothing is removed on the strength of a listing that is not whole.
  if (!check.Error.empty()) return check;
  // The other names of files with several links, from the site's folder, looked for once.
  std::map<std::pair<dev_t, ino_t>, std::vector<std::string>> names;
  bool namesListed = false;
  for (const TreeEntry& entry : tree.Entries) {
    // Only the last part of the path counts: "a/.x" is hidden, ".x/a" is not.
    const bool hidden = LeafOf(entry.Path)[0] == '.';
    // A hidden file with several links is let be, but a hidden symbolic link or special file is
    // still an error, and is not removed even with `removeThem`.
    const bool inTheWay = entry.Kind == EntryKind::Link || entry.Kind == EntryKind::Other ||
                          (entry.Kind == EntryKind::File && entry.Links > 1 && !hidden);
    if (!inTheWay) continue;
    const std::string name = top == "." ? entry.Path : top + "/" + entry.Path;
    // Opening the parent beneath outFd lets the calls below name the entry by its leaf in that
    // folder, without walking the path again.
    HeldFd holder(OpenBeneath(outFd, ParentOf(entry.Path), FolderNoLinks));
    if (holder.Fd < 0) {
      AddLine(&check.Error, name + ": " + strerror(errno));
      continue;
    }
    const std::string leaf = LeafOf(entry.Path);
    if (removeThem && !hidden) {
      // Removes this one name: the target of a link, or the other names of a file, stay. ENOENT
      // means that it is already gone, which is neither a removal nor an error.
      if (unlinkat(holder.Fd, leaf.c_str(), 0) == 0)
        check.Removed.push_back(name);
      else if (errno != ENOENT)
        AddLine(&check.Error, name + ": " + strerror(errno));
      continue;
    }
    const std::string cure = hidden ? "" : " (--clean removes it)";
    if (entry.Kind == EntryKind::Link) {
      AddLine(&check.Error, name + " is a symbolic link to " + LinkTarget(holder.Fd, leaf) +
                                "; pages are not written through links" + cure);
    } else if (entry.Kind == EntryKind::Other) {
      AddLine(&check.Error, name + " is neither a file nor a folder; a page is never written "
                                   "into one" + cure);
    } else {
      // Listing the whole site is slow, so it waits for the first file with several links. The
      // flag, and not an empty map, records that it was done, so a search that found nothing is
      // not repeated.
      if (!namesListed) {
        namesListed = true;
        HeldFd site(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (site.Fd >= 0) {
          for (const TreeEntry& other : ListTree(site.Fd, ".", false).Entries)
            if (other.Kind == EntryKind::File && other.Links > 1)
              names[{other.Device, other.Inode}].push_back(other.Path);
        }
      }
      std::string another;
      // Names of one file share device and inode. If "out/a.html" and "static/a.html" do, the
      // entry's own name is passed over and the message says "another is static/a.html".
      for (const std::string& other : names[{entry.Device, entry.Inode}])
        if (NormalPath(other) != name) {
          another = other;
          break;
        }
      AddLine(&check.Error,
              name + " is a file with " + std::to_string(entry.Links) + " hard links (" +
                  (another.empty() ? "the others lie outside the site's folder"
                                   : "another is " + another) +
                  "); a page written there would change them all" + cure);
    }
  }
  return check;
}

}  // namespace prsloom

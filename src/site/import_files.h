// The files of an import: the source site listed and read beneath its
// folder, and the new blog written beneath a folder that was new or empty,
// every name opened relative to a held folder, never through a link, and no
// file written twice.
#ifndef PRSLOOM_SITE_IMPORT_FILES_H_
#define PRSLOOM_SITE_IMPORT_FILES_H_

#include <string>
#include <string_view>
#include <vector>

#include "base/confined_tree.h"
#include "base/status.h"

namespace prsloom {

using HeldFolder = HeldFd;

// A failure as the import reports it: "NAME: REASON", the name as given.
std::string Told(const Status& failure);

// Opens the source folder `name`, or says why it cannot.
Result<HeldFolder> OpenSourceFolder(const std::string& name);

// Makes the folder `name`, or takes it when it is an empty folder, and holds
// it. A folder that cannot be taken is a failure to "take" it, for ELOOP (a
// symbolic link), ENOTDIR (a file) or ENOTEMPTY (it holds anything); any
// other failure is one to "make" or "open" it.
Result<HeldFolder> OpenNewFolder(const std::string& name);

struct SourceListing {
  std::vector<std::string> Files;       // regular files, names joined by "/", in name order
  std::vector<std::string> Links;       // symbolic links and special files, not followed
  std::vector<std::string> PassedOver;  // the folders of passOver met
  std::vector<std::string> Unreadable;  // "NAME: reason" for a folder that could not be read
};

// Lists the tree below `source`, named `sourceName` in messages, entering
// no link and no folder whose name begins with "."; what lies in a folder
// named in `passOver` (at any depth) is left out.
SourceListing ListSource(const HeldFolder& source, const std::string& sourceName,
                         const std::vector<std::string>& passOver);

// Reads the file `path` beneath `source`, whole or its first `limit` bytes;
// a failure names `path`.
Result<std::string> ReadBeneath(const HeldFolder& source, const std::string& path,
                                size_t limit = static_cast<size_t>(-1));

// Writes `bytes` to the new file `path` beneath `root`, making its folders;
// a failure names `path`, and a file that is there already is one.
Status WriteBeneath(const HeldFolder& root, const std::string& path, std::string_view bytes);

// Copies the file `from` beneath `source` to the new file `to` beneath
// `root`, in pieces. A failure names `from` (it cannot be opened), `to` (it
// cannot be made or closed), or "FROM to TO" (the copy failed).
Status CopyBeneath(const HeldFolder& source, const std::string& from, const HeldFolder& root,
                   const std::string& to);

}  // namespace prsloom

#endif  // PRSLOOM_SITE_IMPORT_FILES_H_

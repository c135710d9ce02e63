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

namespace prsloom {

using HeldFolder = HeldFd;

// Opens the source folder `name`. Returns "" or why it cannot.
std::string OpenSourceFolder(const std::string& name, HeldFolder* folder);

// Makes the folder `name`, or takes it when it is an empty folder, and holds
// it. Returns "" or why not: it is a file, a link, or holds anything.
std::string OpenNewFolder(const std::string& name, HeldFolder* folder);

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

// Reads the file `path` beneath `source`, whole or its first `limit` bytes.
// Returns "" or why not.
std::string ReadBeneath(const HeldFolder& source, const std::string& path, std::string* bytes,
                        size_t limit = static_cast<size_t>(-1));

// Writes `bytes` to the new file `path` beneath `root`, making its folders.
// Returns "" or "PATH: reason"; a file that is there already is an error.
std::string WriteBeneath(const HeldFolder& root, const std::string& path, std::string_view bytes);

// Copies the file `from` beneath `source` to the new file `to` beneath
// `root`, in pieces. Returns "" or what failed.
std::string CopyBeneath(const HeldFolder& source, const std::string& from, const HeldFolder& root,
                        const std::string& to);

}  // namespace prsloom

#endif  // PRSLOOM_SITE_IMPORT_FILES_H_

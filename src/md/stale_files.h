// The variable files that prsloom-md wrote itself, found by their first line,
// so that a run can remove those whose Markdown file is gone or is a draft.
#ifndef PRSLOOM_MD_STALE_FILES_H_
#define PRSLOOM_MD_STALE_FILES_H_

#include <functional>
#include <string>
#include <vector>

namespace prsloom {

struct OwnVarFile {
  std::string Name;    // the variable file
  std::string Source;  // the Markdown file that its first line names
};

// The Markdown file named by the first line of variable file `name`, when
// that line is the one prsloom-md writes; else "" (for a name that holds
// escapes, too, which cannot be read back for sure).
std::string SourceOfVarFile(const std::string& name);

// The ".var" files in `folder`, and in its folders when `recursive`, that
// prsloom-md wrote, in name order; names starting with "." are passed over.
std::vector<OwnVarFile> OwnVarFiles(const std::string& folder, bool recursive);

// OwnVarFiles one file at a time, for a folder too large to hold them all;
// a ".var" file for which `passOver(name)` is true is not even read.
void VisitOwnVarFiles(const std::string& folder, bool recursive,
                      const std::function<bool(const std::string& name)>& passOver,
                      const std::function<void(const OwnVarFile&)>& visit);

}  // namespace prsloom

#endif  // PRSLOOM_MD_STALE_FILES_H_

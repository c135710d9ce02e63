// The Markdown files of a run, collected from the files and folders named on
// the command line, and the names that a post's file gives: its slug and its
// variable file.
#ifndef PRSLOOM_MD_MD_INPUTS_H_
#define PRSLOOM_MD_MD_INPUTS_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "md/md_options.h"

namespace prsloom {

// The names of the Markdown files of a run, packed one after the other: a
// run of many posts holds them all from its start to its end.
struct NameList {
  std::string Bytes;
  std::vector<std::size_t> Ends;

  std::size_t size() const { return Ends.size(); }
  bool empty() const { return Ends.empty(); }
  std::string_view operator[](std::size_t i) const {
    const std::size_t start = i == 0 ? 0 : Ends[i - 1];
    return std::string_view(Bytes).substr(start, Ends[i] - start);
  }
  void push_back(std::string_view name) {
    Bytes += name;
    Ends.push_back(Bytes.size());
  }
};

// The files of `inputs`: a file as named, a folder's .md files and those of
// its folders in name order, passing over names that start with "."; a file
// named twice is taken once, where it was first named. Stops for an input
// that is missing or neither a file nor a folder.
NameList CollectInputs(const std::vector<std::string>& inputs);

// `name` in `folder`, with one "/" between them; `name` alone for no folder.
std::string JoinPath(const std::string& folder, const std::string& name);

// The folder part of `name`, ending in "/", or "" for a name without one.
std::string FolderOf(const std::string& name);

// The file name of `source` without its folders and its ".md": the post's slug.
std::string StemOf(const std::string& source);

// The variable file that the post `source` gives: beside it, or in --out's folder.
std::string VarNameOf(const std::string& source, const MdOptions& options);

// True when `source` lies in one of the folders named on the command line.
bool IsUnderFolderInput(const std::string& source, const MdOptions& options);

}  // namespace prsloom

#endif  // PRSLOOM_MD_MD_INPUTS_H_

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

// The size of the Markdown extension that ends `name` (.md, .markdown,
// .mdown, .mkd or .mkdn, in any case), or 0 for a name without one.
std::size_t MarkdownExtensionSize(std::string_view name);

// The files of `inputs`: a file as named, a folder's Markdown files and
// those of its folders in name order, passing over names that start with
// "."; a file named twice is taken once, where it was first named. A folder
// below a named one that holds "index.md" is a page bundle: that file is the
// post and the folder's other files are its own. Every other file of a
// folder but the variable files goes to `others`, and so do Hugo's section
// pages "_index.md". Stops for an input that is missing or neither a file
// nor a folder.
//
// With `varFiles`, the variable files that the walk passed over go there, in
// the order of the walk, so that the run need not list the folders again to
// find those it no longer writes; its Whole is false when a page bundle cut
// the walk short of a folder's files.
struct SeenVarFiles {
  NameList Names;
  bool Whole = true;
};
NameList CollectInputs(const std::vector<std::string>& inputs, std::vector<std::string>& others,
                       SeenVarFiles* varFiles = nullptr);

// `name` in `folder`, with one "/" between them; `name` alone for no folder.
std::string JoinPath(const std::string& folder, const std::string& name);

// The folder part of `name`, ending in "/", or "" for a name without one.
std::string FolderOf(const std::string& name);

// The file name of `source` without its folders and its Markdown extension,
// or, for a page bundle's "index.md", the name of its folder.
std::string FileStemOf(const std::string& source);

// FileStemOf without a leading "YYYY-MM-DD-" date: the post's slug by its name.
std::string StemOf(const std::string& source);

// `stem` without a leading "YYYY-MM-DD-", which goes to `date`; `stem` as it
// is, and an empty `date`, when it has none.
std::string_view SplitDatedName(std::string_view stem, std::string_view& date);

// The variable file that the post `source` gives: beside it, with ".var" for
// its extension, or FileStemOf(source) + ".var" in --out's folder.
std::string VarNameOf(const std::string& source, const MdOptions& options);

// True when `source` lies in one of the folders named on the command line.
bool IsUnderFolderInput(const std::string& source, const MdOptions& options);

}  // namespace prsloom

#endif  // PRSLOOM_MD_MD_INPUTS_H_

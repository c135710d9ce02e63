// prsloom-md data: JSON, YAML, TOML and CSV files turned into variable files
// and a list, so that a template can loop over their items as over posts.
#ifndef PRSLOOM_MD_DATA_FILES_H_
#define PRSLOOM_MD_DATA_FILES_H_

#include <string>
#include <vector>

namespace prsloom {

// The text of "prsloom-md data --help".
extern const char* const DataHelpText;

// Runs "prsloom-md data FILE... --out DIR --list LIST [--raw-values]", the
// arguments after "data": each item of a file (an item of its top-level
// list, each CSV row, or the file's one map) becomes DIR/STEM-N.var, with its
// keys flattened as front matter's are, HTML-escaped unless --raw-values,
// and a line of LIST. Every item holds every key that any item of the run
// has, empty where it has none, and item_number; the files of items past the
// last that an earlier run wrote from the same file are removed. Stops with "FILE:LINE:
// ..." for a file that its reader refuses, a key that is no variable name
// and a value too long for a line, before any file is written.
void RunDataCommand(const std::vector<std::string>& args);

}  // namespace prsloom

#endif  // PRSLOOM_MD_DATA_FILES_H_

/*
 * Turns the items of data files into one variable file each, plus a list of those files.
 * RunDataCommand first reads every file through the reader its extension picks, flattens and
 * checks each item, and gathers the keys of the whole run; only then does it write. That order
 * matters twice: a refused file leaves the output as it was, and each variable file can hold the
 * keys of all items. Variable files come first, then the list, and last RemoveItemsPast clears
 * what a longer earlier run left. It knows those files by their first line, so that header is
 * shared between writer and remover.
 */
#include "md/data_files.h"

#include <unordered_map>
#include <unordered_set>

#include "base/ascii_text.h"
#include "base/file_write.h"
#include "base/folder_list.h"
#include "base/html_escape.h"
#include "base/shown_text.h"
#include "base/var_value.h"
#include "formats/flatten.h"
#include "formats/json_reader.h"
#include "formats/toml_reader.h"
#include "formats/yaml_reader.h"
#include "md/csv_reader.h"
#include "md/front_matter.h"
#include "md/headings.h"
#include "md/md_options.h"
#include "md/md_stop.h"
#include "text/console.h"
#include "text/string_ops.h"

namespace prsloom {

const char* const DataHelpText =
    "Usage: prsloom-md data FILE... --out DIR --list LIST [--raw-values]\n"
    "Turns data files into variable files and a list: each item of a file's\n"
    "top-level list (or each CSV row, or a file's one map) becomes DIR/STEM-N.var\n"
    "and a line of LIST, for \"@item=LIST#item.mak\". Files are .json, .yaml,\n"
    ".yml, .toml or .csv (the first row names the columns). Nested keys become\n"
    "parent_child values, as in front matter; values are HTML-escaped unless\n"
    "--raw-values.\n";

namespace {

struct DataOptions {
  std::vector<std::string> Files;
  std::string OutDir, ListFile;
  bool RawValues = false;
  bool Help = false;
};

DataOptions ParseDataOptions(const std::vector<std::string>& args) {
  DataOptions options;
  bool optionsDone = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Takes the next argument whatever it looks like and moves `i` past it, so "--out --list"
    // makes "--list" the folder.
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) Stop(ShownName(arg) + " needs a value (see prsloom-md data --help)");
      return args[++i];
    };
    // The test for an empty argument comes before the look at its first byte; an empty one counts
    // as a file name.
    if (optionsDone || arg.empty() || arg[0] != '-') {
      options.Files.push_back(arg);
    } else if (arg == "--") {
      optionsDone = true;
    } else if (arg == "--out") {
      options.OutDir = value();
    } else if (arg == "--list") {
      options.ListFile = value();
    } else if (arg == "--raw-values") {
      options.RawValues = true;
    } else if (arg == "--help" || arg == "-h") {
      options.Help = true;
    } else {
      Stop("data: unknown option " + ShownName(arg) + " (see prsloom-md data --help)");
    }
  }
  // Help needs no files or folders, so it leaves before those checks, though an unknown option has
  // stopped the run by then.
  if (options.Help) return options;
  if (options.Files.empty()) Stop("data: no data file named (see prsloom-md data --help)");
  if (options.OutDir.empty() || options.ListFile.empty()) {
    Stop("data needs --out DIR and --list LIST (see prsloom-md data --help)");
  }
  return options;
}

bool EndsWithIgnoringAsciiCase(std::string_view text, std::string_view tail) {
  // The size is tested first because the subtraction would wrap around for a text shorter than the
  // tail.
  return text.size() >= tail.size() &&
         EqualIgnoringAsciiCase(text.substr(text.size() - tail.size()), tail);
}

[[noreturn]] void StopAt(const std::string& file, unsigned long line, unsigned long column,
                         const std::string& why) {
  std::string report = ShownName(file);
  if (line != 0) report += ":" + DecimalText(line);
  if (line != 0 && column != 0) report += ":" + DecimalText(column);
  throw MdStop{report + ": " + why};
}

DocNode ReadDataFile(const std::string& file) {
  const std::string text = Must(ReadFileBytes(file));
  DocNode root;
  DocError error;
  bool read = false;
  if (EndsWithIgnoringAsciiCase(file, ".json")) {
    read = ReadJson(text, root, error);
  } else if (EndsWithIgnoringAsciiCase(file, ".yaml") || EndsWithIgnoringAsciiCase(file, ".yml")) {
    read = ReadYaml(text, root, error);
  } else if (EndsWithIgnoringAsciiCase(file, ".toml")) {
    read = ReadToml(text, root, error);
  } else if (EndsWithIgnoringAsciiCase(file, ".csv")) {
    read = ReadCsv(text, root, error);
  } else {
    Stop(ShownName(file) + ": not a data file: .json, .yaml, .yml, .toml or .csv");
  }
  if (!read) StopAt(file, error.Line, error.Column, error.Message);
  return root;
}

// The items of a file: its top-level list, the one list of a map that holds
// nothing else (TOML's [[items]]), or the map itself.
std::vector<const DocNode*> ItemsOfRoot(const DocNode& root) {
  // The pointers lead into `root`, which must outlive them.
  std::vector<const DocNode*> items;
  const DocNode* list = &root;
  // {"items": [a, b]} gives the two items a and b; with a second key beside "items" the whole map
  // is one item.
  if (root.Type == DocNode::Kind::Map && root.Members.size() == 1 &&
      root.Members[0].second.Type == DocNode::Kind::List) {
    list = &root.Members[0].second;
  }
  if (list->Type == DocNode::Kind::List) {
    for (const DocNode& item : list->Items) items.push_back(&item);
  } else if (root.Type != DocNode::Kind::Null) {
    items.push_back(&root);
  }
  return items;
}

// Number counts from 1 within its own file, not across the run.
struct DataItem {
  std::string Source;
  std::string VarName;
  std::size_t Number = 0;
  std::vector<FlatValue> Values;
};

std::string StemOfFile(const std::string& file) {
  const std::size_t slash = file.rfind('/');
  std::string stem = slash == std::string::npos ? file : file.substr(slash + 1);
  const std::size_t dot = stem.rfind('.');
  // Only the last extension goes: "data/team.v2.json" gives "team.v2". A dot in first place is
  // kept, so ".json" stays whole and the stem is not empty.
  if (dot != std::string::npos && dot > 0) stem.resize(dot);
  return stem;
}

std::string JoinFolder(const std::string& folder, const std::string& name) {
  // `folder` must not be empty, as back() needs a byte; ParseDataOptions has refused an empty
  // --out.
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The variable files of items that an earlier run wrote from the same files
// past the last item of this run: DIR/STEM-K.var, with the header that names
// that file.
void RemoveItemsPast(const DataOptions& options, const std::vector<DataItem>& items) {
  std::unordered_map<std::string, std::size_t> lastOf;  // file, its last item
  // Starting from 0 means that a file which now gives no items loses all its earlier ones.
  for (const std::string& file : options.Files) lastOf[file] = 0;
  // Items stand in rising order within a file, so the last assignment leaves the highest number.
  for (const DataItem& item : items) lastOf[item.Source] = item.Number;
  for (const std::string& entry : Must(FolderEntries(options.OutDir))) {
    for (const std::string& file : options.Files) {
      const std::string stem = StemOfFile(file) + "-";
      // At least one byte must stand between "STEM-" and ".var": "team-7.var" has 10 bytes, more
      // than 5 + 4, while "team-.var" has just 9 and is passed over.
      if (entry.compare(0, stem.size(), stem) != 0 || entry.size() <= stem.size() + 4 ||
          entry.compare(entry.size() - 4, 4, ".var") != 0) {
        continue;
      }
      std::size_t number = 0;
      bool digits = true;
      for (std::size_t i = stem.size(); i + 4 < entry.size(); ++i) {
        // The bound is tested before each digit is added, so the number stays below 1000000000 and
        // cannot overflow; a longer run of digits is no item. In "team-1-2.var" the second "-"
        // ends the match, so the files of a "team-1.json" are not taken for those of "team.json".
        digits = digits && entry[i] >= '0' && entry[i] <= '9' && number < 100000000;
        if (digits) number = number * 10 + static_cast<std::size_t>(entry[i] - '0');
      }
      if (!digits || number <= lastOf[file]) continue;
      const std::string name = JoinFolder(options.OutDir, entry);
      // This must stay byte for byte the start of the header that RunDataCommand writes, or old
      // files would no longer be found. A file without it, perhaps made by hand or from another
      // source, is left alone.
      const std::string mark = "; Written by prsloom-md data from " + ProtectValue(file) + ", item ";
      if (Must(ReadFileStart(name, mark.size())) == mark) Must(RemoveFile(name));
    }
  }
}

}  // namespace

void RunDataCommand(const std::vector<std::string>& args) {
  const DataOptions options = ParseDataOptions(args);
  if (options.Help) {
    WriteOut(DataHelpText);
    return;
  }
  // Every file is read and checked before any is written.
  std::vector<DataItem> items;
  // In order of first appearance and spelt as first seen; this is the order of the lines in every
  // variable file.
  std::vector<std::string> keys;
  std::unordered_set<std::string> knownKeys;  // lowered, as names match
  std::unordered_set<std::string> stems;
  for (const std::string& file : options.Files) {
    const DocNode root = ReadDataFile(file);
    // "a/team.json" and "b/team.csv" would both write DIR/team-1.var, so the second is refused.
    if (!stems.insert(StemOfFile(file)).second) {
      Stop(ShownName(file) + ": another data file of the run has the name " +
           ShownName(StemOfFile(file)) + ", and so its variable files");
    }
    std::size_t number = 0;
    for (const DocNode* node : ItemsOfRoot(root)) {
      DataItem item;
      item.Source = file;
      item.Number = ++number;
      item.VarName = JoinFolder(options.OutDir, StemOfFile(file) + "-" + std::to_string(number) + ".var");
      if (node->Type == DocNode::Kind::Map) {
        DocError error;
        if (!FlattenDoc(*node, item.Values, error)) StopAt(file, error.Line, error.Column, error.Message);
      } else {
        // A list of scalars: each item is its one value.
        FlatValue value;
        value.Key = "value";
        value.Value = node->Text;
        value.Line = node->Line;
        item.Values.push_back(value);
      }
      for (const FlatValue& value : item.Values) {
        if (!IsUsableKey(value.Key) || value.Key == "item_number") {
          StopAt(file, value.Line, value.Column, "\"" + ShownName(value.Key) + "\" is no name a template can use");
        }
        // Measured in the form that will be written, since escaping lengthens a value: "&" becomes
        // the five bytes of "&amp;". The same expression makes the line further down, and the two
        // must agree.
        const std::string written =
            ProtectValue(options.RawValues ? value.Value : EscapeHtml(value.Value, "'"));
        if (written.size() > static_cast<std::size_t>(MaxFieldLen)) {
          StopAt(file, value.Line, value.Column, "the value of \"" + value.Key + "\" is longer than " +
                                                     DecimalText(MaxFieldLen) + " bytes once escaped");
        }
        // "Name" in one item and "name" in another are one key, written as "Name" if that came
        // first.
        if (knownKeys.insert(LowerAscii(value.Key)).second) keys.push_back(value.Key);
      }
      items.push_back(std::move(item));
    }
  }
  // The first change on disk; the checks of the items are all behind it.
  Must(MakeFolders(options.OutDir));
  std::string list;
  for (const DataItem& item : items) {
    std::string text = "; Written by prsloom-md data from " + ProtectValue(item.Source) + ", item " +
                       std::to_string(item.Number) + "; edits here are lost at its next run.\r\n";
    text += "item_number=" + std::to_string(item.Number) + "\r\n";
    std::unordered_map<std::string, const std::string*> values;
    // The map points into item.Values instead of copying, and emplace keeps the first of two keys
    // that differ only in case.
    for (const FlatValue& value : item.Values) values.emplace(LowerAscii(value.Key), &value.Value);
    // Goes through the keys of the run, not of the item: with the items {a: 1} and {b: 2}, the
    // first file holds "a=1" and "b=", the second "a=" and "b=2".
    for (const std::string& key : keys) {
      const auto found = values.find(LowerAscii(key));
      const std::string value = found == values.end() ? "" : *found->second;
      text += key + "=" + ProtectValue(options.RawValues ? value : EscapeHtml(value, "'")) + "\r\n";
    }
    Must(ReplaceFile(item.VarName, text));
    list += item.VarName + "\r\n";
  }
  const std::size_t slash = options.ListFile.rfind('/');
  // A bare name needs no folder made, nor does a list directly beneath "/", where the slash is at
  // 0.
  if (slash != std::string::npos && slash > 0) Must(MakeFolders(options.ListFile.substr(0, slash)));
  // Written after the variable files, so that it names none that is still to be made, and before
  // the removal, so that the old list is gone when its extra files go.
  Must(ReplaceFile(options.ListFile, list));
  RemoveItemsPast(options, items);
}

}  // namespace prsloom

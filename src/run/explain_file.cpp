// Explains a file that is not found, with who asked for it: the directive
// line or the file reference, and the names near it.
#include "run/explain_parts.h"
#include "text/disk.h"
#include "text/disk_peek.h"
#include "text/explanation.h"
#include "text/run_state.h"
#include "text/string_ops.h"
#include "text/visible_text.h"
#include "vars/var_table.h"

namespace prsloom {

namespace {

// The variables that a piece of a directive refers to, with where each was set.
void NamesInField(Explanation& out, std::string_view field) {
  // Takes the "^" signs in pairs from the left: in "^dir^/^page^.tpl" the first pair is at 0 and
  // 4, and the search goes on from 5 to find 6 and 11. It ends at a "^" without a partner or after
  // five variables shown.
  std::size_t at = 0;
  std::size_t shown = 0;
  while (shown < 5) {
    const std::size_t open = field.find('^', at);
    if (open == std::string_view::npos) return;
    const std::size_t close = field.find('^', open + 1);
    if (close == std::string_view::npos) return;
    const std::string_view name = field.substr(open + 1, close - open - 1);
    const std::size_t number = FindVar(name);
    // FindVar numbers from 1 and gives 0 for an unknown name, hence the -1 for the table below.
    // Unknown names are passed over and do not count towards the five.
    if (number != 0) {
      std::string held;
      const std::string_view value = PeekValueBytes(State.VarTable[number - 1], held);
      Note(out, "  ^" + VisibleText(name) + "^ is " + Quoted(value) + ", " + DefinedWhere(number));
      ++shown;
    }
    at = close + 1;
  }
}

// Gives the first reason that fits: the name is a folder, its folder is missing, or else up to
// five similar names. The first two return early, as a list of neighbours would not help there.
void NearFiles(Explanation& out, const std::string& name) {
  if (IsFolderName(name)) {
    Note(out, Quoted(name) + " is a folder, not a file");
    return;
  }
  const std::size_t slash = name.find_last_of("/\\");
  const std::string folder = slash == std::string::npos ? "" : name.substr(0, slash);
  const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  if (!folder.empty() && !IsFolderName(folder)) {
    Note(out, "the folder " + Quoted(folder) + " does not exist");
    return;
  }
  std::size_t shown = 0;
  for (const std::string& have : FolderNames(folder)) {
    const std::string reason = NearReason(base, have);
    if (reason.empty()) continue;
    // The heading comes with the first match, so a folder with no similar name adds nothing.
    if (shown++ == 0) {
      Note(out, folder.empty() ? std::string("names near it in the current folder:")
                               : "names near it in the folder " + Quoted(folder) + ":");
    }
    // A folder that is not empty means a separator was found, so name[slash] is valid and repeats
    // the separator the name was written with.
    const std::string path = folder.empty() ? have : folder + name[slash] + have;
    Note(out, "  " + Quoted(have) + (IsFolderName(path) ? " (a folder)" : "") + ": " + reason);
    if (shown == 5) break;
  }
}

// A name such as "site.var ; the values" holds a comment written after the
// directive: ";" starts a comment only at the start of a line. Notes it and
// returns true when the name before the comment is a file, or ends with a blank.
bool CommentAfterName(Explanation& out, const std::string& name) {
  const std::size_t semicolon = name.find(';');
  // With a ";" in first place nothing stands before it; leaving here also makes before.back()
  // valid below.
  if (semicolon == std::string::npos || semicolon == 0) return false;
  std::string before = name.substr(0, semicolon);
  // Remembered before the trimming takes the blanks away. "site.var ; the values" gives true here
  // and then "site.var" as the name.
  const bool blank = IsBlank(before.back());
  while (!before.empty() && IsBlank(before.back())) before.pop_back();
  const bool exists = !before.empty() && IsRegularFile(before);
  // A name may hold a ";" of its own: without a blank before it and without a file of the shorter
  // name, it is not taken for a comment.
  if (before.empty() || (!blank && !exists)) return false;
  Note(out, "the name holds " + Quoted(name.substr(before.size())) +
                ", a comment after the directive:\n  \";\" starts a comment only in column 1, "
                "so the rest of the line is part of the name");
  Note(out, (exists ? Quoted(before) + " exists: " : std::string()) +
                "put the comment on a line of its own, above the directive");
  return true;
}

}  // namespace

// Finds the part of a directive line that named the operation with verb `childVerb`, as written
// and not yet expanded, and its column counted from 1. Lines other than "~" and "@" keep the
// default, all that follows the first character.
void FieldOfLine(char childVerb, std::string_view line, std::size_t& column, std::string& field) {
  column = 2;
  field.assign(TakeText(line, 2, MaxFieldLen));
  if (line.empty()) return;
  if (line[0] == '~') {
    const std::size_t sep = line.find('>');
    if (childVerb == 'M' && sep != std::string_view::npos) {
      // In "~a.tpl>b.htm" the ">" has index 6, so the page name starts at index 7, which is column
      // 8.
      column = sep + 2;
      field.assign(line.substr(sep + 1));
    } else {
      field.assign(sep == std::string_view::npos ? "" : line.substr(1, sep - 1));
    }
  } else if (line[0] == '@') {
    const std::size_t eq = line.find('=');
    // The search starts at the "=", so a "#" before it is not taken for the separator. In
    // "@x=l.txt#s.mak" the list name is the 5 characters from column 4 and the script name starts
    // at column 10.
    const std::size_t hash = line.find('#', eq == std::string_view::npos ? 0 : eq);
    const std::size_t from = eq == std::string_view::npos ? 0 : eq + 1;
    if (childVerb == 'l') {
      column = from + 1;
      field.assign(line.substr(from, hash == std::string_view::npos ? 0 : hash - from));
    } else if (hash != std::string_view::npos) {
      column = hash + 2;
      field.assign(line.substr(hash + 1));
    }
  }
}

// Tells who asked for the operation at `depth`, in one of three ways: the command line when
// nothing encloses it, a file reference in a text, or a directive line. `severity` and `message`
// are used only when `head` is true; without it the context alone is added.
void Requester(Explanation& out, int depth, bool head, std::string_view severity,
               std::string_view message) {
  const OperationPlace* op = OperationAt(depth);
  const OperationPlace* parent = OperationAt(depth - 1);
  if (op == nullptr) return;
  if (parent == nullptr) {
    Where where;
    if (head) Head(out, where, severity, message);
    // Nobody named this script: it is the default, so the notes list up to five scripts found in
    // the current folder instead.
    if (op->Verb == 'B' && op->Name == "all.mak" && State.ScriptCount == 0) {
      Note(out,
           "no build script was named on the command line, so all.mak runs:\n"
           "  run prsloom in the site's folder, or name a script");
      std::size_t shown = 0;
      for (const std::string& have : FolderNames("")) {
        if (have.size() > 4 && EqualIgnoringAsciiCase(have.substr(have.size() - 4), ".mak") &&
            shown++ < 5)
          Note(out, "  a build script here: " + Quoted(have));
      }
    } else {
      Note(out, "it was named on the command line");
    }
    return;
  }
  // A template of a page is asked for by the page's line; a listed script by
  // the listing's line; a template inside a text by its file reference.
  const OperationPlace* asker = parent;
  // With a template at depth 5 and its page at 4, the line that names both belongs to the
  // operation at 3.
  if ((parent->Verb == 'M' || parent->Verb == 'l') && depth >= 2) asker = OperationAt(depth - 2);
  const std::vector<ScanPlace>& scans = State.Stop.Scans;
  // The innermost scan counts only when it belongs to the enclosing operation and its last
  // reference is a "~" one; otherwise a directive line asked.
  if (!scans.empty() && scans.back().Depth == depth - 1 && !scans.back().Refs.empty() &&
      scans.back().Refs.back().Marker == '~') {
    const ScanPlace& scan = scans.back();
    const RefPlace& ref = scan.Refs.back();
    const Where where = PlaceOfRef(scan, ref);
    if (head) Head(out, where, severity, message);
    Snippet(out, where);
    std::size_t number = FindVar(ref.Name);
    Note(out, "the file reference " + RefText(ref) + " asked for it: the variable " +
                  Quoted(ref.Name) + " holds the name, " + DefinedWhere(number));
    Chain(out, scans, false);
    return;
  }
  Where where;
  where.File = asker->Name;
  where.Line = asker->Line;
  where.LineText = asker->LineText;
  where.HaveLine = asker->Line != 0;
  std::size_t column = 0;
  std::string field;
  if (where.HaveLine) {
    // The parent decides which part of the line is meant: under a page it is the template name,
    // under a listing the script after "#", and elsewhere the operation's own verb tells.
    const char childVerb = parent->Verb == 'M' ? 'P' : (parent->Verb == 'l' ? 'B' : op->Verb);
    FieldOfLine(parent->Verb == 'l' ? 'B' : childVerb, where.LineText, column, field);
    where.Column = column;
  }
  if (head) Head(out, where, severity, message);
  Snippet(out, where);
  if (parent->Verb == 'l') {
    Note(out, "the listing runs this script once for each line of " + Quoted(parent->Name));
  }
  // The name that failed is the result of an expansion, so the values that went into it are shown
  // with the places that set them.
  if (field.find('^') != std::string::npos) {
    Note(out, "the name is " + Quoted(field) + " with its references expanded:");
    NamesInField(out, field);
  }
}

// Says first what was missing and who asked for it, then looks at the name itself for a cause:
// empty, a byte-order mark, a trailing comment, blanks at its ends, and last its neighbours on
// disk.
void ExplainFileNotFound(Explanation& out) {
  const StopRecord& stop = State.Stop;
  const std::string& name = stop.Subject;
  const OperationPlace* op = OperationAt(stop.Depth);
  const char* what = "the file";
  if (op != nullptr) {
    if (op->Verb == 'B') what = "the build script";
    // Case matters in the verbs: 'L' is a variable file, 'l' a listing. With no place on record,
    // or another verb, the wording stays "the file".
    if (op->Verb == 'L') what = "the variable file";
    if (op->Verb == 'l') what = "the list file";
    if (op->Verb == 'P') what = "the template";
  }
  Requester(out, stop.Depth, true, "error",
            std::string(what) + " " + Quoted(name) + " is not found");
  if (name.empty()) {
    Note(out, "the name is empty");
    const OperationPlace* parent = OperationAt(stop.Depth - 1);
    if (parent != nullptr && parent->Verb == 'M')
      Note(out, "a page line is ~template>page: this one has no template name before \">\"");
    if (op != nullptr && op->Verb == 'l')
      Note(out, "a listing line is @var=list#script: the list name stands between \"=\" and \"#\"");
    // Ends here because the tests below read the first and last characters, which an empty name
    // does not have.
    return;
  }
  if (name.find(Bom) != std::string::npos) {
    Note(out,
         "the name holds a byte-order mark, which does not show:\n"
         "  it came from a file saved with one; save that file without it");
  }
  // Once a comment explains the failure, the blanks and neighbours of the overlong name would only
  // distract.
  if (CommentAfterName(out, name)) return;
  if (IsBlank(name.back())) Note(out, "the name ends with a blank, which is part of the name");
  if (IsBlank(name.front())) Note(out, "the name starts with a blank, which is part of the name");
  NearFiles(out, name);
}

}  // namespace prsloom

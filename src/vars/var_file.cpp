#include "vars/var_file.h"

#include <cstdint>

#include "text/progress_log.h"
#include "text/run_state.h"
#include "text/line_reader.h"
#include "text/string_ops.h"
#include "vars/expand_text.h"
#include "vars/var_table.h"

namespace prsloom {

namespace {

// Reads a multi-line value after its opening "$" line: every line up to a
// line that is exactly "$", each followed by CR LF. The first line is read
// even at the end of the file, so the value is at least one CR LF.
std::string ReadMultiLineValue(LineReader& reader, std::uint64_t& lineNumber) {
  std::string value;
  do {
    const std::size_t start = value.size();
    AppendLine(reader, value);  // straight into the value: no string a line
    ++lineNumber;
    if (value.size() == start + 1 && value[start] == '$') {
      value.resize(start);
      break;
    }
    value += "\r\n";
  } while (!AtEnd(reader));
  return value;
}

// The length of the reference that opens `text` when it names entry `number`
// and that entry's value is plain, so that the expansion of `text` begins
// with the value as it stands; else 0.
std::size_t LeadingOwnRef(std::string_view text, std::size_t number) {
  if (text.empty() || text[0] != '^') return 0;
  const std::size_t close = text.find('^', 1);
  if (close == std::string_view::npos) return 0;
  if (FindVar(text.substr(1, close - 1)) != number) return 0;
  return State.VarTable[number - 1].Plain ? close + 1 : 0;
}

// The line name:=text. Its text is expanded before the variable is set, so
// "items:=^items^^item^" appends; then only what follows the reference is
// expanded, and the value grows in place rather than being copied whole.
void DefineExpanded(const std::string& varFile, std::string_view name, std::string_view text,
                    const VarOrigin& origin) {
  const std::size_t number = FindVar(name);
  const std::size_t lead = number == 0 ? 0 : LeadingOwnRef(text, number);
  if (lead == 0) {
    const std::string value = ExpandText(varFile, text);
    NoteDefinitionName(varFile, origin.Line, 1, name);
    SetVar(name, value, origin);
    return;
  }
  std::string tail;
  ExpandTextFrom(varFile, text, lead, tail, nullptr);
  NoteDefinitionName(varFile, origin.Line, 1, name);
  AppendToVar(number, name, tail, origin);
}

void HandleVarLine(const std::string& varFile, const std::string& line, LineReader& reader,
                   std::uint64_t& lineNumber, std::uint32_t source) {
  if (line.empty() || line[0] == ';') return;
  const std::string_view rest = TakeText(line, 2, MaxFieldLen);
  switch (line[0]) {
    case '%':
      LoadVarFile(ExpandText(varFile, rest));
      return;
    case '!':
      NoteDefinitionName(varFile, lineNumber, 2, rest);
      SetVar(rest, FileStem(varFile), VarOrigin{source, lineNumber, 0, '!'});
      return;
    case '$': {
      const std::string name(rest);
      NoteDefinitionName(varFile, lineNumber, 2, name);
      const VarOrigin origin{source, lineNumber, 1, '$'};
      SetVar(name, ReadMultiLineValue(reader, lineNumber), origin);
      return;
    }
    default:
      break;
  }
  if (const long at = Position(line, ":="); at != 0) {
    DefineExpanded(varFile, TakeText(line, 1, at - 1), TakeText(line, at + 2, MaxFieldLen),
                   VarOrigin{source, lineNumber, static_cast<std::uint32_t>(at + 2), ':'});
  } else if (const long eq = Position(line, "="); eq != 0) {
    NoteDefinitionName(varFile, lineNumber, 1, TakeText(line, 1, eq - 1));
    SetVar(TakeText(line, 1, eq - 1), TakeText(line, eq + 1, MaxFieldLen),
           VarOrigin{source, lineNumber, static_cast<std::uint32_t>(eq + 1), '='});
  } else {
    StopWithError(StopKind::BadLine, "Error in " + varFile + " on line " + DecimalText(lineNumber),
                  varFile);
  }
}

}  // namespace

void RunVarDirective(const std::string& scriptName, std::string_view line) {
  if (line == "%") {
    ClearVars();
  } else {
    LoadVarFile(ExpandText(scriptName, TakeText(line, 2, MaxFieldLen)));
  }
}

void LoadVarFile(const std::string& varFile) {
  BeginOperation("Loading ", varFile);
  LineReader reader = OpenInputLines(varFile);
  std::uint64_t lineNumber = 0;
  const std::uint32_t source = SourceNumber(varFile);
  while (!AtEnd(reader)) {
    const std::string line = ReadLine(reader);
    ++lineNumber;
    NoteLine(line, lineNumber);
    HandleVarLine(varFile, line, reader, lineNumber, source);
  }
  CloseLineReader(reader);
  EndOperation();
}

std::string_view FileStem(std::string_view varFile) {
  const std::size_t delimiter = varFile.find_last_of("\\:");
  if (delimiter != std::string_view::npos) varFile.remove_prefix(delimiter + 1);
  const std::size_t dot = varFile.find('.');
  return dot == std::string_view::npos ? std::string_view{} : varFile.substr(0, dot);
}

}  // namespace prsloom

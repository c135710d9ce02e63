// The process-wide state of a run: the variable table, the nesting depth, the
// count of scripts run and the output options. Its one instance is `State`.
#ifndef PRSLOOM_TEXT_RUN_STATE_H_
#define PRSLOOM_TEXT_RUN_STATE_H_

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "text/var_entry.h"

namespace prsloom {

struct Scan;

// What ended a run early, for its explanation on standard error.
enum class StopKind : unsigned char {
  None,     // no stop, or an operating-system failure
  BadLine,  // a line of a build script or variable file that is no line form
  UndeclaredVar,
  UnterminatedRef,
  RecursiveVar,
  FileNotFound,
  NestingTooDeep,
  UnknownOption,
};

// One operation under way (a script, variable file, listing, page or
// template), kept only while explanations are on.
struct OperationPlace {
  char Verb = 0;                         // 'B'uilding, 'L'oading, 'l'isting, 'M'aking, 'P'rocessing
  std::string Name;                      // as the start line gives it
  std::uint64_t Line = 0;                // the line being carried out, 0 before the first
  std::string LineText;                  // that line, copied when the run stops
  const std::string* LineNow = nullptr;  // the line while it is carried out
};

// A reference on the way to the place where the run stopped: in the text of
// a file (Var is 0) or in the value of variable number Var.
struct RefPlace {
  std::size_t Var = 0;
  std::size_t Offset = 0;  // of the reference's opening "^" or "~" in that text
  char Marker = '^';
  std::string Name;  // the name as written between the markers
};

// An expansion under way when the run stopped: its context file, its own
// text, and the references that it was following, outermost first.
struct ScanPlace {
  std::string ContextFile;
  int Depth = 0;  // the NestDepth of the operation that started it
  std::string Text;
  std::vector<RefPlace> Refs;
};

// Where and why the run stopped, recorded before the stack unwinds.
struct StopRecord {
  StopKind Kind = StopKind::None;
  std::string Subject;                     // the file, variable or option concerned
  int Depth = -1;                          // NestDepth at the stop
  std::vector<OperationPlace> Operations;  // 0 to Depth
  std::vector<ScanPlace> Scans;            // outermost first
};

struct RunState {
  std::vector<VarEntry> VarTable;   // entry k is VarTable[k - 1]; VarCount is its size
  VarIndex VarNumbers;              // finds an entry by name without a search
  int NestDepth = -1;               // operations under way minus one; the log's indentation
  std::uint64_t ScriptCount = 0;    // arguments run as build scripts; never wraps
  unsigned char CompressLevel = 0;  // 0 to 2
  bool LowerTags = false;
  std::uint64_t ExpansionCount = 0;  // numbers each expansion, for the re-entry check
  // A page being made sends a piece once it holds this many bytes not sent
  // (pages/page_buffer.h); tests make it small.
  std::size_t PagePiece = std::size_t{1} << 20;
  // The system refused a scratch file or a write to one: values stay in memory.
  bool ScratchRefused = false;
  // The name that opens every report for standard error ("prsloom: cannot
  // read ..."): a companion that runs the core's code in its own process puts
  // its own name here before it starts.
  std::string ProgramName = "prsloom";

  // Explanations on standard error. While they are off nothing below is filled.
  bool Explain = false;
  std::array<OperationPlace, 257> Operations;  // entry d: the operation at depth d
  std::vector<std::string> SourceNames;        // the files that variables come from; 0 is none
  const Scan* InnermostScan = nullptr;         // the expansion under way (log/scan_stack.h)
  std::set<std::string> WarnedFiles;           // a file is warned about once
  StopRecord Stop;
};

extern RunState State;

// Restores the state of a fresh process (for tests and fuzzing).
void ResetRunState();

}  // namespace prsloom

#endif  // PRSLOOM_TEXT_RUN_STATE_H_

// The process-wide state of a run: the variable table, the nesting depth, the
// count of scripts run and the output options. Its one instance is `State`.
#ifndef PRSLOOM_RUN_RUN_STATE_H_
#define PRSLOOM_RUN_RUN_STATE_H_

#include <cstdint>
#include <vector>

#include "vars/var_table.h"

namespace prsloom {

struct RunState {
  std::vector<VarEntry> VarTable;   // entry k is VarTable[k - 1]; VarCount is its size
  VarIndex VarNumbers;              // finds an entry by name without a search
  int NestDepth = -1;               // operations under way minus one; the log's indentation
  std::uint64_t ScriptCount = 0;    // arguments run as build scripts; never wraps
  unsigned char CompressLevel = 0;  // 0 to 2
  bool LowerTags = false;
  std::uint64_t ExpansionCount = 0;  // numbers each expansion, for the re-entry check
};

extern RunState State;

// Restores the state of a fresh process (for tests and fuzzing).
void ResetRunState();

}  // namespace prsloom

#endif  // PRSLOOM_RUN_RUN_STATE_H_

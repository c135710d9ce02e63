// Variable table of the run: the entries live in RunState, and these three
// routines are the only code that changes them. Names match by ASCII upper case.
#ifndef PRSLOOM_VARS_VAR_TABLE_H_
#define PRSLOOM_VARS_VAR_TABLE_H_

#include <string>
#include <string_view>

#include "text/var_entry.h"

namespace prsloom {

// The bytes of the value of `entry`: its Value, or its scratch file's bytes
// read into `holder`. Stops the run when they cannot be read back.
std::string_view ValueBytes(const VarEntry& entry, std::string& holder);

// As ValueBytes, for explanations, which change nothing and stop nothing:
// empty when the bytes cannot be read back.
std::string_view PeekValueBytes(const VarEntry& entry, std::string& holder);

// Returns the number (1 to VarCount) of the entry whose name matches `name`, or 0.
std::size_t FindVar(std::string_view name);

// Stores `value` under `name`: overwrites the matching entry, taking the new
// spelling of the name, or adds an entry after the last one.
void SetVar(std::string_view name, std::string_view value);

// As SetVar, recording where the definition stands.
void SetVar(std::string_view name, std::string_view value, const VarOrigin& origin);

// As SetVar for the name of entry `number` (1 to VarCount), which `name`
// matches, with the value that entry holds now followed by `tail`: the
// value grows in place, at the cost of `tail` alone.
void AppendToVar(std::size_t number, std::string_view name, std::string_view tail,
                 const VarOrigin& origin);

// Empties the table; the next definition becomes entry 1.
void ClearVars();

}  // namespace prsloom

#endif  // PRSLOOM_VARS_VAR_TABLE_H_

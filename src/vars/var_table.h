// Variable table of the run: the entries live in RunState, and these three
// routines are the only code that changes them. Names match by ASCII upper case.
#ifndef PRSLOOM_VARS_VAR_TABLE_H_
#define PRSLOOM_VARS_VAR_TABLE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace prsloom {

struct VarEntry {
  std::string Name;   // any bytes, may be empty
  std::string Value;  // any bytes, line ends included
  // The expansion that has this variable's value on its stack right now, 0 if
  // none; this is how a value that refers to itself is caught.
  std::uint64_t ExpandingIn = 0;
};

// Hashes and compares names as their ASCII upper-case forms, without copying them.
struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view name) const noexcept;
};
struct NameEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const noexcept;
};

// Entry number (0-based here) of every name in use, keyed by its first spelling.
using VarIndex = std::unordered_map<std::string, std::size_t, NameHash, NameEqual>;

// Returns the number (1 to VarCount) of the entry whose name matches `name`, or 0.
std::size_t FindVar(std::string_view name);

// Stores `value` under `name`: overwrites the matching entry, taking the new
// spelling of the name, or adds an entry after the last one.
void SetVar(std::string_view name, std::string_view value);

// Empties the table; the next definition becomes entry 1.
void ClearVars();

}  // namespace prsloom

#endif  // PRSLOOM_VARS_VAR_TABLE_H_

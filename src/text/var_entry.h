// The entries of the variable table as RunState holds them, and the index
// that finds them; vars/var_table.h has the routines that change them.
#ifndef PRSLOOM_TEXT_VAR_ENTRY_H_
#define PRSLOOM_TEXT_VAR_ENTRY_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "text/scratch_file.h"

namespace prsloom {

struct VarEntry {
  std::string Name;   // any bytes, may be empty
  std::string Value;  // any bytes, line ends included
  // The expansion that has this variable's value on its stack right now, 0 if
  // none; this is how a value that refers to itself is caught.
  std::uint64_t ExpandingIn = 0;
  // The value holds no "^" and no "~", so it expands to itself.
  bool Plain = true;
  // The expansion whose output holds this value's expansion, made without
  // reading a template, 0 if none; and where in that output it stands.
  std::uint64_t ExpandedIn = 0;
  std::size_t ExpandedAt = 0;
  std::size_t ExpandedLength = 0;
  // Where the value was defined, kept while explanations are on: a file of
  // RunState::SourceNames (0: none), its line, the column where the value
  // starts, and the form of the definition ('=', ':', '$', '!' or 'l' for a
  // list entry).
  std::uint32_t OriginFile = 0;
  std::uint32_t OriginColumn = 0;
  std::uint64_t OriginLine = 0;
  char OriginForm = 0;
  // A plain value grown by appends past SpillMinimum is kept in a scratch
  // file, whose bytes are then the whole value (Value is empty): the index
  // that one post after another adds to never has to fit in memory.
  std::shared_ptr<ScratchFile> Spilled = nullptr;
};

// A value grown by appends to this many bytes moves to a scratch file.
constexpr std::size_t SpillMinimum = std::size_t{1} << 20;

// Where a definition stands, as SetVar stores it in the entry.
struct VarOrigin {
  std::uint32_t File = 0;
  std::uint64_t Line = 0;
  std::uint32_t Column = 0;
  char Form = 0;
};

// One place of the index: the number of an entry (0 when the place is free)
// and the key of that entry's name. A name of at most seven bytes has its
// ASCII upper-case bytes and its length as its key, so that it is matched
// without reading the entry; a longer one has a hash, with the top bit clear.
struct VarSlot {
  std::size_t Entry = 0;
  std::uint64_t Key = 0;
};

// Finds an entry by name without a search: open addressing over the hashes
// of the names' ASCII upper-case forms. The number of places is 0 or a power
// of two, and at most half of them are in use.
struct VarIndex {
  std::vector<VarSlot> Slots;
};

// A number that changes, in the whole process, whenever a name may come to
// find another entry than it did (an entry added, the table emptied), so that
// what a name found can be kept while it stays the same.
std::uint64_t VarNumbering();

// Makes VarNumbering change: the table was replaced as a whole.
void RenumberVars();

}  // namespace prsloom

#endif  // PRSLOOM_TEXT_VAR_ENTRY_H_

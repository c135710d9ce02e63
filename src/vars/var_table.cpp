#include "vars/var_table.h"

#include <cerrno>
#include <cstring>

#include "text/run_state.h"
#include "text/disk.h"
#include "text/fatal_stop.h"

namespace prsloom {

namespace {

constexpr std::uint64_t OnesPerByte = 0x0101010101010101ull;
constexpr std::uint64_t HighBits = 0x8080808080808080ull;

// Upper-cases the eight bytes of `w` at once by the ASCII rule: exactly the
// bytes 0x61 to 0x7a lose 0x20.
std::uint64_t UpperEightBytes(std::uint64_t w) {
  const std::uint64_t low7 = w & ~HighBits;
  const std::uint64_t atLeastA = low7 + (0x80 - 'a') * OnesPerByte;
  const std::uint64_t beyondZ = low7 + (0x80 - 'z' - 1) * OnesPerByte;
  const std::uint64_t lower = atLeastA & ~beyondZ & ~w & HighBits;
  return w - (lower >> 2);
}

std::uint64_t LoadEightBytes(const char* bytes) {
  std::uint64_t w;
  std::memcpy(&w, bytes, 8);
  return w;
}

// The last one to seven bytes of a name, `count` of them from `bytes`, as one
// word that holds every one of them (some twice), in as few loads as can be.
std::uint64_t LoadTail(const char* bytes, std::size_t count) {
  if (count >= 4) {
    std::uint32_t low;
    std::uint32_t high;
    std::memcpy(&low, bytes, 4);
    std::memcpy(&high, bytes + count - 4, 4);
    return low | std::uint64_t{high} << 32;
  }
  const auto byte = [bytes](std::size_t i) {
    return std::uint64_t{static_cast<unsigned char>(bytes[i])};
  };
  return byte(0) | byte(count / 2) << 8 | byte(count - 1) << 16;
}

// A name of at most this many bytes is its own key.
constexpr std::size_t ShortNameBytes = 7;
constexpr std::uint64_t ShortKeyMark = std::uint64_t{0x80} << 56;

// The key of a name of at most seven bytes: its ASCII upper-case bytes, in
// as few loads as can be, with its length and a mark in the top byte. Two
// names have the same key exactly when they match.
inline std::uint64_t ShortNameKey(std::string_view name) {
  const std::size_t count = name.size();
  std::uint64_t word = 0;
  if (count >= 4) {
    std::uint32_t low;
    std::uint32_t high;
    std::memcpy(&low, name.data(), 4);
    std::memcpy(&high, name.data() + count - 4, 4);
    word = low | std::uint64_t{high} << (8 * (count - 4));
  } else if (count > 0) {
    word = LoadTail(name.data(), count);
  }
  return UpperEightBytes(word) | ShortKeyMark | std::uint64_t{count} << 56;
}

// The key of a longer name: a hash of its ASCII upper-case form, eight bytes
// a step, without copying it; the top bit is clear, unlike a short key's.
std::uint64_t LongNameKey(std::string_view name) {
  std::uint64_t hash = 0x9e3779b97f4a7c15ull ^ name.size();
  std::size_t at = 0;
  for (; at + 8 <= name.size(); at += 8) {
    hash = (hash ^ UpperEightBytes(LoadEightBytes(name.data() + at))) * 0xff51afd7ed558ccdull;
    hash ^= hash >> 29;
  }
  if (at < name.size()) {
    const std::uint64_t tail = LoadTail(name.data() + at, name.size() - at);
    hash = (hash ^ UpperEightBytes(tail)) * 0xff51afd7ed558ccdull;
  }
  hash ^= hash >> 32;
  return (hash * 0xc4ceb9fe1a85ec53ull) & ~ShortKeyMark;
}

inline std::uint64_t KeyOf(std::string_view name) {
  return name.size() <= ShortNameBytes ? ShortNameKey(name) : LongNameKey(name);
}

// The first place to look for a key: its bits spread by one multiply.
inline std::size_t FirstPlace(std::uint64_t key, std::size_t mask) {
  const std::uint64_t spread = key * 0xff51afd7ed558ccdull;
  return static_cast<std::size_t>(spread ^ spread >> 32) & mask;
}

// Whether two names match by the ASCII rule, compared eight bytes a step.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  std::size_t at = 0;
  for (; at + 8 <= a.size(); at += 8) {
    const std::uint64_t x = LoadEightBytes(a.data() + at);
    const std::uint64_t y = LoadEightBytes(b.data() + at);
    if (x != y && UpperEightBytes(x) != UpperEightBytes(y)) return false;
  }
  if (at == a.size()) return true;
  const std::uint64_t x = LoadTail(a.data() + at, a.size() - at);
  const std::uint64_t y = LoadTail(b.data() + at, b.size() - at);
  return x == y || UpperEightBytes(x) == UpperEightBytes(y);
}

// The place of `name`, whose key is `key`, in the index: the one that holds
// its entry, or the free place where it would go. The index must have places.
inline VarSlot& PlaceOf(std::string_view name, std::uint64_t key) {
  std::vector<VarSlot>& slots = State.VarNumbers.Slots;
  const std::size_t mask = slots.size() - 1;
  const bool keyIsName = name.size() <= ShortNameBytes;
  for (std::size_t i = FirstPlace(key, mask);; i = (i + 1) & mask) {
    VarSlot& slot = slots[i];
    if (slot.Entry == 0) return slot;
    if (slot.Key == key && (keyIsName || SameName(State.VarTable[slot.Entry - 1].Name, name)))
      return slot;
  }
}

// Doubles the places (16 at first) and puts every entry in its new place.
void GrowIndex() {
  std::vector<VarSlot> old;
  old.swap(State.VarNumbers.Slots);
  const std::size_t size = old.empty() ? 16 : old.size() * 2;
  std::vector<VarSlot>& slots = State.VarNumbers.Slots;
  slots.resize(size);
  for (const VarSlot& moved : old) {
    if (moved.Entry == 0) continue;
    std::size_t i = FirstPlace(moved.Key, size - 1);
    while (slots[i].Entry != 0) i = (i + 1) & (size - 1);
    slots[i] = moved;
  }
}

bool HoldsNoMarker(std::string_view value) {
  return value.find('^') == std::string_view::npos && value.find('~') == std::string_view::npos;
}

// FindVar for a name of at most seven bytes: its key alone tells whether it
// is there, so no entry is read. Most names are short.
std::size_t FindShortName(std::uint64_t key) {
  const VarSlot* slots = State.VarNumbers.Slots.data();
  const std::size_t mask = State.VarNumbers.Slots.size() - 1;
  for (std::size_t i = FirstPlace(key, mask);; i = (i + 1) & mask) {
    if (slots[i].Entry == 0 || slots[i].Key == key) return slots[i].Entry;
  }
}

}  // namespace

std::size_t FindVar(std::string_view name) {
  if (State.VarNumbers.Slots.empty()) return 0;
  if (name.size() <= ShortNameBytes) return FindShortName(ShortNameKey(name));
  return PlaceOf(name, LongNameKey(name)).Entry;
}

void SetVar(std::string_view name, std::string_view value) { SetVar(name, value, VarOrigin{}); }

namespace {

void SetOrigin(VarEntry& entry, const VarOrigin& origin) {
  entry.OriginFile = origin.File;
  entry.OriginLine = origin.Line;
  entry.OriginColumn = origin.Column;
  entry.OriginForm = origin.Form;
}

}  // namespace

void SetVar(std::string_view name, std::string_view value, const VarOrigin& origin) {
  if (2 * (State.VarTable.size() + 1) > State.VarNumbers.Slots.size()) GrowIndex();
  const std::uint64_t key = KeyOf(name);
  VarSlot& slot = PlaceOf(name, key);
  VarEntry* entry;
  if (slot.Entry != 0) {
    entry = &State.VarTable[slot.Entry - 1];
    entry->Name.assign(name);
    entry->Value.assign(value);
    entry->Plain = HoldsNoMarker(value);
    entry->Spilled.reset();
  } else {
    entry = &State.VarTable.emplace_back(
        VarEntry{std::string(name), std::string(value), 0, HoldsNoMarker(value)});
    RenumberVars();
    slot.Entry = State.VarTable.size();
    slot.Key = key;
  }
  SetOrigin(*entry, origin);
}

namespace {

// Reads the value of `entry`, kept in a scratch file, into `holder`.
bool ReadSpilled(const VarEntry& entry, std::string& holder) {
  holder.clear();
  return entry.Spilled->AppendStartTo(holder, entry.Spilled->Size());
}

[[noreturn]] void StopUnreadable() {
  throw FatalStop{OsReport("read", ScratchFile::ReportName, errno)};
}

// Puts the value of `entry` back in memory.
void TakeBack(VarEntry& entry) {
  std::string value;
  if (!ReadSpilled(entry, value)) StopUnreadable();
  entry.Value = std::move(value);
  entry.Spilled.reset();
}

// Moves the value of `entry` to a scratch file, where the system allows it.
void Spill(VarEntry& entry) {
  std::shared_ptr<ScratchFile> file = ScratchFile::Make();
  if (file == nullptr || !file->Append(entry.Value)) {
    State.ScratchRefused = true;
    return;
  }
  entry.Spilled = std::move(file);
  std::string().swap(entry.Value);  // its memory too
}

// Appends `tail` to a value kept in a scratch file. A tail with a marker
// makes the value one to scan, which is done in memory.
void AppendToSpilled(VarEntry& entry, std::string_view tail) {
  if (!HoldsNoMarker(tail)) {
    TakeBack(entry);
    entry.Value.append(tail);
    entry.Plain = false;
    return;
  }
  if (entry.Spilled->Append(tail)) return;
  State.ScratchRefused = true;
  TakeBack(entry);  // the tail is in it: a scratch file keeps what it was given
}

}  // namespace

std::string_view ValueBytes(const VarEntry& entry, std::string& holder) {
  if (entry.Spilled == nullptr) return entry.Value;
  if (!ReadSpilled(entry, holder)) StopUnreadable();
  return holder;
}

std::string_view PeekValueBytes(const VarEntry& entry, std::string& holder) {
  if (entry.Spilled == nullptr) return entry.Value;
  if (!ReadSpilled(entry, holder)) holder.clear();
  return holder;
}

void AppendToVar(std::size_t number, std::string_view name, std::string_view tail,
                 const VarOrigin& origin) {
  VarEntry& entry = State.VarTable[number - 1];
  entry.Name.assign(name);
  SetOrigin(entry, origin);
  if (entry.Spilled != nullptr) {
    AppendToSpilled(entry, tail);
    return;
  }
  entry.Value.append(tail);  // grows by doubling, so n appends cost their own bytes
  entry.Plain = entry.Plain && HoldsNoMarker(tail);
  if (entry.Plain && entry.Value.size() >= SpillMinimum && !State.ScratchRefused) Spill(entry);
}

void ClearVars() {
  State.VarTable.clear();
  State.VarNumbers.Slots.clear();
  RenumberVars();
}

}  // namespace prsloom

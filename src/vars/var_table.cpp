#include "vars/var_table.h"

#include <cstring>

#include "run/run_state.h"
#include "text/string_ops.h"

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

// Hashes the ASCII upper-case form of `name` without copying it, eight bytes a step.
std::uint64_t HashName(std::string_view name) {
  std::uint64_t hash = 0x9e3779b97f4a7c15ull ^ name.size();
  std::size_t at = 0;
  for (; at + 8 <= name.size(); at += 8) {
    std::uint64_t w;
    std::memcpy(&w, name.data() + at, 8);
    hash = (hash ^ UpperEightBytes(w)) * 0xff51afd7ed558ccdull;
    hash ^= hash >> 29;
  }
  if (at < name.size()) {
    std::uint64_t w = 0;  // the last one to seven bytes
    for (std::size_t i = at; i < name.size(); ++i) {
      w |= std::uint64_t{static_cast<unsigned char>(name[i])} << (8 * (i - at));
    }
    hash = (hash ^ UpperEightBytes(w)) * 0xff51afd7ed558ccdull;
  }
  hash ^= hash >> 32;
  return hash * 0xc4ceb9fe1a85ec53ull;
}

// The place of `name` in the index: the one that holds its entry, or the free
// place where it would go. The index must have places.
VarSlot& PlaceOf(std::string_view name, std::uint64_t hash) {
  std::vector<VarSlot>& slots = State.VarNumbers.Slots;
  const std::size_t mask = slots.size() - 1;
  for (std::size_t i = static_cast<std::size_t>(hash) & mask;; i = (i + 1) & mask) {
    VarSlot& slot = slots[i];
    if (slot.Entry == 0) return slot;
    if (slot.Hash == hash && EqualIgnoringAsciiCase(State.VarTable[slot.Entry - 1].Name, name))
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
    std::size_t i = static_cast<std::size_t>(moved.Hash) & (size - 1);
    while (slots[i].Entry != 0) i = (i + 1) & (size - 1);
    slots[i] = moved;
  }
}

bool HoldsNoMarker(std::string_view value) {
  return value.find('^') == std::string_view::npos && value.find('~') == std::string_view::npos;
}

}  // namespace

std::size_t FindVar(std::string_view name) {
  if (State.VarNumbers.Slots.empty()) return 0;
  return PlaceOf(name, HashName(name)).Entry;
}

void SetVar(std::string_view name, std::string_view value) {
  if (2 * (State.VarTable.size() + 1) > State.VarNumbers.Slots.size()) GrowIndex();
  const std::uint64_t hash = HashName(name);
  VarSlot& slot = PlaceOf(name, hash);
  if (slot.Entry != 0) {
    VarEntry& entry = State.VarTable[slot.Entry - 1];
    entry.Name.assign(name);
    entry.Value.assign(value);
    entry.Plain = HoldsNoMarker(value);
    return;
  }
  State.VarTable.push_back(VarEntry{std::string(name), std::string(value), 0, HoldsNoMarker(value)});
  slot.Entry = State.VarTable.size();
  slot.Hash = hash;
}

void ClearVars() {
  State.VarTable.clear();
  State.VarNumbers.Slots.clear();
}

}  // namespace prsloom

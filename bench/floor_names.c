/* The expansion floors' definitions table: FNV-1a hashing, linear probing. */
#include "floor_names.h"

#include <stdint.h>
#include <string.h>

/* Must stay a power of two for the index mask, and larger than the number of different names,
   since a search for an absent name ends only at a free slot. */
enum { Slots = 1 << 12 };

static FloorDefinition table[Slots];

static uint32_t HashName(const char* name, size_t length) {
  uint32_t hash = 2166136261u;
  for (size_t i = 0; i < length; ++i) {
    hash ^= (unsigned char)name[i];
    hash *= 16777619u;
  }
  return hash;
}

static FloorDefinition* Slot(const char* name, size_t length) {
  uint32_t i = HashName(name, length) & (Slots - 1);
  /* Entries are never removed, so the first free slot proves that the name is absent. A probe past
     slot 4095 goes on at slot 0. */
  while (table[i].Name != NULL &&
         !(table[i].NameLength == length && memcmp(table[i].Name, name, length) == 0)) {
    i = (i + 1) & (Slots - 1);
  }
  return &table[i];
}

/* Stores pointers into `defs` and copies nothing. When a name occurs twice, Slot finds the first
   entry and the later value replaces it. */
void FloorDefineAll(const char* defs, size_t size) {
  for (size_t at = 0; at < size;) {
    const char* end = memchr(defs + at, '\n', size - at);
    const size_t length = end ? (size_t)(end - (defs + at)) : size - at;
    const char* line = defs + at;
    const char* equals = memchr(line, '=', length);
    if (equals != NULL) {
      const size_t nameLength = (size_t)(equals - line);
      FloorDefinition* slot = Slot(line, nameLength);
      slot->Name = line;
      slot->NameLength = nameLength;
      slot->Value = equals + 1;
      slot->ValueLength = length - nameLength - 1;
    }
    at += length + 1;
  }
}

const FloorDefinition* FloorLookUp(const char* name, size_t length) { return Slot(name, length); }

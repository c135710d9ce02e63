/* Floor for one big expansion: a one-pass expander of ^name^ references with
   the definitions given as name=value lines. It reads the template whole,
   finds each "^" with memchr, looks the name up in a small open-addressing
   table, builds the page in memory and writes it once.
   Usage: floor_expand DEFINITIONS TEMPLATE OUTPUT */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "floor_io.h"

/* A power of two, so that `& (Slots - 1)` can wrap an index. At least one slot must stay free, or
   the search for an absent name would never end: at most 4095 different names. */
enum { Slots = 1 << 12 };

/* Name and Value point into the definitions buffer and have no zero byte at their end, hence the
   lengths. */
typedef struct {
  const char* Name;
  size_t NameLength;
  const char* Value;
  size_t ValueLength;
} Definition;

/* Static storage starts zeroed, and a NULL Name marks a free slot. */
static Definition table[Slots];

static uint32_t HashName(const char* name, size_t length) {
  uint32_t hash = 2166136261u;
  for (size_t i = 0; i < length; ++i) {
    hash ^= (unsigned char)name[i];
    hash *= 16777619u;
  }
  return hash;
}

/* Returns the entry that holds the name or else the free slot where it belongs, so the same search
   serves both entering and looking up. */
static Definition* Slot(const char* name, size_t length) {
  uint32_t i = HashName(name, length) & (Slots - 1);
  while (table[i].Name != NULL &&
         !(table[i].NameLength == length && memcmp(table[i].Name, name, length) == 0)) {
    i = (i + 1) & (Slots - 1);
  }
  return &table[i];
}

static void Append(char** out, size_t* used, size_t* capacity, const char* bytes, size_t length) {
  /* Doubling needs a capacity above zero to get anywhere; main starts with the template's size
     plus 4096. */
  if (*used + length > *capacity) {
    while (*used + length > *capacity) *capacity *= 2;
    *out = realloc(*out, *capacity);
    if (*out == NULL) exit(1);
  }
  memcpy(*out + *used, bytes, length);
  *used += length;
}

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: floor_expand DEFINITIONS TEMPLATE OUTPUT\n");
    return 2;
  }
  char* defs = NULL;
  size_t defsCapacity = 0;
  const size_t defsSize = FloorReadFile(argv[1], &defs, &defsCapacity);
  for (size_t at = 0; at < defsSize;) {
    const char* end = memchr(defs + at, '\n', defsSize - at);
    const size_t length = end ? (size_t)(end - (defs + at)) : defsSize - at;
    const char* line = defs + at;
    const char* equals = memchr(line, '=', length);
    /* The first "=" splits the line: "a=b=c" gives the name "a" and a value of 5 - 1 - 1 = 3
       bytes, "b=c". Lines without "=" are skipped, and a repeated name takes the later value. */
    if (equals != NULL) {
      const size_t nameLength = (size_t)(equals - line);
      Definition* slot = Slot(line, nameLength);
      slot->Name = line;
      slot->NameLength = nameLength;
      slot->Value = equals + 1;
      slot->ValueLength = length - nameLength - 1;
    }
    at += length + 1;
  }

  char* text = NULL;
  size_t textCapacity = 0;
  const size_t size = FloorReadFile(argv[2], &text, &textCapacity);
  size_t capacity = size + 4096;
  size_t used = 0;
  char* out = malloc(capacity);
  if (out == NULL) return 1;

  size_t at = 0;
  while (at < size) {
    const char* caret = memchr(text + at, '^', size - at);
    const size_t plain = caret ? (size_t)(caret - (text + at)) : size - at;
    Append(&out, &used, &capacity, text + at, plain);
    if (caret == NULL) break;
    /* Steps over the opening "^". In "x^a^y" `at` goes from 0 to 2, where the name starts, and
       then to 4, the "y". */
    at += plain + 1;
    const char* close = memchr(text + at, '^', size - at);
    /* An unclosed or unknown reference ends the program before any output file is created. */
    if (close == NULL) return 3;
    const size_t nameLength = (size_t)(close - (text + at));
    const Definition* found = Slot(text + at, nameLength);
    if (found->Name == NULL) return 3;
    /* The value is copied as it stands; a "^" inside it is not expanded. */
    Append(&out, &used, &capacity, found->Value, found->ValueLength);
    at += nameLength + 1;
  }
  FloorWriteFile(argv[3], out, used);
  return 0;
}

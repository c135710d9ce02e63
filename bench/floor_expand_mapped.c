/* The strongest floor for one big expansion: the template is mapped with its
   pages populated instead of read into a copy, and the page is built in one
   block sized once at 1.5 times the template (huge pages asked for, grown
   without a copy only if the values outgrow it), then written in one call.
   One pass: memchr to each "^", a table lookup, two memcpy.
   Usage: floor_expand_mapped DEFINITIONS TEMPLATE OUTPUT */
#include <stdio.h>
#include <string.h>

#include "floor_io.h"
#include "floor_map.h"
#include "floor_names.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: floor_expand_mapped DEFINITIONS TEMPLATE OUTPUT\n");
    return 2;
  }
  size_t defsSize = 0;
  const char* defs = FloorMapFile(argv[1], &defsSize);
  FloorDefineAll(defs, defsSize);

  size_t size = 0;
  const char* text = FloorMapFile(argv[2], &size);
  size_t capacity = size + size / 2 + 4096;
  char* out = FloorAllocate(capacity);
  size_t used = 0;

  const char* at = text;
  const char* const end = text + size;
  while (at < end) {
    const char* caret = memchr(at, '^', (size_t)(end - at));
    const size_t plain = caret ? (size_t)(caret - at) : (size_t)(end - at);
    const char* close = caret ? memchr(caret + 1, '^', (size_t)(end - caret - 1)) : NULL;
    if (caret != NULL && close == NULL) return 3;
    const FloorDefinition* found =
        caret ? FloorLookUp(caret + 1, (size_t)(close - caret - 1)) : NULL;
    if (caret != NULL && found->Name == NULL) return 3;
    const size_t valueLength = found ? found->ValueLength : 0;
    if (used + plain + valueLength > capacity) {
      const size_t wanted = 2 * (used + plain + valueLength);
      out = FloorGrow(out, capacity, wanted);
      capacity = wanted;
    }
    memcpy(out + used, at, plain);
    used += plain;
    if (caret == NULL) break;
    memcpy(out + used, found->Value, valueLength);
    used += valueLength;
    at = close + 1;
  }
  FloorWriteFile(argv[3], out, used);
  return 0;
}

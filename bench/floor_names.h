/* The expansion floors' definitions: name=value lines in a small
   open-addressing table, looked up by the bytes between two "^". */
#ifndef PRSLOOM_BENCH_FLOOR_NAMES_H_
#define PRSLOOM_BENCH_FLOOR_NAMES_H_

#include <stddef.h>

typedef struct {
  const char* Name;
  size_t NameLength;
  const char* Value;
  size_t ValueLength;
} FloorDefinition;

/* Enters every name=value line of `defs` (which must outlive the table). */
void FloorDefineAll(const char* defs, size_t size);

/* The definition of `name`, or one whose Name is NULL. */
const FloorDefinition* FloorLookUp(const char* name, size_t length);

#endif /* PRSLOOM_BENCH_FLOOR_NAMES_H_ */

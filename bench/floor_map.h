/* The stronger floors' memory: the input mapped whole with its pages
   populated at once (no copy into a buffer of our own), and the output built
   in one anonymous mapping sized once, with huge pages asked for, so that it
   takes few page faults and is never moved. */
#ifndef PRSLOOM_BENCH_FLOOR_MAP_H_
#define PRSLOOM_BENCH_FLOOR_MAP_H_

#include <stddef.h>

/* Maps `name` read-only with MAP_POPULATE and returns its bytes; sets `*size`.
   An empty file gives a non-null pointer to no bytes. */
const char* FloorMapFile(const char* name, size_t* size);

/* Returns `capacity` bytes of fresh anonymous memory with MADV_HUGEPAGE. */
char* FloorAllocate(size_t capacity);

/* Grows a block from FloorAllocate to `capacity` bytes (mremap: the pages
   move without a copy); for inputs whose output outgrows the first size. */
char* FloorGrow(char* block, size_t oldCapacity, size_t capacity);

#endif /* PRSLOOM_BENCH_FLOOR_MAP_H_ */

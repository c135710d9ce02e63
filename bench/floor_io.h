/* Small helpers shared by the floor programs: whole-file reads and writes
   with plain POSIX calls, ending the process on any failure. */
#ifndef PRSLOOM_BENCH_FLOOR_IO_H_
#define PRSLOOM_BENCH_FLOOR_IO_H_

#include <stddef.h>

/* Reads `name` whole into `*buffer` (grown with realloc as needed, never
   zero-filled); returns the number of bytes read. */
size_t FloorReadFile(const char* name, char** buffer, size_t* capacity);

/* Reads the three pieces of finished page text, `folder`/piece0 to piece2,
   that the many-pages floors put around a page's name. */
void FloorReadPieces(const char* folder, char* pieces[3], size_t sizes[3]);

/* Creates or truncates `name` and writes `size` bytes to it in one call. */
void FloorWriteFile(const char* name, const char* bytes, size_t size);

/* Prints `what` and `name` with the reason to standard error and exits 1. */
void FloorFail(const char* what, const char* name);

#endif /* PRSLOOM_BENCH_FLOOR_IO_H_ */

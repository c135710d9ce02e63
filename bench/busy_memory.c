/* What another program on a busy machine leaves behind: allocates MB
   megabytes in small pieces of 16 bytes to 4 KB, writes to each, frees them
   all and exits, so that the memory it took is free again but in pieces.
   compare.py runs it before each run of the busy-machine variants.
   Usage: busy_memory MB */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv) {
  if (argc != 2 || atol(argv[1]) <= 0) {
    fprintf(stderr, "usage: busy_memory MB\n");
    return 2;
  }
  const size_t total = (size_t)atol(argv[1]) << 20;
  size_t count = total / 512 + 1, used = 0, taken = 0;
  char** pieces = malloc(count * sizeof *pieces);
  if (pieces == NULL) return 1;
  unsigned seed = 12345;
  while (taken < total && used < count) {
    seed = seed * 1103515245u + 12345u;
    const size_t size = 16 + (seed >> 8) % 4080;
    char* piece = malloc(size);
    if (piece == NULL) break;
    memset(piece, (int)used, size);
    pieces[used++] = piece;
    taken += size;
  }
  /* Every other piece first, then the rest, as a program's frees come. */
  for (size_t k = 0; k < used; k += 2) free(pieces[k]);
  for (size_t k = 1; k < used; k += 2) free(pieces[k]);
  free(pieces);
  return 0;
}

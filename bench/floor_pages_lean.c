/* The strongest floor for many pages: the fewest system calls that create
   and fill the pages. Each template is read once, before the first page,
   with open, one read into a buffer larger than the file (a short read of a
   regular file is its end, so no fstat and no read to see the end) and
   close; each page is created relative to the already open output folder
   (openat: no walk of the folder's path) and written in one call: 3 calls
   per page.
   Usage: floor_pages_lean LIST PIECES-FOLDER OUT-FOLDER TEMPLATE... */
#define _POSIX_C_SOURCE 200809L /* openat, O_DIRECTORY */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "floor_io.h"

/* Reads `name` whole into `*buffer`, growing it when a read fills it. */
static void ReadTemplate(const char* name, char** buffer, size_t* capacity) {
  const int fd = open(name, O_RDONLY);
  if (fd < 0) FloorFail("open", name);
  size_t used = 0;
  for (;;) {
    const ssize_t got = read(fd, *buffer + used, *capacity - used);
    if (got < 0) FloorFail("read", name);
    used += (size_t)got;
    if (used < *capacity) break;
    *capacity *= 2;
    *buffer = realloc(*buffer, *capacity);
    if (*buffer == NULL) FloorFail("allocate for", name);
  }
  close(fd);
}

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: floor_pages_lean LIST PIECES OUT-FOLDER TEMPLATE...\n");
    return 2;
  }
  char* list = NULL;
  size_t listCapacity = 0;
  const size_t listSize = FloorReadFile(argv[1], &list, &listCapacity);

  char* pieces[3] = {NULL, NULL, NULL};
  size_t pieceSizes[3];
  FloorReadPieces(argv[2], pieces, pieceSizes);
  const int folder = open(argv[3], O_RDONLY | O_DIRECTORY);
  if (folder < 0) FloorFail("open", argv[3]);

  size_t scratchCapacity = 1 << 16;
  char* scratch = malloc(scratchCapacity);
  const size_t most = pieceSizes[0] + pieceSizes[1] + pieceSizes[2] + 2000;
  char* page = malloc(most);
  if (scratch == NULL || page == NULL) return 1;
  char outName[1024];

  for (int t = 4; t < argc; ++t) ReadTemplate(argv[t], &scratch, &scratchCapacity);

  size_t at = 0;
  while (at < listSize) {
    const char* lineEnd = memchr(list + at, '\n', listSize - at);
    size_t length = lineEnd ? (size_t)(lineEnd - (list + at)) : listSize - at;
    const char* entry = list + at;
    at += length + (lineEnd ? 1 : 0);
    if (length > 0 && entry[length - 1] == '\r') --length;
    if (length > 1000) return 2;

    char* p = page;
    memcpy(p, pieces[0], pieceSizes[0]);
    p += pieceSizes[0];
    memcpy(p, entry, length);
    p += length;
    memcpy(p, pieces[1], pieceSizes[1]);
    p += pieceSizes[1];
    memcpy(p, entry, length);
    p += length;
    memcpy(p, pieces[2], pieceSizes[2]);
    p += pieceSizes[2];

    memcpy(outName, entry, length);
    memcpy(outName + length, ".html", 6);
    const int fd = openat(folder, outName, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) FloorFail("create", outName);
    const size_t size = (size_t)(p - page);
    if (write(fd, page, size) != (ssize_t)size) FloorFail("write", outName);
    if (close(fd) != 0) FloorFail("close", outName);
  }
  return 0;
}

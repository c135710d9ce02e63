/* Floor for many pages: the least work that yields the same pages. Once at
   start it reads the list of page names and the three pieces of finished page
   text around the two places where a page's name goes. Then, per page, it
   opens and reads each template the page needs (as the rules require: no file
   is kept across pages), and creates and writes the page in one call. It
   expands nothing and reads no script.
   Usage: floor_pages LIST PIECES-FOLDER OUT-PREFIX TEMPLATE... */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "floor_io.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: floor_pages LIST PIECES OUT-PREFIX TEMPLATE...\n");
    return 2;
  }
  char* list = NULL;
  size_t listCapacity = 0;
  const size_t listSize = FloorReadFile(argv[1], &list, &listCapacity);

  char* pieces[3] = {NULL, NULL, NULL};
  size_t pieceSizes[3];
  FloorReadPieces(argv[2], pieces, pieceSizes);

  char* scratch = NULL;
  size_t scratchCapacity = 0;
  char* page = NULL;
  size_t pageCapacity = 0;
  char outName[4096];
  const size_t prefixLength = strlen(argv[3]);
  if (prefixLength > 2048) return 2;
  memcpy(outName, argv[3], prefixLength);

  size_t at = 0;
  while (at < listSize) {
    const char* lineEnd = memchr(list + at, '\n', listSize - at);
    size_t length = lineEnd ? (size_t)(lineEnd - (list + at)) : listSize - at;
    const char* entry = list + at;
    at += length + (lineEnd ? 1 : 0);
    if (length > 0 && entry[length - 1] == '\r') --length;
    if (length > 1000) return 2;

    for (int t = 4; t < argc; ++t) FloorReadFile(argv[t], &scratch, &scratchCapacity);

    const size_t pageSize = pieceSizes[0] + pieceSizes[1] + pieceSizes[2] + 2 * length;
    if (pageCapacity < pageSize) {
      pageCapacity = pageSize;
      page = realloc(page, pageCapacity);
      if (page == NULL) return 1;
    }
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

    memcpy(outName + prefixLength, entry, length);
    memcpy(outName + prefixLength + length, ".html", 6);
    FloorWriteFile(outName, page, pageSize);
  }
  return 0;
}

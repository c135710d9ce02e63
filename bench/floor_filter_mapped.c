/* The strongest floor for the output filters: the page is mapped with its
   pages populated instead of read into a copy, filtered in one pass from the
   mapping into one block sized once (the page cannot grow; huge pages asked
   for) and written in one call. /l alone copies from one "<" to the next with
   memchr and memcpy. Modes: c2, l, c2l.
   Usage: floor_filter_mapped MODE INPUT OUTPUT */
#include <stdio.h>
#include <string.h>

#include "floor_io.h"
#include "floor_map.h"

static size_t Filter(const char* in, size_t size, char* out, int lower) {
  size_t kept = 0;
  char last = 'x'; /* the byte kept before; not a blank at the start */
  int inTag = 0;
  for (size_t i = 0; i < size; ++i) {
    char c = in[i];
    if (c == '\r' || c == '\n') c = ' ';
    if (c == ' ' && last == ' ') continue;
    last = c;
    if (lower) {
      if (inTag) {
        if (c >= 'A' && c <= 'Z') {
          c = (char)(c + ('a' - 'A'));
        } else if (!(c == '/' || (c >= 'a' && c <= 'z'))) {
          inTag = 0;
        }
      } else if (c == '<') {
        inTag = 1;
      }
    }
    out[kept++] = c;
  }
  return kept;
}

static size_t LowerTags(const char* in, size_t size, char* out) {
  const char* at = in;
  const char* const end = in + size;
  char* to = out;
  while (at < end) {
    const char* open = memchr(at, '<', (size_t)(end - at));
    const char* stop = open ? open + 1 : end;
    memcpy(to, at, (size_t)(stop - at));
    to += stop - at;
    at = stop;
    if (open == NULL) break;
    for (; at < end; ++at) {
      char c = *at;
      if (c >= 'A' && c <= 'Z') {
        c = (char)(c + ('a' - 'A'));
      } else if (!(c == '/' || (c >= 'a' && c <= 'z'))) {
        break;
      }
      *to++ = c;
    }
    if (at < end) *to++ = *at++; /* the byte that ended the run is no "<" */
  }
  return (size_t)(to - out);
}

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: floor_filter_mapped c2|l|c2l INPUT OUTPUT\n");
    return 2;
  }
  const int compress = strstr(argv[1], "c2") != NULL;
  const int lower = strchr(argv[1], 'l') != NULL;
  size_t size = 0;
  const char* page = FloorMapFile(argv[2], &size);
  char* out = FloorAllocate(size + 1);
  const size_t kept = compress ? Filter(page, size, out, lower)
                      : lower  ? LowerTags(page, size, out)
                               : (memcpy(out, page, size), size);
  FloorWriteFile(argv[3], out, kept);
  return 0;
}

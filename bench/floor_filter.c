/* Floor for the output filters: reads a page whole, runs the chosen filters
   in one pass in place and writes the page once. Modes: c2 (line ends become
   blanks, runs of blanks become one), l (tag names lowered), c2l (both, in
   that order, still one pass).
   Usage: floor_filter MODE INPUT OUTPUT */
#include <stdio.h>
#include <string.h>

#include "floor_io.h"

static size_t Filter(char* text, size_t size, int compress, int lower) {
  size_t kept = 0;
  char last = 'x'; /* the byte kept before; not a blank at the start */
  int inTag = 0;
  for (size_t i = 0; i < size; ++i) {
    char c = text[i];
    if (compress) {
      if (c == '\r' || c == '\n') c = ' ';
      if (c == ' ' && last == ' ') continue;
      last = c;
    }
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
    text[kept++] = c;
  }
  return kept;
}

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: floor_filter c2|l|c2l INPUT OUTPUT\n");
    return 2;
  }
  const int compress = strstr(argv[1], "c2") != NULL;
  const int lower = strchr(argv[1], 'l') != NULL;
  char* text = NULL;
  size_t capacity = 0;
  const size_t size = FloorReadFile(argv[2], &text, &capacity);
  const size_t kept = Filter(text, size, compress, lower);
  FloorWriteFile(argv[3], text, kept);
  return 0;
}

/* The floor programs' file access: open, fstat, read, close; open, write, close. */
#include "floor_io.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

/* Reads errno, so call it straight after the failed call, before anything else can change it. */
void FloorFail(const char* what, const char* name) {
  fprintf(stderr, "floor: cannot %s %s: %s\n", what, name, strerror(errno));
  exit(1);
}

size_t FloorReadFile(const char* name, char** buffer, size_t* capacity) {
  const int fd = open(name, O_RDONLY);
  if (fd < 0) FloorFail("open", name);
  struct stat info;
  if (fstat(fd, &info) != 0) FloorFail("stat", name);
  const size_t expected = (size_t)info.st_size;
  /* The spare byte keeps the request above zero for an empty file. A buffer that is already large
     enough is reused. */
  if (*capacity < expected + 1) {
    *capacity = expected + 1;
    *buffer = realloc(*buffer, *capacity);
    if (*buffer == NULL) FloorFail("allocate for", name);
  }
  size_t used = 0;
  for (;;) {
    const ssize_t got = read(fd, *buffer + used, *capacity - used);
    if (got < 0) FloorFail("read", name);
    if (got == 0) break;
    used += (size_t)got;
    /* `used` is above zero here, so a file reported as 0 bytes long is read until read returns 0,
       with the buffer doubled whenever it is full. */
    if (used == expected) break; /* the size is known: no read to see the end */
    if (used == *capacity) {
      *capacity *= 2;
      *buffer = realloc(*buffer, *capacity);
      if (*buffer == NULL) FloorFail("allocate for", name);
    }
  }
  close(fd);
  return used;
}

void FloorWriteFile(const char* name, const char* bytes, size_t size) {
  const int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) FloorFail("create", name);
  /* write may take only part of the bytes; the loop passes on the rest. */
  while (size > 0) {
    const ssize_t put = write(fd, bytes, size);
    if (put <= 0) FloorFail("write", name);
    bytes += put;
    size -= (size_t)put;
  }
  /* Some write errors are reported only at close. */
  if (close(fd) != 0) FloorFail("close", name);
}

void FloorReadPieces(const char* folder, char* pieces[3], size_t sizes[3]) {
  for (int k = 0; k < 3; ++k) {
    char name[4096];
    snprintf(name, sizeof name, "%s/piece%d", folder, k);
    /* A NULL buffer with capacity 0 makes FloorReadFile allocate a separate block for each piece. */
    size_t capacity = 0;
    pieces[k] = NULL;
    sizes[k] = FloorReadFile(name, &pieces[k], &capacity);
  }
}

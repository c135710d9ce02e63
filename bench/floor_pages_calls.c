/* The floor for many pages that makes the system calls the program's own
   behaviour cannot do without, and does nothing else: floor_pages_lean plus,
   for every page, the run of the listed build script (open, fstat to tell a
   regular file from a folder, a pipe or a device, one read of its size, and,
   after the page is written, one read that sees whether the page grew the
   script, then close), an fstat after opening each template for the same
   test, and the page created by its name as given rather than relative to an
   open folder, whose name can come to mean another folder during the run.
   8 calls per page more than the lean floor: 20 in all.
   Usage: floor_pages_calls LIST PIECES-FOLDER OUT-FOLDER SCRIPT TEMPLATE... */
#define _GNU_SOURCE /* syscall */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "floor_io.h"

/* The cheapest fstat: on x86-64 Linux the plain call, not newfstatat. */
static int StatDescriptor(int fd, struct stat* info) {
#if defined(__linux__) && defined(__x86_64__) && !defined(__ILP32__) && defined(SYS_fstat)
  return (int)syscall(SYS_fstat, fd, info);
#else
  return fstat(fd, info);
#endif
}

/* Opens `name` as the program opens an input: not blocking on a pipe, not
   taking a terminal; fails unless it is a regular file. Sets `*size`. */
static int OpenInput(const char* name, size_t* size) {
  const int fd = open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) FloorFail("open", name);
  struct stat info;
  if (StatDescriptor(fd, &info) != 0 || !S_ISREG(info.st_mode)) FloorFail("open", name);
  *size = (size_t)info.st_size;
  return fd;
}

/* Reads the template `name` whole into `*buffer` in one read of its size. */
static void ReadTemplate(const char* name, char** buffer, size_t* capacity) {
  size_t size;
  const int fd = OpenInput(name, &size);
  if (size > *capacity) {
    *capacity = size;
    *buffer = realloc(*buffer, *capacity);
    if (*buffer == NULL) FloorFail("allocate for", name);
  }
  if (read(fd, *buffer, size) != (ssize_t)size) FloorFail("read", name);
  close(fd);
}

int main(int argc, char** argv) {
  if (argc < 5) {
    fprintf(stderr, "usage: floor_pages_calls LIST PIECES OUT-FOLDER SCRIPT TEMPLATE...\n");
    return 2;
  }
  char* list = NULL;
  size_t listCapacity = 0;
  const size_t listSize = FloorReadFile(argv[1], &list, &listCapacity);

  char* pieces[3] = {NULL, NULL, NULL};
  size_t pieceSizes[3];
  FloorReadPieces(argv[2], pieces, pieceSizes);
  const char* script = argv[4];

  size_t scratchCapacity = 1 << 16;
  char* scratch = malloc(scratchCapacity);
  char scriptBytes[4096];
  const size_t most = pieceSizes[0] + pieceSizes[1] + pieceSizes[2] + 2000;
  char* page = malloc(most);
  if (scratch == NULL || page == NULL) return 1;
  char outName[8192];

  size_t at = 0;
  while (at < listSize) {
    const char* lineEnd = memchr(list + at, '\n', listSize - at);
    size_t length = lineEnd ? (size_t)(lineEnd - (list + at)) : listSize - at;
    const char* entry = list + at;
    at += length + (lineEnd ? 1 : 0);
    if (length > 0 && entry[length - 1] == '\r') --length;
    if (length > 1000) return 2;

    size_t scriptSize;
    const int scriptFd = OpenInput(script, &scriptSize);
    if (scriptSize > sizeof scriptBytes) return 2;
    if (read(scriptFd, scriptBytes, scriptSize) != (ssize_t)scriptSize) FloorFail("read", script);

    snprintf(outName, sizeof outName, "%s/%.*s.html", argv[3], (int)length, entry);
    const int fd = open(outName, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) FloorFail("create", outName);

    for (int t = 5; t < argc; ++t) ReadTemplate(argv[t], &scratch, &scratchCapacity);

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

    const size_t size = (size_t)(p - page);
    if (write(fd, page, size) != (ssize_t)size) FloorFail("write", outName);
    if (close(fd) != 0) FloorFail("close", outName);
    if (read(scriptFd, scriptBytes, sizeof scriptBytes) != 0) FloorFail("read", script);
    close(scriptFd);
  }
  return 0;
}

/* The stronger floors' memory: mmap of the input, one anonymous output block. */
#define _GNU_SOURCE
#include "floor_map.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "floor_io.h"

const char* FloorMapFile(const char* name, size_t* size) {
  const int fd = open(name, O_RDONLY);
  if (fd < 0) FloorFail("open", name);
  struct stat info;
  if (fstat(fd, &info) != 0) FloorFail("stat", name);
  *size = (size_t)info.st_size;
  /* mmap refuses a length of zero, so an empty file gets a constant empty string instead. */
  if (*size == 0) {
    close(fd);
    return "";
  }
  void* bytes = mmap(NULL, *size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
  if (bytes == MAP_FAILED) FloorFail("map", name);
  /* The mapping stays valid after its descriptor is closed. */
  close(fd);
  return bytes;
}

char* FloorAllocate(size_t capacity) {
  void* block = mmap(NULL, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) FloorFail("allocate", "the output");
  /* Only a hint: if the kernel declines it, the block still works with ordinary pages, so the
     result is not checked. */
  madvise(block, capacity, MADV_HUGEPAGE);
  return block;
}

char* FloorGrow(char* block, size_t oldCapacity, size_t capacity) {
  /* The block may move, so the caller must go on with the returned pointer and drop the old one. */
  void* grown = mremap(block, oldCapacity, capacity, MREMAP_MAYMOVE);
  if (grown == MAP_FAILED) FloorFail("allocate", "the output");
  madvise(grown, capacity, MADV_HUGEPAGE);
  return grown;
}

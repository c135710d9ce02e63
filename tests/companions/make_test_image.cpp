// make_test_image WIDTH HEIGHT FILE: writes a gradient image of that size in
// the format of FILE's ending (.png, .jpg, .webp); exit 77 when this build
// has no image library.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "site_watch/image_resize.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: make_test_image WIDTH HEIGHT FILE\n");
    return 2;
  }
  if (!prsloom::ImagesBuilt()) return 77;
  const std::string name = argv[3];
  const std::string bytes =
      prsloom::GradientImage(std::atoi(argv[1]), std::atoi(argv[2]), name.substr(name.rfind('.')));
  std::ofstream file(name, std::ios::binary | std::ios::trunc);
  file << bytes;
  return bytes.empty() || !file.flush() ? 1 : 0;
}

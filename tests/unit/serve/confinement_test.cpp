/*
 * Opens the same paths beneath a root folder in two ways, with OpenServed and with
 * OpenBeneathByWalk, and expects both to agree. The tree is built first, with links that stay
 * inside, lead out, loop or are absolute; each path is then checked for whether it opens and, if
 * both ways succeed, for being the same file.
 */
#include "serve/confinement.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "base/confined_tree.h"
#include "test_support.h"

namespace prsloom {
namespace {

// What a request may reach: links that stay beneath the root, never one
// that leads out; and the walk for kernels without openat2 opens what the
// kernel's resolution opens, with the server's way of opening.
TEST_F(RunTest, TheWalkOpensWhatTheKernelOpens) {
  MakeFolder("root");
  MakeFolder("root/out");
  WriteFile("root/out/site.css", "p{color:red}");
  WriteFile("secret.txt", "secret");
  ASSERT_EQ(0, symlink("../secret.txt", "root/out/leak.txt"));
  // From root/up, ".." is the folder above the root, where secret.txt lies.
  ASSERT_EQ(0, symlink("..", "root/up"));
  ASSERT_EQ(0, symlink("site.css", "root/out/inside.css"));
  char* real = realpath("root", nullptr);
  const std::string root = real;
  // realpath allocates its result when given a null buffer, so the caller has to free it.
  free(real);
  const int rootFd = open("root", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_LE(0, rootFd);
  MakeFolder("root/out/deep");
  WriteFile("root/out/deep/f.txt", "deep");
  ASSERT_EQ(0, symlink("deep/../site.css", "root/out/via.css"));
  ASSERT_EQ(0, symlink("../../out", "root/out/deep/back"));
  ASSERT_EQ(0, symlink("loop", "root/loop"));
  // The target is the root itself, yet the path is refused: an absolute link restarts at "/",
  // outside the root, wherever it ends.
  ASSERT_EQ(0, symlink(root.c_str(), "root/absolute"));
  const struct {
    const char* path;
    bool opens;
  } cases[] = {
      {"out/site.css", true},
      {"out/inside.css", true},
      {"out/via.css", true},
      {"out/deep/back/site.css", true},
      {".", true},
      {"out", true},
      {"out/leak.txt", false},
      {"up/secret.txt", false},
      {"loop", false},
      {"absolute/out/site.css", false},
      {"out/none", false},
      {"out/site.css/x", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    int kernel = OpenServed(rootFd, c.path);
    int walk = OpenBeneathByWalk(rootFd, c.path, BeneathHow{O_RDONLY | O_NONBLOCK, 0, true});
    EXPECT_EQ(c.opens, kernel >= 0);
    EXPECT_EQ(c.opens, walk >= 0);
    struct stat a, b;
    if (kernel >= 0 && walk >= 0) {
      ASSERT_EQ(0, fstat(kernel, &a));
      ASSERT_EQ(0, fstat(walk, &b));
      // Equal inode numbers show that both descriptors reached the same file, not just that both
      // opened something.
      EXPECT_EQ(a.st_ino, b.st_ino);
    }
    if (kernel >= 0) close(kernel);
    if (walk >= 0) close(walk);
  }
  close(rootFd);
}

}  // namespace
}  // namespace prsloom

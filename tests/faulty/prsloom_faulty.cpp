// prsloom with one input/output call made to fail, for the sweep of e2e_tests:
//
//   prsloom_faulty N [prsloom arguments]
//
// fails the N-th call of the run (1 = the first) with EIO and otherwise runs
// exactly as prsloom does. With N = 0 no call fails, and the number of calls
// the run made goes to standard error as one last line, "io calls: COUNT".
#include <cerrno>
#include <cstdlib>
#include <string>

#include "run/program.h"
#include "text/console.h"
#include "text/disk.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    prsloom::WriteErr("usage: prsloom_faulty N [prsloom arguments]");
    return 2;
  }
  const unsigned long failAt = std::strtoul(argv[1], nullptr, 10);
  prsloom::FailIoCall(failAt, EIO);
  // argv[1] takes the place of the program's name.
  const int status = prsloom::RunMain(argc - 1, argv + 1);
  if (failAt == 0) prsloom::WriteErr("io calls: " + std::to_string(prsloom::IoCallCount()));
  return status;
}

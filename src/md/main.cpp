/*
 * Readies the standard streams, then runs the program.
 */
#include "md/md_program.h"
#include "text/console.h"

int main(int argc, char** argv) {
  prsloom::PrepareStandardStreams();
  // Leaves out argv[0], the program's name.
  return prsloom::RunMdProgram({argv + 1, argv + argc});
}

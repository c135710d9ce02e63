/*
 * Passes the command line to RunMain and exits with its result.
 */
#include "run/program.h"

int main(int argc, char** argv) { return prsloom::RunMain(argc, argv); }

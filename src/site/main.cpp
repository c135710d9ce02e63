/*
 * Hands the arguments after the program name to RunSiteProgram and exits with its result.
 */
#include "site/site_program.h"

int main(int argc, char** argv) { return prsloom::RunSiteProgram({argv + 1, argv + argc}); }

/*
 * Passes the command line to runProgram and returns its exit status.
 */
#include "shell/program_qt.h"

int main(int argc, char** argv) { return qvlk::runProgram(argc, argv); }

// Run driver: command line, file names, loading of the source, the stages of
// one compilation in order, and the exit status.
#pragma once

// Runs one whole compilation with the given argument vector (argv[0] is the
// program name) and returns its exit status: 0, 1 or 2. Resets every global first.
int runVx(int argc, char** argv);

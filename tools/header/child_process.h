// The programs vx-header runs: found beside it or on PATH, run with their
// output collected, with no shell between.
#pragma once

#include <string>
#include <vector>

struct ChildRun {
  bool started = false;  // false: the program could not be run (why in error)
  int status = 0;        // its exit status; 128 + the signal that ended it
  std::string out;       // what it wrote on standard output
  std::string err;       // and on standard error
  std::string error;
};

// The program name beside the running program, else the first on PATH (a
// relative entry made absolute); empty when there is none.
std::string findProgram(const std::string& name);

// Runs program with args (argv[0] is the program) in directory (empty: this
// one), standard input from /dev/null, and collects both outputs.
ChildRun runProgram(const std::string& program, const std::vector<std::string>& args, const std::string& directory);

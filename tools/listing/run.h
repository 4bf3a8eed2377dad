// The run of vx-listing as a library, which vx-listing and vx-header both
// link: a real C header parsed by libclang for a 32-bit target and written
// out as the listing vx reads, with its line map and its dependency file.
// vx-header runs it in process and keeps the layouts of the same parse for
// the check of the file vx makes of the listing.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "c/layout.h"

// What a run keeps of its parse for the check of vx's file, besides the
// listing. In the abi layout the layouts of the header as it is, as the check
// reads a header in that layout (lines counted in the header, the target),
// without cursors (the parse is released before the run returns), and as
// clang's errors those of the includes the listing stood in for, which the
// check's own parse would report; in the packed one none (the check parses
// the header under #pragma pack(1)). And the files the parse read.
struct ListingParse {
  bool made = false;         // false: the run wrote no listing, and the rest is empty
  bool hasLayouts = false;   // layouts holds the abi layouts
  CLayouts layouts;
  std::vector<std::string> files;  // the files the parse read besides the header, as clang names them
};

// Runs vx-listing on its arguments (those after the program name), its
// messages written to messages as to its standard error (the help and the
// version go to standard output); with kept, what a check needs of its
// parse goes there. Returns vx-listing's exit status: 0; 1 when the listing is not whole
// or a file cannot be written; 2 for a wrong command line, a header that
// cannot be read or a target refused.
int runListingCommand(const std::vector<std::string>& args, std::FILE* messages, ListingParse* kept = nullptr);

// The vx-listing program's run of its arguments, its messages on standard
// error: runListingCommand's, but what the parse holds is left to the
// process's exit, which is to follow at once.
int runListingProgram(const std::vector<std::string>& args);

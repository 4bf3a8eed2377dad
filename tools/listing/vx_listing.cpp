// vx-listing: parses a real C header with libclang for a 32-bit target and
// writes, from its syntax tree, the listing vx reads exactly. The run itself
// is the listing's library (listing/run.h), which vx-header runs in process.
#include <cstdio>
#include <string>
#include <vector>

#include "listing/run.h"

int main(int argc, char** argv) { return runListingCommand(std::vector<std::string>(argv + 1, argv + argc), stderr); }

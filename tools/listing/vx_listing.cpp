// vx-listing: parses a real C header with libclang for a 32-bit target and
// writes, from its syntax tree, the listing vx reads exactly. The run itself
// is the listing's library (listing/run.h), which vx-header runs in process.
#include <malloc.h>

#include <cstdio>
#include <string>
#include <vector>

#include "listing/run.h"

// Sets the C library's allocator for one parse, one walk and one listing, in
// one thread at a time: libclang parses in a thread of its own, which keeps
// to the one arena of the others; the heap grows 64 MB at a time, keeps
// blocks of up to 64 MB (a record's vector, a table) and keeps what is freed
// until the exit. Fewer system calls and pages first touched: about 2 % of
// the run on a header of 4,500 structures.
void tuneAllocator() {
  mallopt(M_ARENA_MAX, 1);
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TOP_PAD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
}

int main(int argc, char** argv) {
  tuneAllocator();
  return runListingProgram(std::vector<std::string>(argv + 1, argv + argc));
}

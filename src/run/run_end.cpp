/*
 * Passes the status through runEndStatus when jumping, or to exit when unarmed.
 */
#include <cstdio>
#include <cstdlib>

#include "globals.h"
#include "run/run.h"

void endRun(int status) {
  std::fflush(stdout);
  if (runEndArmed) {
    runEndStatus = status;
    std::longjmp(runEndJump, 1);
  }
  std::exit(status);
}

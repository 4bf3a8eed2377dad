#include <csignal>

#include "driver/driver.h"
#include "globals.h"

// A file-size limit makes a write fail rather than end the process, so that it is
// reported like any other failed write. The tables and blocks of the run are
// released only once the process is done with them.
int main(int argc, char** argv) {
  std::signal(SIGXFSZ, SIG_IGN);
  int status = runVx(argc, argv);
  resetGlobals();
  return status;
}

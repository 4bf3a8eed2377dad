#include <csignal>

#include "driver/driver.h"

// A file-size limit makes a write fail rather than end the process, so that it is
// reported like any other failed write. runVx closes the files; the tables and
// blocks of the run are left to the end of the process, which discards them
// without their being cleared first.
int main(int argc, char** argv) {
  std::signal(SIGXFSZ, SIG_IGN);
  return runVx(argc, argv);
}

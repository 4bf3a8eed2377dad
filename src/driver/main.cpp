#include "driver/driver.h"
#include "globals.h"

// The tables and blocks of the run are released only once the process is done with them.
int main(int argc, char** argv) {
  int status = runVx(argc, argv);
  resetGlobals();
  return status;
}

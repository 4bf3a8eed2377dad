// The run's exit: the one path by which any stage ends a compilation early.
#pragma once

// Ends the run with the given status: back to runVx() while it drives the
// run, else the process exits. Standard output is flushed either way.
[[noreturn]] void endRun(int status);

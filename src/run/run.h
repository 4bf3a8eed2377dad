// The run's exit: the one path by which any stage ends a compilation early;
// and the messages about one source line.
#pragma once

#include <cstdint>

// Ends the run with the given status: back to runVx() while it drives the
// run, else the process exits. Standard output is flushed either way.
[[noreturn]] void endRun(int status);

// Prints "<what><line>: <text>" and a line feed on standard output, the bytes
// printf("<what>%d: %s\n", line, text) prints, without reading a format: the
// messages about lines vx does not understand come by the thousand.
void printLineMessage(const char* what, int32_t line, const char* text);

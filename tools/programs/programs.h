// The project's programs as the tools find them: beside the running program,
// else on PATH. Used by the check (which runs vx), vx-header (which runs
// vx-listing, vx and sdfdump) and the C reader (which asks where clang is).
#pragma once

#include <signal.h>

#include <cstddef>
#include <string>
#include <vector>

// The directories of PATH, in order, as written (relative ones too, empty ones left out).
std::vector<std::string> pathDirectories();

// The program name beside the running program, else (for an installed helper
// program, see below) in the directory of the installed commands, else the
// first on PATH (a relative entry of PATH taken as the absolute path it names
// from here, since the program may be run in another directory); empty when
// there is none.
std::string findProgram(const std::string& name);

// A helper program of the project: beside the running program (a build tree),
// else in the helpers' directory of the installation the running program
// belongs to (PREFIX/bin/sdfdump finds PREFIX/libexec/vx/NAME); empty when
// there is none.
std::string findHelperProgram(const std::string& name);

// A file name as the programs write it into a line of text (the line map,
// vx-listing's diagnostics): a backslash, a line end, a carriage return, a tab
// and every other control character escaped as in C (\\, \n, \r, \t, \xHH),
// so that the name holds no line end and reads back as it was.
std::string escapedFileName(const std::string& file);

// A file name written by escapedFileName, its escapes undone, into file; false
// for an escape it never writes.
bool unescapeFileName(const std::string& field, std::string& file);

// Ends the program by signal as if it had never been caught: its default
// action restored, then raised again (only calls safe in a signal handler).
void raiseWithDefaultAction(int signal);

// Catches each of the count signals with handler (sa_flags as given, all of
// them blocked while it runs) and keeps in previous what each had; one that
// the program was started ignoring stays ignored.
void catchSignals(const int* signals, std::size_t count, void (*handler)(int), int flags, struct sigaction* previous);

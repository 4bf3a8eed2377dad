// The sdfdump command of the layout check, and the reading of a header with
// clang that it shares with the C checks written with the header's own names.
#pragma once

#include <string>
#include <vector>

#include "c/c_layout.h"

// sdfdump --check [--json] FILE.sdf HEADER [-- OPTIONS]: prints the check of
// every structure record; 0 when all checked ones are equal or differ only by
// the model, 1 when one differs, 2 when a file cannot be read or parsed.
int runCheckCommand(const char* sdfPath, const char* headerPath, const std::vector<std::string>& compilerOptions,
                    bool json);

// Parses the header with clang, as readCLayouts does; on a failure says why on
// standard error. Errors clang found in the header are reported as a warning:
// the records they touch come out not checkable.
bool loadHeaderLayouts(const char* path, const std::vector<std::string>& options, CLayouts& layouts);

// The sdfdump commands that read the header with clang: the layout check, and
// the C checks written with the header's own names.
#pragma once

#include <string>
#include <vector>

// sdfdump --check [--json] FILE.sdf HEADER [-- OPTIONS]: prints the check of
// every structure record; 0 when all checked ones are equal or differ only by
// the model, 1 when one differs, 2 when a file cannot be read or parsed.
int runCheckCommand(const char* sdfPath, const char* headerPath, const std::vector<std::string>& compilerOptions,
                    bool json);

// sdfdump --c FILE.sdf HEADER [-- OPTIONS]: the C checks with the names the
// header gives the structures and members; 1 when a file cannot be read.
int runCChecksCommand(const char* sdfPath, const char* headerPath, const std::vector<std::string>& compilerOptions);

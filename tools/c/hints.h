// Hints on clang's errors in a header: when the errors name types that
// nothing before the header defines, the headers of its directory that do,
// so the user can include the one it needs first.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// Prints "PROGRAM: hint: ..." on standard error when clang's errors on the
// header ("FILE:LINE:COL: error: unknown type name 'X'", ...) look like a
// prerequisite header was not included, or includes were not found (those of
// notFound, and the "'X' file not found" errors): then the hint is -I DIR.
// Nothing otherwise. The hint goes to out (standard error unless given).
void hintAtPrerequisites(const char* program, const std::string& header, const std::vector<std::string>& errors,
                         const std::vector<std::string>& notFound = {}, std::FILE* out = stderr);

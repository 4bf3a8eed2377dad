// The command line of vx-header: the listing's options, vx's, the check's and
// the run's own.
#pragma once

#include <string>
#include <vector>

struct HeaderOptions {
  std::string header;                    // the header to compile; "-" is standard input
  std::string output;                    // -o OUT.sdf
  std::vector<std::string> listingArgs;  // -I, -D, -U and --target as vx-listing takes them, in order
  std::vector<std::string> compilerArgs; // after "--": for the preprocessor and the check's clang
  std::string target;                    // --target T, empty for the listing's default
  bool modelRules = false;               // --model-rules, passed to the listing
  std::vector<std::string> structs;      // --structs NAME...
  bool pointers16 = false;               // --16: vx's /16
  bool pointersLong = false;             // --l: vx's /l
  bool check = false;                    // --check
  bool dependencies = false;             // -MD
  std::string depfile;                   // -MF DEPFILE
  bool werror = false;                   // --werror
  bool quiet = false;                    // -q
  bool help = false;                     // -h, --help
  bool version = false;                  // --version
};

// Reads the arguments after the program name into options. Returns an empty
// text when they make a run, else what is wrong with them.
std::string parseHeaderOptions(const std::vector<std::string>& args, HeaderOptions& options);

// The usage lines, and the help text that follows them for -h.
extern const char kHeaderUsage[];
extern const char kHeaderHelp[];

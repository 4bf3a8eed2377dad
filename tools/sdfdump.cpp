// sdfdump: prints a structure definition file as readable text, or as JSON.
#include <cstdio>
#include <cstring>
#include <string>

#include "sdf_file.h"

static int usage() {
  std::fprintf(stderr, "usage: sdfdump [--json] FILE.sdf\n");
  return 2;
}

int main(int argc, char** argv) {
  bool json = false;
  const char* path = nullptr;
  for (int index = 1; index < argc; ++index) {
    if (std::strcmp(argv[index], "--json") == 0) {
      json = true;
    } else if (path == nullptr) {
      path = argv[index];
    } else {
      return usage();
    }
  }
  if (path == nullptr) return usage();
  SdfFile file;
  std::string error = readSdf(path, file);
  if (!error.empty()) {
    std::fprintf(stderr, "sdfdump: %s: %s\n", path, error.c_str());
    return 1;
  }
  std::string text = json ? formatSdfJson(file) : formatSdfText(file);
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}

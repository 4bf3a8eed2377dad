// libFuzzer harness: compiles each input as a source file, in-process, under
// one of several option sets, and checks that every successful run leaves a
// valid definition file.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "sdf/file.h"

namespace {

// The option sets; the first byte of an input chooses one, the rest is the source.
const std::vector<std::vector<std::string>> kOptionSets = {
    {"/f:in.h"},
    {"/f:in.h", "/l"},
    {"/f:in.h", "/16"},
    {"/f:in.h", "/l", "/16"},
    {"/s:_POINT", "/s:_FOO;description", "/f:in.h"},
    {"/s:_FOO", "/s:_FOO", "/16", "/f:in.h"},
    {"/f:in.h.lst", "/s:{"},
};

void workInScratchDirectory() {
  char pattern[] = "/tmp/vxfuzzXXXXXX";
  if (mkdtemp(pattern) == nullptr || chdir(pattern) != 0) std::abort();
  // vx reports on standard output; the harness does not need to see it.
  if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
}

std::string definitionNameOf(const std::string& fileOption) {
  std::string value = fileOption.substr(3);
  return value.substr(0, value.find('.')) + ".sdf";
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  workInScratchDirectory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::vector<std::string>& options = kOptionSets[data[0] % kOptionSets.size()];
  std::string fileOption;
  for (const std::string& option : options) {
    if (option.rfind("/f:", 0) == 0) fileOption = option;
  }
  FILE* source = std::fopen(fileOption.substr(3).c_str(), "wb");
  if (source == nullptr) std::abort();
  std::fwrite(data + 1, 1, size - 1, source);
  std::fclose(source);

  std::vector<std::string> arguments = {"vx"};
  arguments.insert(arguments.end(), options.begin(), options.end());
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  int status = runVx(static_cast<int>(arguments.size()), argv.data());
  std::fflush(stdout);

  if (status == 0) {
    SdfFile file;
    std::string error = readSdf(definitionNameOf(fileOption).c_str(), file);
    if (!error.empty()) {
      std::fprintf(stderr, "invalid definition file after a successful run: %s\n", error.c_str());
      std::abort();
    }
  }
  return 0;
}

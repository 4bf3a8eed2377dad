// The run driver: banner, options, the two file names, loading of the source
// and the four stages of a compilation.
#include <sys/mman.h>

#include <cctype>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "driver/driver.h"
#include "globals.h"
#include "output/output.h"
#include "run/run.h"
#include "scanner/scanner.h"
#include "tables/tables.h"

namespace {

constexpr std::size_t kFileNameBytes = 260;  // 259 characters and the NUL

struct RunNames {
  const char* fileValue = nullptr;  // value of the last /f: option, nullptr when none was given
  char sourceName[kFileNameBytes] = {};
  char definitionName[kFileNameBytes] = {};
};

void printBanner() {
  std::printf("VX -- Tesmark Utility 0.1\n");
  std::printf("Compiles C structure declarations into a structure definition file.\n");
}

// The first usage block (no arguments) or the second one (an invalid parameter).
void printUsage(int afterInvalidParameter) {
  std::printf(afterInvalidParameter ? "Usage: vx /f: /s: /p /16\n" : "Usage: vx /f: /s: /p\n");
  std::printf("          /f: = File Name\n");
  std::printf("          /s: = Structure Name;Structure Description\n");
}

// The value of an /f or /s argument: the text from its fourth character on,
// empty when the argument is shorter than three characters.
const char* optionValue(const char* argument) {
  return std::strlen(argument) >= 3 ? argument + 3 : "";
}

// Adds the name of a /s: value (the text before its first ';') to the SelectionList.
void addSelection(const char* value) {
  if (structCount >= kTableSlots) {
    std::printf("Too many structure names\n");
    endRun(1);
  }
  std::string_view name(value);
  name = name.substr(0, name.find(';'));
  setStructName(StructTable[structCount], name);
  raiseStructCount();
}

// Reads one argument into the option flags, the file value or the SelectionList.
void parseOption(const char* argument, RunNames& names) {
  if (argument[0] != '/' && argument[0] != '-') {
    std::printf("Invalid parameter: %s\n", argument);
    printUsage(1);
    endRun(1);
  }
  switch (std::tolower(static_cast<unsigned char>(argument[1]))) {
    case '1':
      if (argument[2] != '6') {
        std::printf("Invalid parameter %s\n", argument);
        endRun(1);
      }
      option16 = 1;
      break;
    case 'f':
      names.fileValue = optionValue(argument);
      break;
    case 'l':
      if (argument[0] == '-') {
        std::printf("Invalid parameter %s\n", argument);
        endRun(1);
      }
      optionLong = 1;
      break;
    case 's':
      addSelection(optionValue(argument));
      break;
    default:
      break;  // any other option is ignored without a message
  }
}

// Joins stem and extension into a file name buffer; 0 when it does not fit.
int composeName(char (&destination)[kFileNameBytes], std::string_view stem, std::string_view extension) {
  if (stem.size() + extension.size() > kFileNameBytes - 1) return 0;
  std::memcpy(destination, stem.data(), stem.size());
  std::memcpy(destination + stem.size(), extension.data(), extension.size());
  destination[stem.size() + extension.size()] = '\0';
  return 1;
}

// Derives the source and definition names from the /f: value: a value with a
// '.' is read as it is and written under the text before its first '.'.
void deriveFileNames(RunNames& names) {
  std::string_view value(names.fileValue);
  std::size_t dot = value.find('.');
  int fits = dot != std::string_view::npos
                 ? composeName(names.sourceName, value, "") &&
                       composeName(names.definitionName, value.substr(0, dot), ".sdf")
                 : composeName(names.sourceName, value, ".lst") &&
                       composeName(names.definitionName, value, ".sdf");
  if (!fits) {
    std::printf("\nFile name too long: %s\n", names.fileValue);
    endRun(2);
  }
}

void openFiles(const RunNames& names) {
  sourceFile = std::fopen(names.sourceName, "r");
  if (sourceFile == nullptr) {
    std::printf("\nUnable to open  file %s\n", names.sourceName);
    endRun(2);
  }
  outputFile = std::fopen(names.definitionName, "wb");
  if (outputFile == nullptr) {
    std::printf("\nUnable to open  file %s\n", names.definitionName);
    endRun(2);
  }
}

// Turns every CR LF pair of the first length bytes into LF, as a text-mode
// read does; returns the new length.
std::size_t foldLineEnds(char* text, std::size_t length) {
  char* end = text + length;
  char* kept = static_cast<char*>(std::memchr(text, '\r', length));
  if (kept == nullptr) return length;
  // From the first CR on, every stretch up to the next CR moves down over the dropped ones.
  char* next = kept;
  while (next != nullptr) {
    char* stretch = next;
    if (next + 1 < end && next[1] == '\n') ++stretch;  // this CR goes
    char* following = static_cast<char*>(std::memchr(next + 1, '\r', static_cast<std::size_t>(end - next - 1)));
    char* stretchEnd = following != nullptr ? following : end;
    std::memmove(kept, stretch, static_cast<std::size_t>(stretchEnd - stretch));
    kept += stretchEnd - stretch;
    next = following;
  }
  return static_cast<std::size_t>(kept - text);
}

// A source buffer of at least bytes bytes, or nullptr. Beyond a sixteenth of
// a huge page it is taken in whole huge pages with a huge-page hint: a huge
// page comes in with one fault, costing about what 25 small pages cost.
char* allocateSourceBuffer(std::size_t bytes) {
  if (bytes < kHugePageBytes / 16) return static_cast<char*>(std::malloc(bytes));
  if (bytes > static_cast<std::size_t>(-1) - kHugePageBytes) return nullptr;
  std::size_t whole = (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
  void* block = std::aligned_alloc(kHugePageBytes, whole);
  if (block != nullptr) madvise(block, whole, MADV_HUGEPAGE);
  return static_cast<char*>(block);
}

// Loads the whole source into the SourceBuffer, NUL-terminated, and closes the source.
void loadSource(const RunNames& names) {
  if (std::fseek(sourceFile, 0, SEEK_END) != 0) {
    std::printf("Seek Failure end of source file\n");
    endRun(1);
  }
  long size = std::ftell(sourceFile);
  if (size < 0) {
    std::printf("private file %s size error\n", names.sourceName);
    endRun(1);
  }
  auto bytes = static_cast<std::size_t>(size);
  SourceBuffer = bytes < static_cast<std::size_t>(-1) ? allocateSourceBuffer(bytes + 1) : nullptr;
  if (SourceBuffer == nullptr) {
    std::printf("Memory allocation error\n");
    endRun(1);
  }
  if (std::fseek(sourceFile, 0, SEEK_SET) != 0) {
    std::printf("Seek Failure start of source file\n");
    endRun(1);
  }
  std::size_t count = std::fread(SourceBuffer, 1, bytes, sourceFile);
  count = foldLineEnds(SourceBuffer, count);
  SourceBuffer[count] = '\0';
  sourceCursor = SourceBuffer;
  sourceEnd = SourceBuffer + std::strlen(SourceBuffer);
  std::fclose(sourceFile);
  sourceFile = nullptr;
}

int runCompilation(int argc, char** argv) {
  printBanner();
  if (argc < 2) {
    printUsage(0);
    return 0;
  }
  RunNames names;
  for (int index = 1; index < argc; ++index) parseOption(argv[index], names);
  selectionCount = structCount;
  if (names.fileValue == nullptr) {
    std::printf("\nNo file name specified.\n");
    return 2;
  }
  deriveFileNames(names);
  openFiles(names);
  loadSource(names);
  beginDefinitionFile();
  registerBuiltinTypes();
  scanDeclarations();
  finishDefinitionFile();
  return runFailed ? 1 : 0;
}

// Closes the files that a run ended early left open.
void closeOpenFiles() {
  if (sourceFile != nullptr) std::fclose(sourceFile);
  if (outputFile != nullptr) std::fclose(outputFile);
  sourceFile = nullptr;
  outputFile = nullptr;
}

}  // namespace

int runVx(int argc, char** argv) {
  resetGlobals();
  if (setjmp(runEndJump) != 0) {
    runEndArmed = 0;
    // What the stages had written before the end is kept in the file.
    flushDefinitionFile();
    closeOpenFiles();
    std::fflush(stdout);
    return runEndStatus;
  }
  runEndArmed = 1;
  int status = runCompilation(argc, argv);
  runEndArmed = 0;
  closeOpenFiles();
  std::fflush(stdout);
  return status;
}

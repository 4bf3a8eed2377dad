// The steps of vx-listing's run: the parse, the walk of its declarations,
// the listing with its line map, the messages of clang and of the listing,
// the dependency file; and what the run keeps of the parse for a check.
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "c/hints.h"
#include "listing/emit.h"
#include "listing/parts.h"
#include "programs/make_rules.h"
#include "programs/programs.h"

// What a run of the program leaves to the process's exit (see RunMemory),
// reachable from here so that a leak check counts it as still in use (a
// variable of the program's, which the compiler keeps every store to).
struct ListingLeftToExit {
  CUnit* parsed = nullptr;
  CLayouts* layouts = nullptr;
};
extern ListingLeftToExit listingLeftToExit;
ListingLeftToExit listingLeftToExit;

namespace {

// How many of clang's errors the listing shows.
constexpr std::size_t kErrorsShown = 20;

// Shows clang's errors on the header (the first ones and a count of the
// rest), says what the listing then holds, and hints at a missing prerequisite.
void reportErrors(const ListingOptions& options, const ListingConsole& console, const std::vector<std::string>& errors,
                  const std::vector<std::string>& notFound) {
  for (std::size_t at = 0; at < errors.size() && at < kErrorsShown; ++at) printListingDiagnostic(console, errors[at], true);
  if (errors.size() > kErrorsShown)
    std::fprintf(console.out, "%s: ... and %zu more error%s\n", kListingProgram, errors.size() - kErrorsShown,
                 errors.size() - kErrorsShown == 1 ? "" : "s");
  std::fprintf(console.out,
               "%s: %s: clang reports %zu error%s: the listing holds only the declarations they do not touch\n",
               kListingProgram, escapedFileName(options.header).c_str(), errors.size(), errors.size() == 1 ? "" : "s");
  if (options.header != "-") hintAtPrerequisites(kListingProgram, options.header, errors, notFound, console.out);
}

// When includes were not found in a header of mingw-w64 parsed for another
// target, the hint of its target: its includes are found there.
void hintAtTarget(const ListingOptions& options, const ListingConsole& console, const std::vector<std::string>& notFound) {
  bool mingw = options.header.find("mingw") != std::string::npos;
  if (notFound.empty() || !mingw || options.target.find("mingw") != std::string::npos) return;
  std::fprintf(console.out, "%s: hint: %s is a header of mingw-w64: parse it for its target (--target i686-w64-mingw32)\n",
               kListingProgram, options.header.c_str());
}

// Where the listing goes as it is made: the listing file (or standard
// output) and with -o its line map, "LINE<TAB>FILE" per listing line of the
// header, or "0<TAB>", each file name escaped as in C (see escapedFileName) so
// that each map line is one LINE<TAB>FILE.
class ListingFiles {
 public:
  explicit ListingFiles(std::FILE* messages) : messages_(messages) {}
  ~ListingFiles() {
    if (listing_ != nullptr && listing_ != stdout) std::fclose(listing_);
    if (map_ != nullptr) std::fclose(map_);
  }

  // Opens the files; false with a message when one cannot be.
  bool open(const std::string& output) {
    output_ = output;
    if (output.empty()) {
      listing_ = stdout;
      return true;
    }
    listing_ = std::fopen(output.c_str(), "wb");
    if (listing_ == nullptr) return failed(output);
    map_ = std::fopen((output + ".map").c_str(), "wb");
    return map_ != nullptr || failed(output + ".map");
  }

  // Writes a stretch of the listing, and its lines' places to the map.
  void put(const ListingText& stretch) {
    std::fwrite(stretch.text.data(), 1, stretch.text.size(), listing_);
    if (map_ == nullptr) return;
    for (std::size_t file = mapFiles_.size(); file < stretch.files.size(); ++file)
      mapFiles_.push_back(escapedFileName(stretch.files[file]));
    mapText_.clear();
    for (const ListingPlace& place : stretch.places) {
      char digits[16];
      mapText_.append(digits, std::to_chars(digits, digits + sizeof digits, place.line).ptr);
      mapText_ += '\t';
      mapText_ += mapFiles_[place.file];
      mapText_ += '\n';
    }
    std::fwrite(mapText_.data(), 1, mapText_.size(), map_);
  }

  // Closes the files; false with a message when a write failed.
  bool close() {
    bool ok = finish(listing_, output_.empty() ? "" : output_);
    ok = finish(map_, output_ + ".map") && ok;
    return ok;
  }

 private:
  bool failed(const std::string& path) {
    if (path.empty())
      std::fprintf(messages_, "%s: error: cannot write the listing to standard output: %s\n", kListingProgram, std::strerror(errno));
    else
      std::fprintf(messages_, "%s: error: cannot write %s: %s\n", kListingProgram, path.c_str(), std::strerror(errno));
    return false;
  }

  bool finish(std::FILE*& file, const std::string& path) {
    if (file == nullptr) return true;
    bool ok = std::fflush(file) == 0 && !std::ferror(file);
    int error = errno;
    if (file != stdout && std::fclose(file) != 0 && ok) {
      ok = false;
      error = errno;
    }
    file = nullptr;
    errno = error;
    return ok || failed(path);
  }

  std::FILE* messages_;
  std::string output_;
  std::FILE* listing_ = nullptr;
  std::FILE* map_ = nullptr;
  std::vector<std::string> mapFiles_;  // the listing's file names as the map writes them
  std::string mapText_;                // the map lines of a stretch
};

struct InclusionVisit {
  std::vector<std::string>* files;
  std::set<std::string>* seen;
  const std::string* standIns;
};

void visitInclusion(CXFile file, CXSourceLocation*, unsigned, CXClientData data) {
  auto* visit = static_cast<InclusionVisit*>(data);
  std::string name = take(clang_getFileName(file));
  if (name.empty() || name == kListingStandardInput || name == kListingPrelude || name.rfind(*visit->standIns + "/", 0) == 0) return;
  if (visit->seen->insert(name).second) visit->files->push_back(name);
}

// The files the parse read, the header first, each once: neither the prelude nor the stand-ins.
std::vector<std::string> filesRead(const CUnit& parsed, const std::string& standIns) {
  std::vector<std::string> files;
  std::set<std::string> seen;
  InclusionVisit visit{&files, &seen, &standIns};
  clang_getInclusions(parsed.unit, visitInclusion, &visit);
  return files;
}

// The make rule of every file the parse read into text; empty on success,
// else why make could not read it.
std::string dependencyText(const CUnit& parsed, const std::string& target, const std::string& standIns, std::string& text) {
  std::vector<std::string> files = filesRead(parsed, standIns);
  files.insert(files.begin(), target);
  for (const std::string& file : files)
    if (std::string why = makeCannotRead(file); !why.empty()) return "make cannot read the path " + file + " in a rule: " + why;
  text = makeSpelling(target, true) + ":";
  for (std::size_t at = 1; at < files.size(); ++at) text += " " + makeSpelling(files[at], false);
  text += "\n";
  return {};
}

// Writes text to a file; false with a message when it fails.
bool writeFile(const std::string& path, const std::string& text, std::FILE* messages) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  bool ok = file != nullptr && std::fwrite(text.data(), 1, text.size(), file) == text.size();
  int error = errno;
  if (file != nullptr && std::fclose(file) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) std::fprintf(messages, "%s: error: cannot write %s: %s\n", kListingProgram, path.c_str(), std::strerror(error));
  return ok;
}

// After a parse that failed: the hints of a missing prerequisite and of the
// target; the run's exit status.
int refuseParse(const ListingOptions& options, const ListingConsole& console, const HeaderParse& parse) {
  if (options.header != "-") hintAtPrerequisites(kListingProgram, options.header, {}, parse.notFound(), console.out);
  hintAtTarget(options, console, parse.notFound());
  return parse.failureStatus();
}

// Refuses a target whose pointers are not 4 bytes; status 2.
int refuseTarget(const ListingConsole& console, const CLayouts& layouts) {
  std::fprintf(console.out, "%s: error: the target %s has pointers of %d bytes: vx lays out 32-bit targets only "
               "(pointers of 4 bytes, e.g. i686-linux-gnu or i686-w64-mingw32)\n", kListingProgram, layouts.target.c_str(),
               layouts.pointerBytes);
  return 2;
}

// Writes the listing (with -o, and its line map) and says what clang and the
// listing found; false when a file cannot be written.
bool writeListing(const ListingOptions& options, const ListingConsole& console, const HeaderParse& parse,
                  const CLayouts& layouts, Listing& listing) {
  ListingFiles files(console.out);
  if (!files.open(options.output)) return false;
  bool allRecords = options.allRecords || (options.header != "-" && layouts.headerIsSystem);
  listing = emitListing(layouts, ListingRules{options.modelRules, options.layout, allRecords},
                        [&](const ListingText& stretch) { files.put(stretch); });
  if (!parse.errors().empty()) reportErrors(options, console, parse.errors(), parse.notFound());
  if (!parse.errors().empty()) hintAtTarget(options, console, parse.notFound());
  for (const std::string& warning : listing.warnings)
    printListingDiagnostic(console, std::string(kListingProgram) + ": warning: " + warning);
  return files.close();
}

// Writes the make rule of the files the parse read to -MF's file; false with a message when it cannot.
bool writeDependencies(const ListingOptions& options, const HeaderParse& parse, const CUnit& parsed, std::FILE* messages) {
  std::string target = options.depTarget.empty() ? options.output : options.depTarget, rule;
  if (std::string error = dependencyText(parsed, target, parse.standIns(), rule); !error.empty()) {
    std::fprintf(messages, "%s: error: cannot write the dependency file %s: %s\n", kListingProgram, options.depFile.c_str(),
                 error.c_str());
    return false;
  }
  return writeFile(options.depFile, rule, messages);
}

// Keeps what a check needs of the parse: the files it read but the header,
// and in the abi layout the layouts, without cursors (the unit goes when the
// run returns) and with the errors of the includes stood in for first, as a
// parse without stand-ins reports them.
void keepParse(const ListingOptions& options, const HeaderParse& parse, const CUnit& parsed, CLayouts& layouts,
               ListingParse& kept) {
  kept.made = true;
  kept.files = filesRead(parsed, parse.standIns());
  if (!kept.files.empty() && kept.files.front() == parse.mainPath()) kept.files.erase(kept.files.begin());
  if (options.layout != LayoutMode::abi) return;
  const std::vector<std::string>& notFound = parse.notFoundErrors();
  layouts.errors.insert(layouts.errors.begin(), notFound.begin(), notFound.end());
  detachCursors(layouts);
  kept.layouts = std::move(layouts);
  kept.hasLayouts = true;
}

// The parse and the layouts of a run. A run of the program, which exits
// right after it, leaves them to the exit: freeing them block by block (the
// syntax tree, a vector and a name per field) is some milliseconds of a large
// header's run that the system's taking back the whole memory at once is not.
struct RunMemory {
  explicit RunMemory(bool leave) : leaveToExit(leave) {}
  RunMemory(const RunMemory&) = delete;
  RunMemory& operator=(const RunMemory&) = delete;
  ~RunMemory() {
    if (!leaveToExit) return;
    listingLeftToExit.parsed = parsed.release();
    listingLeftToExit.layouts = layouts.release();
  }
  bool leaveToExit;
  std::unique_ptr<CUnit> parsed = std::make_unique<CUnit>();
  std::unique_ptr<CLayouts> layouts = std::make_unique<CLayouts>();
};

// The steps of a run; step names the one it is in, for a message when memory runs out.
int runListing(const ListingOptions& options, std::FILE* messages, ListingParse* kept, bool leaveToExit,
               const char*& step) {
  ListingConsole console{messages, colourWanted(options.colour, fileno(messages)), options.snippets};
  step = "parsing the header";
  HeaderParse parse(options, console);
  RunMemory memory(leaveToExit && kept == nullptr);
  CUnit& parsed = *memory.parsed;
  if (!parse.run(parsed)) return refuseParse(options, console, parse);
  CLayouts& layouts = *memory.layouts;
  readCTarget(parsed, layouts);
  if (layouts.pointerBytes != 4) return refuseTarget(console, layouts);
  step = "reading its declarations";
  layouts.mode = LayoutMode::abi;  // the target's layout: no record is refused for its alignment
  walkCUnit(parsed, parse.mainPath(), layouts);
  step = "writing the listing";
  Listing listing;
  if (!writeListing(options, console, parse, layouts, listing)) return 1;
  step = "writing the dependency file";
  if (!options.depFile.empty() && !writeDependencies(options, parse, parsed, messages)) return 1;
  if (kept != nullptr) keepParse(options, parse, parsed, layouts, *kept);
  return parse.errors().empty() && !listing.incomplete ? 0 : 1;
}

}  // namespace

namespace {

// A run of the listing, as runListingCommand gives it; with leaveToExit
// (for a process that exits right after) the parse is left to the exit.
int runListingWhole(const std::vector<std::string>& args, std::FILE* messages, ListingParse* kept, bool leaveToExit) {
  const char* step = "reading the arguments";
  try {
    ListingOptions options;
    int status = parseListingArguments(args, options, messages);
    if (status >= 0) return status;
    return runListing(options, messages, kept, leaveToExit, step);
  } catch (const std::bad_alloc&) {
    std::fprintf(messages, "%s: error: out of memory while %s\n", kListingProgram, step);
    return 1;
  }
}

}  // namespace

int runListingCommand(const std::vector<std::string>& args, std::FILE* messages, ListingParse* kept) {
  return runListingWhole(args, messages, kept, false);
}

int runListingProgram(const std::vector<std::string>& args) { return runListingWhole(args, stderr, nullptr, true); }

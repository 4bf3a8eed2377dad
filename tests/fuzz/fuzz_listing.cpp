// libFuzzer harness of the listing step: an input is the text of a header,
// parsed by the C reader with the prelude of vx's built-in names (as
// vx-listing parses it) and written out as a listing. Every header clang
// accepts must give a listing whose lines vx reads whole: a member line within
// vx's body buffer, any other line within its top-level buffer.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "c/c_layout.h"
#include "listing/listing_emit.h"

namespace {

constexpr const char* kPrelude = "/fuzz/prelude.h";
constexpr const char* kHeader = "/fuzz/header.h";
// The characters vx reads of a member line, and of a top-level line.
constexpr std::size_t kBodyLine = 298;
constexpr std::size_t kTopLine = 1022;

// True when clang reports no error for the unit.
bool acceptedByClang(const CLayouts& layouts) { return layouts.errors.empty(); }

void checkLines(const Listing& listing) {
  for (const ListingLine& line : listing.lines) {
    bool member = line.text.rfind("    ", 0) == 0 || line.text.rfind("}", 0) == 0;
    if (line.text.size() > (member ? kBodyLine : kTopLine)) {
      std::fprintf(stderr, "a listing line vx cannot read whole: %s\n", line.text.c_str());
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  CUnit parsed;
  std::vector<CUnsaved> files{{kPrelude, vxPrelude()}, {kHeader, text}};
  if (!parseCUnit(kHeader, files, {"-x", "c", "-w", "-ffreestanding", "-target", "i686-linux-gnu", "-include", kPrelude},
                  parsed)
           .empty())
    return 0;
  CLayouts layouts;
  walkCUnit(parsed, {}, layouts);
  if (!acceptedByClang(layouts)) return 0;
  for (const ListingRules& rules : {ListingRules{false, LayoutMode::abi}, ListingRules{false, LayoutMode::packed},
                                     ListingRules{true, LayoutMode::packed}})
    checkLines(emitListing(layouts, rules));
  return 0;
}

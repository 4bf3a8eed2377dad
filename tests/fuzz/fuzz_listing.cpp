// libFuzzer harness of the listing step: an input is the text of a header,
// parsed by the C reader with the prelude of vx's built-in names (as
// vx-listing parses it) and written out as a listing. An input that begins
// with "#gen" has a construct made in front of its text from its next bytes:
// a chain of typedefs of some base type, anonymous records nested deep, or a
// dimension of many digits. Every header clang accepts must give a listing
// whose lines vx reads whole (a member line within vx's body buffer, any
// other line within its top-level buffer), no negative dimension, and no
// body nested deeper than vx reads.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "c/layout.h"
#include "listing/emit.h"

namespace {

constexpr const char* kPrelude = "/fuzz/prelude.h";
constexpr const char* kHeader = "/fuzz/header.h";
// The characters vx reads of a member line, and of a top-level line.
constexpr std::size_t kBodyLine = 298;
constexpr std::size_t kTopLine = 1022;

// True when clang reports no error for the unit.
bool acceptedByClang(const CLayouts& layouts) { return layouts.errors.empty(); }

// The deepest body vx reads, the record's own one of them.
constexpr int kDeepestBody = 64;

// A construct made from the bytes after "#gen": its kind, a count and a base type.
std::string generated(const std::string& input, std::string& rest) {
  if (input.rfind("#gen", 0) != 0 || input.size() < 7) {
    rest = input;
    return {};
  }
  unsigned kind = static_cast<unsigned char>(input[4]) % 4;
  unsigned count = (static_cast<unsigned char>(input[5]) << 8 | static_cast<unsigned char>(input[6])) % 12000;
  rest = input.substr(7);
  static const char* const kBases[] = {"int", "long double", "char *", "struct R { int r; }", "int[2]", "float"};
  std::string base = kBases[count % 6];
  std::string text;
  if (kind == 0 || kind == 1) {  // typedef T0 T1; ... and a record using the last, by value or by pointer
    std::string dims = base == "int[2]" ? "[2]" : "";
    text = "typedef " + (dims.empty() ? base : std::string("int")) + " T0" + dims + ";\n";
    for (unsigned level = 1; level <= count; ++level)
      text += "typedef T" + std::to_string(level - 1) + " T" + std::to_string(level) + (kind == 1 ? dims : "") + ";\n";
    text += "struct S { T" + std::to_string(count) + (kind == 1 ? " *p" : " x") + "; int after; };\n";
  } else if (kind == 2) {  // anonymous records nested count % 200 deep
    unsigned depth = count % 200;
    text = "struct N { char first; ";
    for (unsigned level = 0; level < depth; ++level) text += level % 2 ? "union { " : "struct { ";
    text += "int x; ";
    for (unsigned level = 0; level < depth; ++level) text += level % 3 ? "} a; " : "}; ";
    text += "int last; };\n";
  } else {  // a dimension of many digits, and dimensions of its product
    std::string digits = std::to_string(count) + std::to_string(count * 7919u) + "u";
    text = "struct H { char a[" + digits + "]; short b[" + std::to_string(count) + "][" + digits + "]; int c; };\n";
  }
  return text;
}

void checkLines(const Listing& listing) {
  int depth = 0;
  for (const ListingLine& line : listing.lines) {
    for (char c : line.text) depth += c == '{' ? 1 : c == '}' ? -1 : 0;
    if (depth > kDeepestBody || line.text.find("[-") != std::string::npos) {
      std::fprintf(stderr, "a listing line vx cannot read right: %s\n", line.text.c_str());
      std::abort();
    }
    bool member = line.text.rfind("    ", 0) == 0 || line.text.rfind("}", 0) == 0;
    if (line.text.size() > (member ? kBodyLine : kTopLine)) {
      std::fprintf(stderr, "a listing line vx cannot read whole: %s\n", line.text.c_str());
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size), rest;
  std::string text = generated(input, rest);
  text += rest;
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

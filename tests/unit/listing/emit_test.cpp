// The listing written from a parsed header: chains of typedefs of any length
// walked without recursion, dimensions beyond vx's sizes left out, nesting
// past vx's deepest body lifted to the top level.
#include "listing/emit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr const char* kPrelude = "/unit/prelude.h";
constexpr const char* kHeader = "/unit/header.h";

// The listing of a header parsed as vx-listing parses it (without --model-rules unless asked).
Listing listingOf(const std::string& header, bool modelRules = false) {
  CUnit parsed;
  std::vector<CUnsaved> files{{kPrelude, vxPrelude()}, {kHeader, header}};
  EXPECT_EQ(parseCUnit(kHeader, files, {"-x", "c", "-w", "-target", "i686-linux-gnu", "-include", kPrelude}, parsed), "");
  CLayouts layouts;
  walkCUnit(parsed, {}, layouts);
  EXPECT_TRUE(layouts.errors.empty()) << layouts.errors.front();
  return emitListing(layouts, ListingRules{modelRules});
}

bool hasLine(const Listing& listing, const std::string& text) {
  for (const ListingLine& line : listing.lines)
    if (line.text == text) return true;
  return false;
}

// typedef FIRST NAME0; typedef NAME0 NAME1[SUFFIX]; ... up to NAME<levels>.
std::string typedefChain(const std::string& first, const std::string& name, int levels, const std::string& suffix = "") {
  std::string text = "typedef " + first + " " + name + "0" + suffix + ";\n";
  for (int level = 1; level <= levels; ++level)
    text += "typedef " + name + std::to_string(level - 1) + " " + name + std::to_string(level) + suffix + ";\n";
  return text;
}

struct ChainCase {
  const char* what;
  std::string header;
  const char* member;  // the member line the listing must hold
};

// Chains far deeper than a stack of recursive calls holds (about 8,000 levels overflowed it).
TEST(ListingChains, TypedefChainsOfAnyLengthAreWalkedWithoutRecursion) {
  const int levels = 10000;
  const ChainCase cases[] = {
      {"a chain of names the listing writes", typedefChain("int", "T", levels) + "struct S { T10000 x; };\n", "    T10000 x;"},
      {"a chain of names of a type vx has no word for",
       typedefChain("long double", "L", levels) + "struct S { L10000 x; };\n", "    char x[12];"},
      {"a pointer through that chain", typedefChain("long double", "L", levels) + "struct S { L10000 *p; };\n",
       "    void *p;"},
      {"a chain of array typedefs", typedefChain("int", "A", levels, "[1]") + "struct S { A10000 a; };\n",
       "    int a[1];"},
      {"a pointer chain", typedefChain("char *", "P", levels) + "struct S { P10000 p; };\n", "    P10000 p;"},
  };
  for (const ChainCase& entry : cases) {
    Listing listing = listingOf(entry.header);
    EXPECT_TRUE(hasLine(listing, entry.member)) << entry.what;
    EXPECT_FALSE(listing.incomplete) << entry.what;
    if (&entry == &cases[0]) {
      EXPECT_TRUE(hasLine(listing, "typedef T9999 T10000;"));
    }
  }
}

struct SizeCase {
  const char* header;
  const char* warning;  // the text a warning ends with; empty: none, and the listing is whole
};

TEST(ListingSizes, WhatVxCannotHoldIsLeftOutAndFailsTheRun) {
  const SizeCase cases[] = {
      {"struct S { char a[4294967295u]; int b; };", "the structure S is left out: it is larger than vx holds (2147483647 bytes)"},
      {"struct S { char a[2147483648u]; };", "the structure S is left out: it is larger than vx holds (2147483647 bytes)"},
      {"typedef char BIG[4294967295u]; struct S { BIG big; };",
       "the structure S is left out: it is larger than vx holds (2147483647 bytes)"},
      {"struct S { char a[2147483647]; };", ""},
  };
  for (const SizeCase& entry : cases) {
    Listing listing = listingOf(entry.header);
    std::string warnings;
    for (const std::string& warning : listing.warnings) warnings += warning + "\n";
    bool found = warnings.find(entry.warning) != std::string::npos;
    EXPECT_TRUE(*entry.warning == '\0' ? warnings.empty() : found) << entry.header << "\n" << warnings;
    EXPECT_EQ(listing.incomplete, *entry.warning != '\0') << entry.header;
    for (const ListingLine& line : listing.lines) EXPECT_EQ(line.text.find("[-"), std::string::npos) << line.text;
  }
}

TEST(ListingNesting, BodiesPastVxsDeepestGoToTheTopLevel) {
  std::string header = "struct DEEP { ";
  for (int level = 0; level < 70; ++level) header += "struct { ";
  header += "int x; ";
  for (int level = 0; level < 70; ++level) header += "} a; ";
  Listing listing = listingOf(header + "};\n");
  EXPECT_FALSE(listing.incomplete);
  int depth = 0, deepest = 0;
  for (const ListingLine& line : listing.lines) {
    if (line.text.find('{') != std::string::npos) deepest = std::max(deepest, ++depth);
    if (line.text.find('}') != std::string::npos) --depth;
  }
  EXPECT_LE(deepest, 64);  // vx reads bodies 64 deep, the record's own one of them
  EXPECT_TRUE(hasLine(listing, "struct __vx_record64 {"));
}

TEST(ListingModelRules, AnArrayTypedefOfARecordNamesOneElement) {
  Listing listing = listingOf("typedef struct { int a; } ARR3[3];\nstruct U { ARR3 r; int b; };\n", true);
  EXPECT_TRUE(hasLine(listing, "typedef struct __vx_record1 ARR3;"));
  EXPECT_TRUE(hasLine(listing, "    ARR3 r;"));
}

}  // namespace

// The listing written from a parsed header: chains of typedefs of any length
// walked without recursion, dimensions beyond vx's sizes left out, nesting
// past vx's deepest body lifted to the top level, and the stretches a sink is
// given holding the same lines at the same places.
#include "listing/emit.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

constexpr const char* kPrelude = "/unit/prelude.h";
constexpr const char* kHeader = "/unit/header.h";

// The listing of a header parsed as vx-listing parses it (without --model-rules unless asked).
// With a sink, the stretches it is given, each with its places and the files so far.
Listing listingOf(const std::string& header, bool modelRules = false,
                  const std::function<void(const ListingText&)>* sink = nullptr) {
  CUnit parsed;
  std::vector<CUnsaved> files{{kPrelude, vxPrelude()}, {kHeader, header}};
  EXPECT_EQ(parseCUnit(kHeader, files, {"-x", "c", "-w", "-target", "i686-linux-gnu", "-include", kPrelude}, parsed), "");
  CLayouts layouts;
  walkCUnit(parsed, {}, layouts);
  EXPECT_TRUE(layouts.errors.empty()) << layouts.errors.front();
  if (sink != nullptr) return emitListing(layouts, ListingRules{modelRules}, *sink);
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

// A listing of some megabytes goes to the sink in several stretches, which
// hold the lines of the listing made at once, each at its file and line (the
// files of #line directives among them, each stretch naming every file so far).
TEST(ListingStretches, TheStretchesHoldTheListingsLinesAtTheirPlaces) {
  std::string header;
  for (int record = 0; record < 8000; ++record) {
    if (record % 1000 == 0) header += "#line " + std::to_string(record + 1) + " \"part" + std::to_string(record / 1000) + ".h\"\n";
    header += "typedef struct S" + std::to_string(record) + " { int first; char second[3]; unsigned bits : 3; } T" +
              std::to_string(record) + ";\n";
  }
  Listing whole = listingOf(header);
  std::vector<ListingLine> joined;
  int stretches = 0;
  std::function<void(const ListingText&)> sink = [&](const ListingText& stretch) {
    ++stretches;
    std::size_t start = 0;
    for (const ListingPlace& place : stretch.places) {
      std::size_t end = stretch.text.find('\n', start);
      ASSERT_NE(end, std::string::npos);
      ASSERT_LT(place.file, stretch.files.size());
      joined.push_back({stretch.text.substr(start, end - start), stretch.files[place.file], place.line});
      start = end + 1;
    }
    EXPECT_EQ(start, stretch.text.size());
  };
  Listing streamed = listingOf(header, false, &sink);
  EXPECT_GT(stretches, 2);
  EXPECT_TRUE(streamed.lines.empty());
  ASSERT_EQ(joined.size(), whole.lines.size());
  for (std::size_t at = 0; at < joined.size(); ++at) {
    EXPECT_EQ(joined[at].text, whole.lines[at].text) << at;
    EXPECT_EQ(joined[at].file, whole.lines[at].file) << at;
    EXPECT_EQ(joined[at].line, whole.lines[at].line) << at;
  }
  EXPECT_EQ(whole.lines.front().file, "");  // the prologue, which the listing makes up
  EXPECT_EQ(whole.lines.front().line, 0u);
  EXPECT_EQ(whole.lines.back().file, "part7.h");
  EXPECT_EQ(whole.lines.back().line, 8000u);
  EXPECT_TRUE(hasLine(whole, "} T7999;"));
}

}  // namespace

// The listing written from the syntax tree: every record definition of a
// parsed header, and the typedefs and enumerations its members use, in the
// text forms vx reads exactly, one declaration and one member per line.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "c/layout.h"

// One line of the listing and the place of the header it came from (an empty
// file for a line the listing makes up itself).
struct ListingLine {
  std::string text;
  std::string file;
  unsigned line = 0;
};

struct ListingRules {
  // Keep vx's own reading of floats (8 bytes) and of array typedefs (one
  // element) instead of spelling C's layout.
  bool modelRules = false;
  // abi: the target's layout, its gaps written as padding members and its
  // bit-fields in units placed where the target places them; packed: the
  // members back to back, vx's own layout.
  LayoutMode layout = LayoutMode::abi;
  // Write the records of system headers too; else only those that a record
  // of the header's own files needs.
  bool allRecords = false;
};

struct Listing {
  std::vector<ListingLine> lines;
  std::vector<std::string> warnings;  // "FILE:LINE: TEXT"
  bool incomplete = false;            // a warning says of something vx's file needs and lacks: the run fails
};

// The listing of the declarations the walk of a parsed unit found.
Listing emitListing(const CLayouts& layouts, const ListingRules& rules);

// The same listing given to sink line by line as it is made (after each
// top-level declaration), so that the listing's lines are never all held at
// once; the Listing returned has the warnings and no lines.
Listing emitListing(const CLayouts& layouts, const ListingRules& rules, const std::function<void(const ListingLine&)>& sink);

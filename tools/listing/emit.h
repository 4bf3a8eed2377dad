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

// The place of a line of the listing: its line in the header and its file,
// by its index in ListingText::files.
struct ListingPlace {
  unsigned line = 0;
  unsigned file = 0;
};

// A stretch of the listing as it is made: its lines, each ended by a line
// end, in one text, and the place of each; the file names the places name,
// as clang's presumed locations give them (the first, "", for a line the
// listing makes up itself).
struct ListingText {
  std::string text;
  std::vector<ListingPlace> places;
  std::vector<std::string> files{""};
};

// The listing of the declarations the walk of a parsed unit found.
Listing emitListing(const CLayouts& layouts, const ListingRules& rules);

// The same listing given to sink a stretch at a time as it is made (between
// top-level declarations, in stretches of some tens of kilobytes), so that
// the listing is never all held at once; the sink is given the text and the
// places of the new lines and every file name so far. The Listing returned
// has the warnings and no lines.
Listing emitListing(const CLayouts& layouts, const ListingRules& rules, const std::function<void(const ListingText&)>& sink);

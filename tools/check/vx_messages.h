// Inside the check (included only by tools/check/; the room offers check.h).
// vx's console messages on a header: the check runs vx itself on the header it
// is given, so that every message it attributes to a member comes from exactly
// that text.
#pragma once

#include <string>
#include <vector>

struct VxMessage {
  int line = 0;      // the line number the message names
  std::string text;  // the message line, without vx's progress dots
};


// Runs vx on header in a scratch directory (so that nothing is written beside
// the header) and collects the messages that name a line. Returns an empty
// text on success, else why vx could not be run.
std::string runVxOn(const std::string& vx, const std::string& header, std::vector<VxMessage>& messages);

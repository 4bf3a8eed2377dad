/*
 * Writes paths into make rules and reads them back, the two directions sharing one rule for
 * backslashes: a run of them is doubled only before a character that needs an escape.
 * makeCannotRead names the paths that have no such spelling, and makeSpelling does not repeat that
 * test. rulePrerequisites walks a rule once, dropping the target and gathering paths until the
 * first line end that is not continued.
 */
#include "programs/make_rules.h"

namespace {

// True for a character that make takes literally only after a backslash.
bool escapedInMake(char c, bool asTarget) { return c == ' ' || c == '#' || c == ':' || (asTarget && c == '%'); }

}  // namespace

std::string makeCannotRead(const std::string& path) {
  for (char c : path) {
    if (c == '\n') return "it holds a line end";
    if (c == '\r') return "it holds a carriage return";
    if (c == '\t') return "it holds a tab";
    if (c == ';') return "it holds a ';'";
    if (c == '=') return "it holds a '='";
  }
  if (!path.empty() && path.back() == '\\') return "it ends with a backslash";
  return {};
}

std::string makeSpelling(const std::string& path, bool asTarget) {
  std::string spelled;
  std::size_t backslashes = 0;  // the run of them just written
  for (char c : path) {
    if (escapedInMake(c, asTarget)) {
      // Doubles the run already written and adds the escape itself: one backslash before a blank
      // becomes three, which rulePrerequisites halves to one and an escaped blank.
      spelled.append(backslashes + 1, '\\');
    }
    backslashes = c == '\\' ? backslashes + 1 : 0;
    spelled += c == '$' ? std::string("$$") : std::string(1, c);
  }
  return spelled;
}

std::vector<std::string> rulePrerequisites(const std::string& rule) {
  std::vector<std::string> paths;
  std::string path;
  bool pastTarget = false;
  auto endPath = [&]() {
    if (pastTarget && !path.empty()) paths.push_back(path);
    path.clear();
  };
  for (std::size_t at = 0; at < rule.size(); ++at) {
    char c = rule[at];
    if (c == '\\') {
      std::size_t run = rule.find_first_not_of('\\', at);
      std::size_t count = (run == std::string::npos ? rule.size() : run) - at;
      char next = run == std::string::npos ? '\0' : rule[run];
      if (next == '\n' && count == 1) {  // a continued line
        endPath();
        // Steps over the line end, which would otherwise end the rule.
        at = run;
        continue;
      }
      bool escapes = next == ' ' || next == '\t' || next == '#' || next == ':';
      if (!escapes) {  // backslashes before anything else are themselves ('%' is escaped in targets only)
        path.append(count, '\\');
        // The loop's own step then lands on run. At the end of the text run is npos, so that step
        // reaches npos and the loop stops.
        at = run - 1;
        continue;
      }
      path.append(count / 2, '\\');
      if (count % 2 == 1) {
        path += next;
        at = run;
      } else {
        // An even run escapes nothing, so next is read on the following turn as a plain separator,
        // '#' or colon.
        at = run - 1;
      }
      continue;
    }
    if (c == '$' && at + 1 < rule.size() && rule[at + 1] == '$') {
      path += '$';
      ++at;
    } else if (!pastTarget && c == ':' && (at + 1 >= rule.size() || rule[at + 1] == ' ' || rule[at + 1] == '\t' || rule[at + 1] == '\n')) {
      // A colon inside the target, as in "C:/x: a", has no blank after it and stays part of the
      // name.
      pastTarget = true;
      path.clear();
    } else if (c == ' ' || c == '\t' || c == '\n') {
      endPath();
      if (pastTarget && c == '\n') return paths;
    } else {
      path += c;
    }
  }
  endPath();
  return paths;
}

/*
 * Turns diagnostics into the text a terminal shows, one line or one snippet at a time, and prints
 * nothing itself. parseColourMode reads the option's value, and colourWanted makes a yes or no of
 * it for one descriptor. colouredLine does not ask for that answer, so its caller decides before
 * the call; sourceSnippet takes it as an argument.
 */
#include "programs/diagnostic_style.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <regex>

namespace {

// clang's escapes: reset, bold, and the bold colours of the kinds.
const char kReset[] = "\033[0m";
const char kBold[] = "\033[1m";
const char kRed[] = "\033[0;1;31m";
const char kMagenta[] = "\033[0;1;35m";
const char kPlain[] = "\033[0;1m";
const char kGreen[] = "\033[0;1;32m";

// The escape of a diagnostic's kind.
const char* kindColour(const std::string& kind) {
  if (kind == "error" || kind == "fatal error") return kRed;
  if (kind == "warning") return kMagenta;
  return kPlain;
}

}  // namespace

bool parseColourMode(const std::string& text, ColourMode& mode) {
  // On false, mode keeps the value it had.
  if (text == "auto") {
    mode = ColourMode::automatic;
  } else if (text == "always") {
    mode = ColourMode::always;
  } else if (text == "never") {
    mode = ColourMode::never;
  } else {
    return false;
  }
  return true;
}

bool colourWanted(ColourMode mode, int descriptor) {
  // The environment and the terminal count in automatic mode alone, so "always" colours even with
  // NO_COLOR set.
  if (mode != ColourMode::automatic) return mode == ColourMode::always;
  const char* noColour = std::getenv("NO_COLOR");
  const char* term = std::getenv("TERM");
  if (noColour != nullptr && *noColour != '\0') return false;
  if (term != nullptr && std::string(term) == "dumb") return false;
  return isatty(descriptor) != 0;
}

std::string colouredLine(const std::string& line) {
  // std::regex recurses per character: a line longer than any diagnostic stays as it is.
  static const std::regex diagnostic(R"(^((?:[^ :][^:]*:\d+(?::\d+)?|[\w.+-]+): )(fatal error|error|warning|note|hint): (.*)$)");
  std::smatch part;
  // The length is tested first, because the match itself is what recurses.
  if (line.size() > 4096 || !std::regex_match(line, part, diagnostic)) return line;
  std::string kind = part[2].str();
  return kBold + part[1].str() + kReset + kindColour(kind) + kind + ": " + kReset + kBold + part[3].str() + kReset;
}

std::string sourceSnippet(const std::string& file, int line, int column, bool colour) {
  if (line <= 0 || column <= 0) return {};
  std::ifstream stream(file, std::ios::binary);
  std::string text;
  int number = 0;
  while (number < line && std::getline(stream, text)) ++number;
  if (number < line) return {};
  if (!text.empty() && text.back() == '\r') text.pop_back();
  // One column past the text is allowed, for a diagnostic at the line's end: "int x" has 5 bytes,
  // so columns 1 to 6 pass.
  if (static_cast<std::size_t>(column) > text.size() + 1) return {};
  std::string caret;
  // Columns count bytes. Column 4 of a line that begins with a tab gives a tab and two blanks
  // before the caret.
  for (int at = 0; at + 1 < column; ++at) caret += text[static_cast<std::size_t>(at)] == '\t' ? '\t' : ' ';
  return text + "\n" + caret + (colour ? std::string(kGreen) + "^" + kReset : std::string("^")) + "\n";
}

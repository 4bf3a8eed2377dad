#include "header/header.h"

#include <algorithm>

#include <cctype>
#include <charconv>
#include <cstring>
#include <sstream>
#include <string_view>

#include "programs/programs.h"

namespace {

// The lines of a text, without their newlines (and without a carriage return before one).
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Whether a console line is vx's own and no message: banner, usage, "Done".
bool isChatter(const std::string& line) {
  static const char* const kChatter[] = {"VX -- Tesmark Utility", "Compiles C structure declarations",
                                         "Usage: vx ", "          /"};
  if (line.empty() || line == "Done") return true;
  for (const char* start : kChatter)
    if (line.rfind(start, 0) == 0) return true;
  return false;
}

// Whether a message makes vx's run fail: its end (a pointer member without
// its ';', a file or option error, no memory) or a loss it ends with status 1
// for (a full table, a failed write).
bool isFatal(const std::string& text) {
  static const char* const kFatal[] = {"1 Missing ;", "Failure writing", "Seek Failure", "Could not allocate",
                                       "Memory allocation error", "Unable to open", "Invalid parameter",
                                       "No file name specified", "File name too long", "Too many structure names",
                                       "Table full"};
  for (const char* start : kFatal)
    if (text.rfind(start, 0) == 0) return true;
  return false;
}

// A text without the blanks it begins with.
std::string trimmed(const std::string& text) {
  std::size_t start = text.find_first_not_of(" \t");
  return start == std::string::npos ? std::string() : text.substr(start);
}

// The line number a message names; 0 for one too large for any listing.
int lineNumber(const std::string& digits) {
  int number = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  return error == std::errc() && end == digits.data() + digits.size() ? number : 0;
}

// The digits at text[at...] as a line number into number, and where they end;
// npos when there are none.
std::size_t readNumber(const std::string& text, std::size_t at, int& number) {
  std::size_t end = at;
  while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
  if (end == at) return std::string::npos;
  number = lineNumber(text.substr(at, end - at));
  return end;
}

// Whether text continues with word at at.
bool continuesWith(const std::string& text, std::size_t at, const char* word) {
  return text.compare(at, std::strlen(word), word) == 0;
}

// Reads "HEAD on line N,C: T", "HEAD on line N: T" or "HEAD on line N" at the
// first " on line " that one of them fits into message; false when none does.
bool readOnLine(const std::string& line, ConsoleMessage& message) {
  for (std::size_t at = line.find(" on line "); at != std::string::npos; at = line.find(" on line ", at + 1)) {
    int number = 0;
    std::size_t end = readNumber(line, at + 9, number);
    if (end == std::string::npos) continue;
    std::string head = line.substr(0, at);
    int column = 0;
    std::size_t columnEnd = end < line.size() && line[end] == ',' ? readNumber(line, end + 1, column) : std::string::npos;
    if (columnEnd != std::string::npos && continuesWith(line, columnEnd, ": ")) {
      message.text = head + ": " + line.substr(columnEnd + 2) + " (column " + line.substr(end + 1, columnEnd - end - 1) + ")";
    } else if (continuesWith(line, end, ": ")) {
      message.text = head + ": " + trimmed(line.substr(end + 2));
    } else if (end == line.size()) {
      message.text = head;
    } else {
      continue;
    }
    message.listingLine = number;
    return true;
  }
  return false;
}

// Takes the line number out of a message: "X on line N,C: T" is "X: T
// (column C)", "X on line N: T" is "X: T", "X on line N" is "X", "Unknown
// line N: T" is "Unknown line: T". A message with no number keeps its text.
ConsoleMessage messageOf(const std::string& line) {
  ConsoleMessage message;
  int number = 0;
  std::size_t end = continuesWith(line, 0, "Unknown line ") ? readNumber(line, 13, number) : std::string::npos;
  if (end != std::string::npos && continuesWith(line, end, ": ")) {
    message.listingLine = number;
    message.text = "Unknown line: " + trimmed(line.substr(end + 2));
  } else if (!readOnLine(line, message)) {
    message.text = line;
  }
  message.fatal = isFatal(message.text);
  return message;
}

// The words of a line: runs of letters, digits and '_'.
std::vector<std::string> wordsOf(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  for (char c : line + ' ') {
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
      word += c;
    } else if (!word.empty()) {
      words.push_back(word);
      word.clear();
    }
  }
  return words;
}

// The file name of a line map's field, its C escapes undone (\\, \n, \r,
// \t, \xHH); false for an escape the listing never writes.
bool unescapeMapField(const std::string& field, std::string& file) { return unescapeFileName(field, file); }

}  // namespace

std::vector<ConsoleMessage> parseVxConsole(const std::string& console) {
  std::vector<ConsoleMessage> messages;
  for (std::string line : linesOf(console)) {
    line.erase(0, line.find_first_not_of('.'));
    if (isChatter(line)) continue;
    messages.push_back(messageOf(line));
  }
  return messages;
}

std::string parseLineMap(const std::string& text, LineMap& map) {
  std::size_t number = 0;
  std::string_view rest = text, lastField;
  std::string lastFile;  // the file of the line before, whose field runs of lines repeat
  map.places.reserve(map.places.size() + static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  while (!rest.empty()) {
    std::size_t end = std::min(rest.find('\n'), rest.size());
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(std::min(end + 1, rest.size()));
    ++number;
    std::size_t tab = line.find('\t');
    int place = 0;
    auto [at, error] = std::from_chars(line.data(), line.data() + (tab == std::string::npos ? 0 : tab), place);
    bool read = tab != std::string::npos && tab > 0 && std::isdigit(static_cast<unsigned char>(line[0])) && error == std::errc() && at == line.data() + tab;
    std::string_view field = read ? line.substr(tab + 1) : std::string_view();
    if (read && (number == 1 || field != lastField)) {
      lastFile.clear();
      read = unescapeMapField(std::string(field), lastFile);
      lastField = field;
    }
    if (!read) return "line " + std::to_string(number) + " of the line map is not LINE<TAB>FILE";
    map.places.emplace_back(place, lastFile);
  }
  return {};
}

Diagnostic placeOf(const LineMap& map, int listingLine, const std::string& header) {
  Diagnostic place{header, 0, false, {}, 0, {}};
  if (listingLine < 1 || static_cast<std::size_t>(listingLine) > map.places.size()) return place;
  const auto& [line, file] = map.places[static_cast<std::size_t>(listingLine) - 1];
  if (line > 0 && !file.empty()) {
    place.file = file;
    place.line = line;
  }
  return place;
}

std::string formatDiagnostic(const Diagnostic& diagnostic) {
  std::string column;
  if (diagnostic.column > 0) column.append(":").append(std::to_string(diagnostic.column));
  std::string kind = !diagnostic.kind.empty() ? diagnostic.kind : diagnostic.error ? "error" : "warning";
  bool control = std::any_of(diagnostic.file.begin(), diagnostic.file.end(),
                             [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
  std::string text = control ? escapedFileName(diagnostic.file) : diagnostic.file;
  text.append(":").append(std::to_string(diagnostic.line)).append(column).append(": ").append(kind).append(": ");
  return text.append(diagnostic.text).append("\n");
}

bool parseDiagnosticLine(const std::string& line, Diagnostic& diagnostic) {
  static const char* const kKinds[] = {": warning: ", ": error: ", ": fatal error: ", ": note: "};
  // The first kind in the line that has FILE:LINE or FILE:LINE:COLUMN before it.
  for (std::size_t at = line.find(": "); at != std::string::npos; at = line.find(": ", at + 1)) {
    const char* kind = nullptr;
    for (const char* candidate : kKinds)
      if (continuesWith(line, at, candidate)) kind = candidate;
    std::size_t colon = kind == nullptr || at == 0 ? std::string::npos : line.rfind(':', at - 1);
    int first = 0, second = 0;
    if (colon == std::string::npos || colon == 0 || readNumber(line, colon + 1, second) != at) continue;
    std::size_t before = line.rfind(':', colon - 1);
    bool twoNumbers = before != std::string::npos && before > 0 && readNumber(line, before + 1, first) == colon;
    Diagnostic read;
    read.file = line.substr(0, twoNumbers ? before : colon);
    if (read.file.empty()) continue;
    read.line = twoNumbers ? first : second;
    read.column = twoNumbers ? second : 0;
    std::string word(kind + 2, std::strlen(kind) - 4);
    read.error = word == "error" || word == "fatal error";
    if (word == "fatal error" || word == "note") read.kind = word;
    read.text = line.substr(at + std::strlen(kind));
    diagnostic = read;
    return true;
  }
  return false;
}

std::map<std::string, int> definitionLines(const std::string& listing) {
  std::map<std::string, int> lines;
  int number = 0;
  for (const std::string& line : linesOf(listing)) {
    ++number;
    std::vector<std::string> words = wordsOf(line);
    std::size_t first = line.find_first_not_of(" \t");
    bool closing = first != std::string::npos && line[first] == '}';
    for (std::size_t i = 0; i < words.size(); ++i) {
      bool tagged = i > 0 && (words[i - 1] == "struct" || words[i - 1] == "union") && line.find('{') != std::string::npos;
      if (tagged || (closing && words[i] != "struct" && words[i] != "union")) lines.emplace(words[i], number);
    }
  }
  return lines;
}

std::vector<CheckLine> parseCheckReport(const std::string& report, std::string& counts) {
  static const char* const kResults[] = {"equal \"", "differs \"", "model-difference \"", "not-checkable \"",
                                         "missing \""};
  std::vector<CheckLine> lines;
  for (const std::string& line : linesOf(report)) {
    for (const char* result : kResults) {
      if (!continuesWith(line, 0, result)) continue;
      std::size_t start = std::strlen(result), end = start;
      while (end < line.size() && line[end] != '"') end += line[end] == '\\' ? 2 : 1;
      if (end >= line.size()) continue;
      CheckLine record{std::string(result, start - 2), line.substr(start, end - start), line, 0, {}};
      // missing "NAME" (struct NAME) line N[ of FILE]: ...
      std::size_t at = record.result == "missing" ? line.find(") line ", end) : std::string::npos;
      if (at != std::string::npos) at = readNumber(line, at + 7, record.headerLine);
      if (at != std::string::npos && continuesWith(line, at, " of ")) {
        std::size_t colon = line.find(": the file has no record", at);
        if (colon != std::string::npos) record.headerFile = line.substr(at + 4, colon - at - 4);
      }
      lines.push_back(record);
    }
    if (line.find(" structure records: ") != std::string::npos) counts = line;
  }
  return lines;
}

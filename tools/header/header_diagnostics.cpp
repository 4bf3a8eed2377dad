#include "header/vx_header.h"

#include <cctype>
#include <regex>
#include <sstream>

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

// Takes the line number out of a message: "X on line N,C: T" is "X: T
// (column C)", "X on line N: T" is "X: T", "X on line N" is "X", "Unknown
// line N: T" is "Unknown line: T". A message with no number keeps its text.
ConsoleMessage messageOf(const std::string& line) {
  static const std::regex withColumn(R"(^(.*?) on line (\d+),(\d+): (.*)$)");
  static const std::regex withText(R"(^(.*?) on line (\d+): (.*)$)");
  static const std::regex bare(R"(^(.*?) on line (\d+)$)");
  static const std::regex unknownLine(R"(^Unknown line (\d+): (.*)$)");
  ConsoleMessage message;
  std::smatch part;
  if (std::regex_match(line, part, withColumn)) {
    message.listingLine = std::stoi(part[2]);
    message.text = part[1].str() + ": " + part[4].str() + " (column " + part[3].str() + ")";
  } else if (std::regex_match(line, part, withText)) {
    message.listingLine = std::stoi(part[2]);
    message.text = part[1].str() + ": " + trimmed(part[3].str());
  } else if (std::regex_match(line, part, bare)) {
    message.listingLine = std::stoi(part[2]);
    message.text = part[1].str();
  } else if (std::regex_match(line, part, unknownLine)) {
    message.listingLine = std::stoi(part[1]);
    message.text = "Unknown line: " + trimmed(part[2].str());
  } else {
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
  for (const std::string& line : linesOf(text)) {
    ++number;
    std::size_t tab = line.find('\t');
    bool digits = tab != std::string::npos && tab > 0 &&
                  line.find_first_not_of("0123456789") == tab;
    if (!digits || tab > 9) return "line " + std::to_string(number) + " of the line map is not LINE<TAB>FILE";
    map.places.emplace_back(std::stoi(line.substr(0, tab)), line.substr(tab + 1));
  }
  return {};
}

Diagnostic placeOf(const LineMap& map, int listingLine, const std::string& header) {
  Diagnostic place{header, 0, false, {}};
  if (listingLine < 1 || static_cast<std::size_t>(listingLine) > map.places.size()) return place;
  const auto& [line, file] = map.places[static_cast<std::size_t>(listingLine) - 1];
  if (line > 0 && !file.empty()) {
    place.file = file;
    place.line = line;
  }
  return place;
}

std::string formatDiagnostic(const Diagnostic& diagnostic) {
  return diagnostic.file + ":" + std::to_string(diagnostic.line) + ": " + (diagnostic.error ? "error: " : "warning: ") +
         diagnostic.text + "\n";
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
  static const std::regex record(R"re(^(equal|differs|model-difference|not-checkable) "((?:[^"\\]|\\.)*)".*$)re");
  std::vector<CheckLine> lines;
  for (const std::string& line : linesOf(report)) {
    std::smatch part;
    if (std::regex_match(line, part, record)) {
      lines.push_back({part[1].str(), part[2].str(), line});
    } else if (line.find(" structure records: ") != std::string::npos) {
      counts = line;
    }
  }
  return lines;
}

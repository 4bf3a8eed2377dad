#include "c/hints.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <set>

namespace {

// The names of "unknown type name 'X'" errors, each once, in the order found.
std::vector<std::string> unknownTypeNames(const std::vector<std::string>& errors) {
  static const std::string marker = "unknown type name '";
  std::vector<std::string> names;
  for (const std::string& error : errors) {
    std::size_t at = error.find(marker);
    if (at == std::string::npos) continue;
    std::size_t start = at + marker.size();
    std::string name = error.substr(start, error.find('\'', start) - start);
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  return names;
}

// The includes of "'X' file not found" errors and of notFound, each once, in the order found.
std::vector<std::string> includesNotFound(const std::vector<std::string>& errors, const std::vector<std::string>& notFound) {
  static const std::string tail = "' file not found";
  std::vector<std::string> names = notFound;
  for (const std::string& error : errors) {
    std::size_t end = error.rfind(tail);
    std::size_t start = end == std::string::npos ? end : error.rfind('\'', end - 1);
    if (start == std::string::npos || end != error.size() - tail.size()) continue;
    names.push_back(error.substr(start + 1, end - start - 1));
  }
  std::vector<std::string> once;
  for (const std::string& name : names)
    if (std::find(once.begin(), once.end(), name) == once.end()) once.push_back(name);
  return once;
}

// "1 type name", "2 type names".
std::string counted(std::size_t count, const char* noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

// The words of the lines of a header that may define a type name: lines with
// "typedef", lines that begin with "}", and "#define" lines.
std::set<std::string> definingWords(const std::string& path) {
  std::set<std::string> words;
  std::ifstream stream(path, std::ios::binary);
  std::string line;
  while (std::getline(stream, line)) {
    std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos) continue;
    bool defining = line.find("typedef") != std::string::npos || line[first] == '}' ||
                    line.compare(first, 7, "#define") == 0;
    if (!defining) continue;
    std::string word;
    for (char c : line + " ") {
      if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
        word += c;
      } else if (!word.empty()) {
        words.insert(word);
        word.clear();
      }
    }
  }
  return words;
}

// The other headers (*.h) of the header's directory that define the most of names, at most three.
std::vector<std::string> headersDefining(const std::string& header, const std::vector<std::string>& names) {
  std::size_t slash = header.rfind('/');
  std::string directory = slash == std::string::npos ? "." : header.substr(0, slash + 1);
  std::string own = slash == std::string::npos ? header : header.substr(slash + 1);
  std::vector<std::pair<std::size_t, std::string>> found;
  DIR* listing = opendir(directory.c_str());
  if (listing == nullptr) return {};
  while (dirent* entry = readdir(listing)) {
    std::string name = entry->d_name;
    if (name == own || name.size() < 3 || name.compare(name.size() - 2, 2, ".h") != 0) continue;
    std::string path = directory + (directory.back() == '/' ? "" : "/") + name;
    struct stat status;
    if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) continue;
    std::set<std::string> words = definingWords(path);
    std::size_t count = 0;
    for (const std::string& wanted : names) count += words.count(wanted);
    if (count > 0) found.emplace_back(count, name);
  }
  closedir(listing);
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first > b.first : a.second < b.second;
  });
  std::vector<std::string> out;
  for (std::size_t at = 0; at < found.size() && at < 3; ++at) out.push_back(found[at].second);
  return out;
}

// The first few of a list of names, joined with ", ", and "..." when there are more.
std::string someOf(const std::vector<std::string>& names, std::size_t most) {
  std::string out;
  for (std::size_t at = 0; at < names.size() && at < most; ++at) out += (at ? ", " : "") + names[at];
  return names.size() > most ? out + ", ..." : out;
}

// The headers a header includes, by the name it gives them ("#include <x.h>" or "x.h").
std::vector<std::string> includedNames(const std::string& path) {
  std::vector<std::string> names;
  std::ifstream stream(path, std::ios::binary);
  std::string line;
  while (std::getline(stream, line)) {
    std::size_t hash = line.find_first_not_of(" \t");
    if (hash == std::string::npos || line[hash] != '#') continue;
    std::size_t word = line.find_first_not_of(" \t", hash + 1);
    if (word == std::string::npos || line.compare(word, 7, "include") != 0) continue;
    std::size_t open = line.find_first_of("<\"", word + 7);
    std::size_t close = open == std::string::npos ? open : line.find_first_of(">\"", open + 1);
    if (close != std::string::npos) names.push_back(line.substr(open + 1, close - open - 1));
  }
  return names;
}

// True when the directory's windows.h (the header Windows code includes first)
// reaches the header named wanted through its includes within the directory.
bool windowsHeaderReaches(const std::string& directory, const std::string& wanted) {
  const std::string umbrella = "windows.h";
  std::set<std::string> seen{umbrella};
  std::vector<std::string> pending{umbrella};
  while (!pending.empty()) {
    std::string name = pending.back();
    pending.pop_back();
    if (name == wanted) return true;
    for (const std::string& included : includedNames(directory + name)) {
      if (seen.insert(included).second) pending.push_back(included);
    }
  }
  return false;
}

}  // namespace

// When clang found type names the header uses but does not define, says so,
// with the headers of its directory that define them (windows.h when it
// includes them): the header likely needs one of them first.
void hintAtPrerequisites(const char* program, const std::string& header, const std::vector<std::string>& errors,
                         const std::vector<std::string>& notFound, std::FILE* out) {
  std::vector<std::string> unknown = unknownTypeNames(errors);
  std::vector<std::string> missing = includesNotFound(errors, notFound);
  std::string uses = "the header uses " + counted(unknown.size(), "type name") + " that nothing before it defines (" +
                     someOf(unknown, 5) + ")";
  if (!missing.empty()) {
    // What a missing include would have defined is unknown: its directory is what the parse needs.
    std::string used = unknown.empty() ? "" : uses + ", and ";
    std::string includes = counted(missing.size(), "include") + (missing.size() == 1 ? " was" : " were");
    std::fprintf(out, "%s: hint: %s%s not found (%s): give the directory that holds %s with -I DIR\n", program,
                 used.c_str(), includes.c_str(), someOf(missing, 5).c_str(), missing.size() == 1 ? "it" : "them");
    return;
  }
  if (unknown.empty()) return;
  std::vector<std::string> defining = headersDefining(header, unknown);
  std::fprintf(out, "%s: hint: %s", program, uses.c_str());
  std::size_t slash = header.rfind('/');
  std::string directory = slash == std::string::npos ? "./" : header.substr(0, slash + 1);
  std::string own = slash == std::string::npos ? header : header.substr(slash + 1);
  if (defining.empty()) {
    std::fprintf(out, ": it may need another header first (-- -include HEADER)\n");
  } else if (own != "windows.h" && windowsHeaderReaches(directory, defining.front())) {
    std::fprintf(out, "; %s of its directory define%s some, and windows.h includes %s: it may need windows.h first (-- -include windows.h)\n",
                 someOf(defining, 3).c_str(), defining.size() == 1 ? "s" : "", defining.front().c_str());
  } else {
    std::fprintf(out, "; %s of its directory define%s some: it may need %s first (-- -include %s)\n",
                 someOf(defining, 3).c_str(), defining.size() == 1 ? "s" : "", defining.size() == 1 ? "it" : "one",
                 defining.front().c_str());
  }
}

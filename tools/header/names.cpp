#include "header/header.h"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <tuple>

#include "sdf/file.h"

namespace {

// A value of --structs: a C name, with vx's ";description" after it when one is given.
bool isStructureValue(const std::string& value) {
  std::string name = value.substr(0, value.find(';'));
  if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) return false;
  return std::all_of(name.begin(), name.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// The edit distance of two names, letters compared without their case.
std::size_t distance(const std::string& a, const std::string& b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      std::size_t above = row[j];
      bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) == std::tolower(static_cast<unsigned char>(b[j - 1]));
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// The names a --structs value may be given as: each structure record's name
// and each typedef name that stands for a structure record itself.
std::vector<std::string> structureNames(const SdfFile& file) {
  std::vector<std::string> names;
  // Not the names the listing makes up for nested and anonymous bodies (__anonymous1, __vx_record1).
  for (const SdfStruct& record : file.structs)
    if (isStructureValue(record.name) && record.name.rfind("__", 0) != 0) names.push_back(record.name);
  for (const SdfType& type : file.types)
    if (type.pointerDepth == 0 && resolveType(file, type.name, file.structs.size()).kind == SdfResolvedType::Kind::record)
      names.push_back(type.name);
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

// The top-level record that begins at an opening line of the listing:
// "struct TAG {", "typedef union TAG {", "typedef struct {" (named at its close).
bool opensRecord(const std::string& line, std::string& tag) {
  if (line.empty() || line[0] == ' ' || line[0] == '\t' || line.back() != '{') return false;
  std::istringstream words(line.substr(0, line.size() - 1));
  std::string word;
  tag.clear();
  while (words >> word)
    if (word != "typedef" && word != "struct" && word != "union") tag = word;
  return true;
}

// The name vx gives a record without a tag: the last name of its closing line "} A, B;".
std::string closingName(const std::string& line) {
  std::string name;
  std::size_t end = line.find(';');
  for (std::size_t at = 1; at < end && at < line.size(); ++at) {
    char c = line[at];
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
      if (at > 0 && !(std::isalnum(static_cast<unsigned char>(line[at - 1])) || line[at - 1] == '_')) name.clear();
      name += c;
    }
  }
  return name;
}

}  // namespace

std::size_t takeStructureValues(const std::vector<std::string>& args, std::size_t at, std::vector<std::string>& names) {
  for (; at < args.size() && isStructureValue(args[at].substr(0, args[at].find(','))); ++at) {
    std::istringstream parts(args[at]);
    for (std::string part; std::getline(parts, part, ',');)
      if (!part.empty()) names.push_back(part);
  }
  return at;
}

StructureName resolveStructureName(const SdfFile& file, const std::string& name) {
  StructureName result;
  if (file.structIndex.count(name) != 0) {
    result.record = name;
    return result;
  }
  auto type = file.typeIndex.find(name);
  if (type != file.typeIndex.end() && file.types[type->second].pointerDepth == 0) {
    SdfResolvedType resolved = resolveType(file, name, file.structs.size());
    if (resolved.kind == SdfResolvedType::Kind::record) {
      result.record = file.structs[resolved.record].name;
      return result;
    }
  }
  // Near: a few edits apart, or beginning with the most of the name (a name cut short).
  std::size_t most = std::max<std::size_t>(1, (name.size() + 2) / 4);
  std::vector<std::tuple<std::size_t, std::size_t, std::string>> near;
  for (const std::string& known : structureNames(file)) {
    std::size_t apart = distance(name, known), prefix = 0;
    while (prefix < name.size() && prefix < known.size() &&
           std::tolower(static_cast<unsigned char>(name[prefix])) == std::tolower(static_cast<unsigned char>(known[prefix])))
      ++prefix;
    std::size_t rank = prefix >= 4 && prefix * 3 >= name.size() * 2 ? std::min(apart, most) : apart;
    if (rank <= most) near.emplace_back(rank, apart, known);
  }
  std::sort(near.begin(), near.end());
  for (std::size_t at = 0; at < near.size() && at < 3; ++at) result.nearest.push_back(std::get<2>(near[at]));
  return result;
}

std::vector<RecordSpan> recordSpans(const std::string& listing) {
  std::vector<RecordSpan> spans;
  std::istringstream lines(listing);
  int number = 0;
  bool open = false;
  for (std::string line; std::getline(lines, line);) {
    ++number;
    std::string tag;
    if (!open && opensRecord(line, tag)) {
      spans.push_back({tag, number, number});
      open = true;
    } else if (open && !line.empty() && line[0] == '}') {
      spans.back().last = number;
      if (spans.back().name.empty()) spans.back().name = closingName(line);
      open = false;
    }
  }
  if (open) spans.pop_back();
  return spans;
}

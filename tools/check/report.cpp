/*
 * Turns the results of a finished layout check into a text report, a JSON report and an exit
 * status. Both formatters walk the checks in the order given, render a record through its parts
 * down to the places of a member, and close with the tallies of countsOf. checkStatus reads the
 * same checks on its own, so no report has to be made first. Nothing that changes is kept between
 * calls.
 */
#include "check/report.h"

#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>

#include "sdf/file.h"

namespace {

using Json = nlohmann::ordered_json;

// The results of the file's records, in the order the summary counts them.
const CheckResult kRecordResults[] = {CheckResult::equal, CheckResult::differs, CheckResult::modelDifference,
                                      CheckResult::notCheckable};

// The words that explain a cause in the text report.
std::string causeText(const std::string& cause) {
  // The keys are the cause strings stored in the parts. The JSON report writes those keys as they
  // are, so these words affect the text report alone.
  static const std::map<std::string, std::string> words{
      {"dropped-member", "a member vx dropped"},
      {"float-8-bytes", "model: float is 8 bytes"},
      {"bits-past-unit", "model: bits past a unit are cut"},
      {"partly-filled-unit", "model: a partly filled bit-field unit takes its whole size"},
      {"array-typedef", "model: an array typedef has the size of one element"},
      {"other", "other"}};
  auto found = words.find(cause);
  // A cause without an entry is shown under its own key rather than lost.
  return found != words.end() ? found->second : cause;
}

// "offset 4 (0x4) size 4", with the first bit and the width of a bit-field; "none" for no member.
std::string placeText(const MemberPlace& place) {
  if (!place.present) return "none";
  // Large enough for the longest result: two signed 64-bit numbers of up to 20 characters, 16 hex
  // digits and the fixed words.
  char text[160];
  std::snprintf(text, sizeof text, "offset %lld (0x%llx) size %lld", static_cast<long long>(place.offset),
                static_cast<unsigned long long>(place.offset), static_cast<long long>(place.size));
  std::string out = text;
  if (place.bitField) {
    // The buffer can be reused because out already holds a copy of the first half.
    std::snprintf(text, sizeof text, " bit %lld width %lld", static_cast<long long>(place.bit),
                  static_cast<long long>(place.width));
    out += text;
  }
  return out;
}

// One part: where, both places, the cause and vx's note.
std::string partText(const LayoutPart& part) {
  std::string out;
  if (part.atSize) {
    out = "size: file " + std::to_string(part.file.size) + ", C " + std::to_string(part.c.size);
  } else {
    out = "member " + quoteText(part.member, false) + ": file " + placeText(part.file) + ", C " + placeText(part.c);
  }
  out += ": " + causeText(part.cause);
  if (!part.note.empty()) out += " (" + part.note + ")";
  return out;
}

std::string recordText(const StructCheck& check) {
  std::string out = std::string(resultName(check.result)) + " " + quoteText(check.name, false);
  if (!check.spelling.empty()) out += " (" + check.spelling + ")";
  // Must come before the other cases: a missing structure has no file record, so its line names a
  // place in the header instead of sizes or parts.
  if (check.result == CheckResult::missing) {
    out += " line " + std::to_string(check.line) + (check.file.empty() ? "" : " of " + check.file) +
           ": the file has no record of it";
    return out + (check.note.empty() ? "" : " (" + check.note + ")") + "\n";
  }
  if (check.result == CheckResult::notCheckable) return out + ": " + check.reason + "\n";
  if (check.result == CheckResult::equal) return out + " size " + std::to_string(check.fileSize) + "\n";
  // The parts stay on one line in their stored order; with two, the second follows "; then ".
  for (std::size_t at = 0; at < check.parts.size(); ++at) out += (at ? "; then " : " ") + partText(check.parts[at]);
  return out + "\n";
}

Json placeJson(const MemberPlace& place) {
  // An absent member becomes JSON null, so the "file" and "c" keys are present in every member
  // part.
  if (!place.present) return nullptr;
  Json out{{"offset", place.offset}, {"size", place.size}};
  if (place.bitField) {
    out["bit"] = place.bit;
    out["width"] = place.width;
  }
  return out;
}

Json partJson(const LayoutPart& part) {
  Json out;
  if (part.atSize) {
    out["size"] = {{"file", part.file.size}, {"c", part.c.size}};
  } else {
    out["member"] = part.member;
    out["file"] = placeJson(part.file);
    out["c"] = placeJson(part.c);
  }
  out["cause"] = part.cause;
  if (!part.note.empty()) out["note"] = part.note;
  return out;
}

Json recordJson(const StructCheck& check) {
  if (check.result == CheckResult::missing) {
    Json out{{"name", check.name}, {"result", "missing"}, {"c", check.spelling}, {"line", check.line}};
    if (!check.file.empty()) out["file"] = check.file;
    // A negative size means that C's size is not known and the key is left out; a size of 0 is
    // still written.
    if (check.cSize >= 0) out["size"] = {{"c", check.cSize}};
    if (!check.note.empty()) out["note"] = check.note;
    return out;
  }
  // The index counts from 0 and the report from 1, so index 0 is written as record 1.
  Json out{{"record", check.record + 1}, {"name", check.name}, {"result", resultName(check.result)}};
  if (!check.spelling.empty()) out["c"] = check.spelling;
  if (check.result == CheckResult::notCheckable) {
    out["reason"] = check.reason;
    return out;
  }
  out["size"] = {{"file", check.fileSize}, {"c", check.cSize}};
  if (!check.parts.empty()) {
    Json parts = Json::array();
    for (const LayoutPart& part : check.parts) parts.push_back(partJson(part));
    out["parts"] = parts;
  }
  return out;
}

std::map<CheckResult, int> countsOf(const std::vector<StructCheck>& checks) {
  std::map<CheckResult, int> counts;
  // Seeding with zeros makes a result that no record has still appear in the JSON counts, which
  // follow the order of the enum's values.
  for (CheckResult result : kRecordResults) counts[result] = 0;
  counts[CheckResult::missing] = 0;
  for (const StructCheck& check : checks) ++counts[check.result];
  return counts;
}

}  // namespace

std::string formatCheckText(const std::vector<StructCheck>& checks, const CheckedLayout& layout) {
  std::string out;
  for (const StructCheck& check : checks) out += recordText(check);
  std::map<CheckResult, int> counts = countsOf(checks);
  int missing = counts[CheckResult::missing];
  // Missing structures are in checks but are not records of the file: 5 checks with 2 missing give
  // "3 structure records:" and later "; 2 missing".
  out += std::to_string(checks.size() - static_cast<std::size_t>(missing)) + " structure records:";
  for (CheckResult result : kRecordResults) {
    out += std::string(result == CheckResult::equal ? " " : ", ") + std::to_string(counts[result]) + " " +
           resultName(result);
  }
  out += "; " + std::to_string(missing) + " missing";
  if (layout.mode == LayoutMode::abi) out += "; abi layout of " + layout.target;
  return out + "\n";
}

std::string formatCheckJson(const std::vector<StructCheck>& checks, const CheckedLayout& layout) {
  Json structures = Json::array();
  for (const StructCheck& check : checks) structures.push_back(recordJson(check));
  Json counts;
  for (auto [result, count] : countsOf(checks)) counts[resultName(result)] = count;
  Json out;
  // Set before the other keys because ordered_json keeps insertion order. In packed mode out stays
  // null until the next assignment makes it an object.
  if (layout.mode == LayoutMode::abi) out = {{"layout", "abi"}, {"target", layout.target}};
  out["structures"] = structures;
  out["counts"] = counts;
  // Indents by one space and keeps non-ASCII characters. With replace, bytes that are not valid
  // UTF-8 become the replacement character; the default handler would throw.
  return out.dump(1, ' ', false, Json::error_handler_t::replace) + "\n";
}

int checkStatus(const std::vector<StructCheck>& checks, bool allowNotCheckable) {
  bool records = false;
  bool checked = false;
  for (const StructCheck& check : checks) {
    // allowNotCheckable does not excuse these two results, and one of them settles the status at
    // once.
    if (check.result == CheckResult::differs || check.result == CheckResult::missing) return 1;
    if (check.result == CheckResult::notCheckable && !allowNotCheckable) return 1;
    records = true;
    if (check.result != CheckResult::notCheckable) checked = true;
  }
  // A file none of whose structures C could find was not made from this header.
  return records && !checked ? 1 : 0;
}

#include "diff/diff.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <utility>

namespace {

using RecordKey = std::pair<std::string, int>;

// Occurrence of each record's name, counting the records before it: 1 for the first of a name.
template <typename Record>
std::vector<int> occurrencesOf(const std::vector<Record>& records) {
  std::map<std::string, int> seen;
  std::vector<int> result;
  for (const Record& record : records) result.push_back(++seen[record.name]);
  return result;
}

// Index of every record by its name and occurrence.
template <typename Record>
std::map<RecordKey, std::size_t> indexOf(const std::vector<Record>& records, const std::vector<int>& occurrences) {
  std::map<RecordKey, std::size_t> index;
  for (std::size_t at = 0; at < records.size(); ++at) index[{records[at].name, occurrences[at]}] = at;
  return index;
}

// Appends a change of a number field when the two values differ.
void compareNumber(std::vector<SdfFieldChange>& fields, const char* field, int32_t oldValue, int32_t newValue) {
  if (oldValue == newValue) return;
  SdfFieldChange change;
  change.field = field;
  change.oldNumber = oldValue;
  change.newNumber = newValue;
  fields.push_back(change);
}

// Appends a change of a text field when the two texts differ.
void compareText(std::vector<SdfFieldChange>& fields, const char* field, const std::string& oldValue,
                 const std::string& newValue) {
  if (oldValue == newValue) return;
  SdfFieldChange change;
  change.field = field;
  change.isText = true;
  change.oldText = oldValue;
  change.newText = newValue;
  fields.push_back(change);
}

// A derived count as a field value; counts beyond 32 bits stop at its limit.
int32_t clamped(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

// The differences of a member present in both files.
std::vector<SdfFieldChange> compareMember(const SdfMember& oldMember, const SdfMember& newMember) {
  std::vector<SdfFieldChange> fields;
  compareNumber(fields, "offset", oldMember.offset, newMember.offset);
  compareNumber(fields, "size", oldMember.size, newMember.size);
  compareText(fields, "typeName", oldMember.typeName, newMember.typeName);
  compareNumber(fields, "pointerDepth", oldMember.pointerDepth, newMember.pointerDepth);
  compareNumber(fields, "kind", oldMember.kind, newMember.kind);
  compareNumber(fields, "pointerKind", oldMember.pointerKind, newMember.pointerKind);
  compareNumber(fields, "present", oldMember.present, newMember.present);
  compareNumber(fields, "bit", clamped(oldMember.bit), clamped(newMember.bit));
  compareNumber(fields, "bits", clamped(oldMember.bits), clamped(newMember.bits));
  compareNumber(fields, "dropped", clamped(oldMember.droppedBits), clamped(newMember.droppedBits));
  compareNumber(fields, "elements", clamped(oldMember.elements), clamped(newMember.elements));
  return fields;
}

// The differences of a type present in both files.
std::vector<SdfFieldChange> compareType(const SdfType& oldType, const SdfType& newType) {
  std::vector<SdfFieldChange> fields;
  compareNumber(fields, "size", oldType.size, newType.size);
  compareText(fields, "baseName", oldType.baseName, newType.baseName);
  compareNumber(fields, "pointerDepth", oldType.pointerDepth, newType.pointerDepth);
  return fields;
}

// The change of kind for records[at], with its name and occurrence.
template <typename Change, typename Record>
Change changeOf(SdfChangeKind kind, const std::vector<Record>& records, const std::vector<int>& occurrences,
                std::size_t at) {
  Change change;
  change.kind = kind;
  change.name = records[at].name;
  change.occurrence = occurrences[at];
  change.record = records[at];
  change.at = at;
  return change;
}

// The rank of each matched record among the matched records of its own file:
// two files whose matched records come in another order differ by that order,
// however many records were added or removed around them.
std::vector<std::size_t> matchedRanks(const std::vector<std::size_t>& matchedAt, std::size_t size) {
  std::vector<std::size_t> ranks(size, 0);
  std::vector<std::size_t> sorted = matchedAt;
  std::sort(sorted.begin(), sorted.end());
  for (std::size_t rank = 0; rank < sorted.size(); ++rank) ranks[sorted[rank]] = rank;
  return ranks;
}

// Matches two lists of records by name and occurrence: the changed and added
// records in the new order, then the removed ones in the old order.
// compare(oldRecord, change) fills a matched change and returns false when the
// two are equal; a record that moved among the matched ones gets a "position"
// change (its place in each file, counted from 1) when positions count.
template <typename Change, typename Record, typename Compare>
std::vector<Change> matchRecords(const std::vector<Record>& oldRecords, const std::vector<Record>& newRecords,
                                 Compare compare, bool positions = true) {
  std::vector<int> oldOccurrences = occurrencesOf(oldRecords);
  std::vector<int> newOccurrences = occurrencesOf(newRecords);
  std::map<RecordKey, std::size_t> oldIndex = indexOf(oldRecords, oldOccurrences);
  std::vector<bool> matched(oldRecords.size(), false);
  std::vector<std::size_t> oldMatchedAt;
  for (std::size_t at = 0; at < newRecords.size(); ++at) {
    auto found = oldIndex.find({newRecords[at].name, newOccurrences[at]});
    if (found != oldIndex.end()) oldMatchedAt.push_back(found->second);
  }
  std::vector<std::size_t> oldRanks = matchedRanks(oldMatchedAt, oldRecords.size());
  std::size_t newRank = 0;
  std::vector<Change> changes;
  for (std::size_t at = 0; at < newRecords.size(); ++at) {
    Change change = changeOf<Change>(SdfChangeKind::added, newRecords, newOccurrences, at);
    auto found = oldIndex.find({change.name, change.occurrence});
    if (found != oldIndex.end()) {
      matched[found->second] = true;
      change.kind = SdfChangeKind::changed;
      bool moved = oldRanks[found->second] != newRank++ && positions;
      bool differs = compare(oldRecords[found->second], change);
      if (moved) {
        compareNumber(change.fields, "position", static_cast<int32_t>(found->second + 1),
                      static_cast<int32_t>(at + 1));
      }
      if (!differs && !moved) continue;
    }
    changes.push_back(change);
  }
  for (std::size_t at = 0; at < oldRecords.size(); ++at) {
    if (!matched[at]) changes.push_back(changeOf<Change>(SdfChangeKind::removed, oldRecords, oldOccurrences, at));
  }
  return changes;
}

// The members of a record that hold data: all but its padding members.
std::vector<SdfMember> dataMembers(const SdfStruct& record) {
  std::vector<SdfMember> members;
  for (const SdfMember& member : record.members) {
    if (!member.padding) members.push_back(member);
  }
  return members;
}

// Fills the change of a structure present in both files; false when nothing
// differs. Padding members are no members here: a gap that grows or shrinks
// shows as the offsets of the members after it, or as the size.
bool compareStruct(const SdfStruct& oldStruct, SdfStructChange& change) {
  std::vector<SdfMember> oldMembers = dataMembers(oldStruct);
  std::vector<SdfMember> newMembers = dataMembers(change.record);
  compareNumber(change.fields, "size", oldStruct.size, change.record.size);
  compareNumber(change.fields, "memberCount", static_cast<int32_t>(oldMembers.size()),
                static_cast<int32_t>(newMembers.size()));
  compareText(change.fields, "description", oldStruct.description, change.record.description);
  compareNumber(change.fields, "marker", oldStruct.marker, change.record.marker);
  compareNumber(change.fields, "seg16", oldStruct.seg16, change.record.seg16);
  compareNumber(change.fields, "union", oldStruct.isUnion, change.record.isUnion);
  change.members = matchRecords<SdfMemberChange>(
      oldMembers, newMembers, [](const SdfMember& oldMember, SdfMemberChange& member) {
        member.fields = compareMember(oldMember, member.record);
        return !member.fields.empty();
      });
  return !change.fields.empty() || !change.members.empty();
}

// The mark that begins a text line of a change.
const char* prefixOf(SdfChangeKind kind) {
  return kind == SdfChangeKind::added ? "+ " : kind == SdfChangeKind::removed ? "- " : "~ ";
}

// The kind of a change as its JSON text.
const char* nameOf(SdfChangeKind kind) {
  return kind == SdfChangeKind::added ? "added" : kind == SdfChangeKind::removed ? "removed" : "changed";
}

// A quoted name, followed by " #N" for the second and later records of that name.
std::string labelOf(const std::string& name, int occurrence) {
  std::string label = quoteText(name, false);
  if (occurrence > 1) label += " #" + std::to_string(occurrence);
  return label;
}

// The text label of a field; an offset is shown in decimal and hex.
std::string numberText(const std::string& field, int32_t value) {
  char text[64];
  if (field == "offset") {
    std::snprintf(text, sizeof text, "%d (0x%x)", value, static_cast<unsigned>(value));
  } else {
    std::snprintf(text, sizeof text, "%d", value);
  }
  return text;
}

// " label old -> new" for each changed field.
std::string fieldsText(const std::vector<SdfFieldChange>& fields) {
  std::string out;
  for (const SdfFieldChange& change : fields) {
    const std::string& field = change.field;
    const char* label = field == "memberCount" ? "members"
                        : field == "typeName"  ? "type"
                        : field == "baseName"  ? "base"
                                               : field.c_str();
    out += " " + std::string(label) + " ";
    if (change.isText) {
      out += quoteText(change.oldText, false) + " -> " + quoteText(change.newText, false);
    } else {
      out += numberText(field, change.oldNumber) + " -> " + numberText(field, change.newNumber);
    }
  }
  return out;
}

// A whole member: offset, size, type name and pointer depth.
std::string memberText(const SdfMember& member) {
  return " offset " + numberText("offset", member.offset) + " size " + std::to_string(member.size) + " type " +
         quoteText(member.typeName, false) + " pointerDepth " + std::to_string(member.pointerDepth) +
         (member.padding ? " padding" : "");
}

// One member line, indented under its structure.
std::string memberLine(const char* prefix, const std::string& label, const std::string& rest) {
  return std::string(prefix) + "  member " + label + rest + "\n";
}

// A structure change: its line, then its member lines (all members of an added or removed one).
std::string structText(const SdfStructChange& change) {
  const char* prefix = prefixOf(change.kind);
  std::string out = std::string(prefix) + "struct " + labelOf(change.name, change.occurrence);
  if (change.kind != SdfChangeKind::changed) {
    out += " size " + std::to_string(change.record.size) + " members " + std::to_string(change.record.memberCount) +
           "\n";
    std::vector<int> occurrences = occurrencesOf(change.record.members);
    for (std::size_t at = 0; at < change.record.members.size(); ++at) {
      const SdfMember& member = change.record.members[at];
      out += memberLine(prefix, labelOf(member.name, occurrences[at]), memberText(member));
    }
    return out;
  }
  out += fieldsText(change.fields) + "\n";
  for (const SdfMemberChange& member : change.members) {
    std::string rest = member.kind == SdfChangeKind::changed ? fieldsText(member.fields) : memberText(member.record);
    out += memberLine(prefixOf(member.kind), labelOf(member.name, member.occurrence), rest);
  }
  return out;
}

// A type change: one line.
std::string typeText(const SdfTypeChange& change) {
  std::string out = std::string(prefixOf(change.kind)) + "type " + labelOf(change.name, change.occurrence);
  if (change.kind == SdfChangeKind::changed) return out + fieldsText(change.fields) + "\n";
  return out + " size " + std::to_string(change.record.size) + " base " + quoteText(change.record.baseName, false) +
         " pointerDepth " + std::to_string(change.record.pointerDepth) + "\n";
}

// {"field": {"old": ..., "new": ...}, ...}
std::string fieldsJson(const std::vector<SdfFieldChange>& fields) {
  std::string out = "{";
  for (std::size_t at = 0; at < fields.size(); ++at) {
    const SdfFieldChange& change = fields[at];
    if (at) out += ", ";
    out += quoteText(change.field, true) + ": {\"old\": ";
    out += change.isText ? quoteText(change.oldText, true) : std::to_string(change.oldNumber);
    out += ", \"new\": ";
    out += change.isText ? quoteText(change.newText, true) : std::to_string(change.newNumber);
    out += "}";
  }
  return out + "}";
}

// The fields every change object begins with.
std::string headJson(SdfChangeKind kind, const std::string& name, int occurrence) {
  return "{\"change\": \"" + std::string(nameOf(kind)) + "\", \"name\": " + quoteText(name, true) +
         ", \"occurrence\": " + std::to_string(occurrence);
}

// The fields a member change begins with: a bit-field by its name without its
// widths, as the dump's JSON gives it, with the text of the file as its "declarator".
std::string memberHeadJson(const SdfMemberChange& member) {
  if (!member.record.bitField) return headJson(member.kind, member.name, member.occurrence);
  return "{\"change\": \"" + std::string(nameOf(member.kind)) + "\", \"name\": " +
         quoteText(bitFieldName(member.name), true) + ", \"declarator\": " + quoteText(member.name, true) +
         ", \"occurrence\": " + std::to_string(member.occurrence);
}

// "old" for a removed record, "new" for an added one.
std::string recordKey(SdfChangeKind kind) { return kind == SdfChangeKind::removed ? ", \"old\": " : ", \"new\": "; }

// A structure change as JSON: the whole record when added or removed, else its fields and member changes.
std::string structJson(const SdfStructChange& change) {
  std::string out = headJson(change.kind, change.name, change.occurrence);
  if (change.kind != SdfChangeKind::changed) return out + recordKey(change.kind) + formatStructJson(change.record, "  ") + "}";
  out += ", \"fields\": " + fieldsJson(change.fields) + ", \"members\": [";
  for (std::size_t at = 0; at < change.members.size(); ++at) {
    const SdfMemberChange& member = change.members[at];
    out += at ? ",\n    " : "\n    ";
    out += memberHeadJson(member);
    if (member.kind == SdfChangeKind::changed) {
      out += ", \"fields\": " + fieldsJson(member.fields) + "}";
    } else {
      out += recordKey(member.kind) + formatMemberJson(member.record) + "}";
    }
  }
  return out + "]}";
}

// A type change as JSON: the whole record when added or removed, else its fields.
std::string typeJson(const SdfTypeChange& change) {
  std::string out = headJson(change.kind, change.name, change.occurrence);
  if (change.kind == SdfChangeKind::changed) return out + ", \"fields\": " + fieldsJson(change.fields) + "}";
  return out + recordKey(change.kind) + formatTypeJson(change.record, change.at + 1) + "}";
}

}  // namespace

SdfDiff diffSdf(const SdfFile& oldFile, const SdfFile& newFile) {
  SdfDiff diff;
  diff.structs = matchRecords<SdfStructChange>(oldFile.structs, newFile.structs, compareStruct);
  // The order of the type table is no layout: a member added in one
  // structure can move the types its declarations bring in.
  diff.types = matchRecords<SdfTypeChange>(
      oldFile.types, newFile.types,
      [](const SdfType& oldType, SdfTypeChange& change) {
        change.fields = compareType(oldType, change.record);
        return !change.fields.empty();
      },
      false);
  return diff;
}

bool sdfLayoutsEqual(const SdfDiff& diff) { return diff.structs.empty() && diff.types.empty(); }

std::string formatDiffText(const SdfDiff& diff) {
  std::string out;
  for (const SdfStructChange& change : diff.structs) out += structText(change);
  for (const SdfTypeChange& change : diff.types) out += typeText(change);
  return out;
}

std::string formatDiffJson(const SdfDiff& diff) {
  std::string out = std::string("{\"equal\": ") + (sdfLayoutsEqual(diff) ? "true" : "false") + ", \"structs\": [";
  for (std::size_t at = 0; at < diff.structs.size(); ++at) {
    out += at ? ",\n  " : "\n  ";
    out += structJson(diff.structs[at]);
  }
  out += "],\n \"types\": [";
  for (std::size_t at = 0; at < diff.types.size(); ++at) {
    out += at ? ",\n  " : "\n  ";
    out += typeJson(diff.types[at]);
  }
  return out + "]}\n";
}

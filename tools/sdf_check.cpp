#include "sdf_check.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <map>
#include <optional>
#include <string_view>
#include <utility>

#include "sdf_c_checks.h"

namespace {

// One member as the comparison sees it: a name and its place, and what the
// pairing of the file's members with C's fields needs.
struct Slot {
  std::string name;
  bool anonymous = false;  // an aggregate without a name: '{' in the file, an unnamed record field in C
  std::string tag;         // C: the tag of the field's structure or union type
  bool holder = false;     // file: the member that holds a nested aggregate
  bool joined = false;     // file: a later declarator of a joined member, without a record of its own
  std::string text;        // file: the whole member name
  MemberPlace place;
  int firstLine = 0;       // C: the lines of the declaration
  int lastLine = 0;
  std::string rule;        // model: the last documented difference applied up to this member
};

struct Model {
  std::vector<Slot> slots;
  int64_t size = 0;
  std::string rule;        // the last documented difference applied in the record
};

// Where a comparison first finds the two layouts apart.
struct PartAt {
  enum Kind { none, layout, missingInFile, missingInC, joined, size } kind = none;
  std::size_t i = 0;  // the file's slot
  std::size_t j = 0;  // the reference's slot
};

constexpr std::size_t kEnd = SIZE_MAX;

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The text before the first of the characters, trimmed.
std::string before(std::string_view text, const char* characters) {
  return std::string(trimmed(text.substr(0, text.find_first_of(characters))));
}

// A bit-field width as vx reads it; 0 when it is not a number (vx then adds nothing).
int64_t widthOf(std::string_view text) {
  std::string digits(trimmed(text));
  char* end = nullptr;
  long width = std::strtol(digits.c_str(), &end, 10);
  return end == digits.c_str() ? 0 : width;
}

// The file's members as slots: one per declarator, bit positions counted as vx fills its units.
std::vector<Slot> fileSlots(const SdfStruct& record, bool isUnion) {
  std::vector<Slot> slots;
  bool unitOpen = false;
  int64_t unitOffset = 0, unitSize = 0, unitBits = 0;
  for (const SdfMember& member : record.members) {
    std::string_view text = trimmed(member.name);
    bool holder = member.name == member.typeName;
    bool bitForm = text.find(':') != std::string_view::npos && member.typeName != "unsigned" && member.kind != 4;
    if (!text.empty() && text.front() == '{') bitForm = false;
    std::size_t start = 0;
    for (int piece = 0; start <= text.size(); ++piece) {
      std::size_t comma = (!text.empty() && text.front() == '{') ? std::string_view::npos : text.find(',', start);
      std::string_view declarator = text.substr(start, comma == std::string_view::npos ? std::string_view::npos
                                                                                          : comma - start);
      start = comma == std::string_view::npos ? text.size() + 1 : comma + 1;
      Slot slot;
      slot.text = member.name;
      slot.holder = holder;
      slot.anonymous = !text.empty() && text.front() == '{';
      slot.name = slot.anonymous ? std::string(text) : before(declarator, "[:");
      slot.place.present = true;
      slot.place.offset = member.offset;
      slot.place.size = member.size;
      std::size_t colon = declarator.find(':');
      if (bitForm && colon != std::string_view::npos) {
        slot.place.bitField = true;
        slot.place.width = widthOf(declarator.substr(colon + 1));
        if (!(unitOpen && unitOffset == member.offset && unitSize == member.size)) unitBits = 0;
        slot.place.bit = isUnion ? 0 : member.offset * 8 + unitBits;
        unitBits += slot.place.width;
        unitOpen = unitBits < member.size * 8;
        if (!unitOpen) unitBits = 0;
        unitOffset = member.offset;
        unitSize = member.size;
      } else {
        unitOpen = false;
        unitBits = 0;
        if (piece > 0) slot.joined = true;
      }
      slots.push_back(slot);
    }
  }
  return slots;
}

// C's fields as slots.
std::vector<Slot> cSlots(const CRecord& record) {
  std::vector<Slot> slots;
  for (const CField& field : record.fields) {
    Slot slot;
    slot.name = field.name;
    slot.anonymous = field.name.empty() && field.element == CElementKind::record && !field.bitField;
    slot.tag = field.tag;
    slot.place.present = true;
    slot.place.offset = field.bitOffset / 8;
    slot.place.size = field.size;
    slot.place.bitField = field.bitField;
    slot.place.bit = field.bitOffset;
    slot.place.width = field.bitWidth;
    slot.firstLine = field.firstLine;
    slot.lastLine = field.lastLine;
    slots.push_back(slot);
  }
  return slots;
}

// The model's layout of a record, memoised by record index.
class ModelBuilder {
 public:
  explicit ModelBuilder(const CLayouts& layouts) : layouts_(layouts), models_(layouts.records.size()) {}

  const Model& of(int index) {
    if (!models_[index]) models_[index] = build(layouts_.records[index]);
    return *models_[index];
  }

 private:
  // The size vx gives a field that is not a bit-field; rule names a documented difference that changed it.
  int64_t sizeOf(const CField& field, std::string& rule) {
    int64_t element = field.elementSize;
    if (field.element == CElementKind::floating) {
      element = 8;
      if (field.elementCount > 0) rule = "float-8-bytes";
    } else if (field.element == CElementKind::record && field.record >= 0 &&
               layouts_.records[field.record].size >= 0) {
      const Model& inner = of(field.record);
      if (inner.size != layouts_.records[field.record].size) rule = inner.rule;
      element = inner.size;
    }
    int64_t size = element * field.elementCount;
    if (field.typedefDimension && size != field.size) rule = "array-typedef";
    return size;
  }

  Model build(const CRecord& record) {
    Model model;
    std::vector<Slot> slots = cSlots(record);
    int64_t offset = 0, unionSize = 1, bitCount = 0, unitSize = 0;
    std::string rule;
    auto place = [&](int64_t size) {
      if (!record.isUnion) offset += size;
      else if (size > unionSize) unionSize = size;
    };
    auto closeUnit = [&] {
      place(unitSize);
      bitCount = 0;
      rule = "partly-filled-unit";
    };
    for (std::size_t at = 0; at < record.fields.size(); ++at) {
      const CField& field = record.fields[at];
      Slot& slot = slots[at];
      if (field.bitField) {
        if (bitCount != 0 && field.size != unitSize) closeUnit();
        slot.place.offset = offset;
        slot.place.bit = record.isUnion ? 0 : offset * 8 + bitCount;
        bitCount += field.bitWidth;
        unitSize = field.size;
        if (bitCount >= unitSize * 8) {
          if (bitCount > unitSize * 8) rule = "bits-past-unit";
          place(unitSize);
          bitCount = 0;
        }
      } else {
        if (bitCount != 0) closeUnit();
        slot.place.offset = offset;
        slot.place.size = sizeOf(field, rule);
        slot.place.bit = offset * 8;
        place(slot.place.size);
      }
      slot.rule = rule;
    }
    if (bitCount != 0) closeUnit();
    model.size = record.isUnion ? unionSize : offset;
    model.rule = rule;
    model.slots = std::move(slots);
    return model;
  }

  const CLayouts& layouts_;
  std::vector<std::optional<Model>> models_;
};

// vx keeps 32 characters of a name.
constexpr std::size_t kNameLimit = 32;

// True when a name of the file is C's name, or C's name cut where vx cuts it.
bool sameName(const std::string& fileName, const std::string& cName) {
  if (fileName.size() == kNameLimit) return cName.compare(0, kNameLimit, fileName) == 0;
  return fileName == cName;
}

// True when a file slot and a reference slot name the same member.
bool sameMember(const Slot& file, const Slot& reference) {
  if (file.anonymous) return reference.anonymous;
  return sameName(file.name, reference.name) ||
         (file.holder && !reference.tag.empty() && sameName(file.name, reference.tag));
}

// The entry of names whose name is name, or the only one that name is cut from; end() when none or several.
std::map<std::string, int>::const_iterator findName(const std::map<std::string, int>& names, const std::string& name) {
  auto found = names.find(name);
  if (found != names.end() || name.size() != kNameLimit) return found;
  found = names.lower_bound(name);
  if (found == names.end() || found->first.compare(0, kNameLimit, name) != 0) return names.end();
  auto next = std::next(found);
  if (next != names.end() && next->first.compare(0, kNameLimit, name) == 0) return names.end();
  return found;
}

// True when two places agree: bytes for a plain member, bits for a bit-field.
bool samePlace(const MemberPlace& a, const MemberPlace& b) {
  if (a.bitField != b.bitField || a.size != b.size) return false;
  return a.bitField ? a.bit == b.bit && a.width == b.width : a.offset == b.offset;
}

// Walks the two member lists in order and returns where they first part.
PartAt firstPart(const std::vector<Slot>& file, int64_t fileSize, const std::vector<Slot>& reference,
                 int64_t referenceSize) {
  std::size_t i = 0, j = 0;
  while (i < file.size() && j < reference.size()) {
    if (sameMember(file[i], reference[j])) {
      if (file[i].joined) return {PartAt::joined, i, j};
      if (!samePlace(file[i].place, reference[j].place)) return {PartAt::layout, i, j};
      ++i;
      ++j;
      continue;
    }
    for (std::size_t later = j + 1; later < reference.size(); ++later) {
      if (sameMember(file[i], reference[later])) return {PartAt::missingInFile, i, j};
    }
    return {PartAt::missingInC, i, j};
  }
  if (j < reference.size()) return {PartAt::missingInFile, i, j};
  if (i < file.size()) return {PartAt::missingInC, i, j};
  if (fileSize != referenceSize) return {PartAt::size, kEnd, kEnd};
  return {};
}

// True when part a lies before part b in the walk.
bool comesBefore(const PartAt& a, const PartAt& b) { return std::make_pair(a.j, a.i) < std::make_pair(b.j, b.i); }

// vx's messages by the line they name.
using MessageIndex = std::multimap<int, const VxMessage*>;

// vx counts a line that is longer than its read as two, so its line numbers
// run a little ahead of the file's; a message names a member's line when it
// lies this far behind the declaration at most and shows the member's name.
constexpr int kLineDrift = 64;

// True when text holds name as a whole word.
bool holdsWord(const std::string& text, const std::string& name) {
  auto isWordCharacter = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
    bool starts = at == 0 || !isWordCharacter(text[at - 1]);
    bool ends = at + name.size() >= text.size() || !isWordCharacter(text[at + name.size()]);
    if (starts && ends) return true;
  }
  return false;
}

// vx's first message about a declaration of the header: on its lines, or a
// little after them and naming it. Empty when there is none.
std::string messageOn(const MessageIndex& messages, const Slot& field) {
  if (field.firstLine <= 0) return {};
  int last = std::max(field.firstLine, field.lastLine);
  for (auto found = messages.lower_bound(field.firstLine); found != messages.end(); ++found) {
    if (found->first > last + kLineDrift) break;
    if (field.name.empty() ? found->first <= last : holdsWord(found->second->text, field.name)) {
      return found->second->text;
    }
  }
  return {};
}

// A part with both places, C's from C's own layout; the cause is filled by the caller.
LayoutPart describe(const PartAt& at, const std::vector<Slot>& file, const std::vector<Slot>& c, int64_t fileSize,
                    int64_t cSize) {
  LayoutPart part;
  if (at.kind == PartAt::size) {
    part.atSize = true;
    part.file = {true, 0, fileSize};
    part.c = {true, 0, cSize};
    return part;
  }
  if (at.kind == PartAt::missingInC) {
    part.member = file[at.i].name;
    part.file = file[at.i].place;
    return part;
  }
  part.member = c[at.j].name;
  if (c[at.j].anonymous) part.member = at.i < file.size() && file[at.i].anonymous ? file[at.i].name : "(anonymous)";
  if (at.kind == PartAt::layout) part.file = file[at.i].place;
  part.c = c[at.j].place;
  return part;
}

// The cause of a part that the model does not explain, with vx's message where it gave one.
void explainUnmodelled(LayoutPart& part, const PartAt& at, const std::vector<Slot>& file, const std::vector<Slot>& c,
                       const MessageIndex& messages) {
  part.cause = "other";
  switch (at.kind) {
    case PartAt::missingInFile:
      part.cause = "dropped-member";
      part.note = messageOn(messages, c[at.j]);
      if (part.note.empty()) part.note = "vx wrote no member for it";
      break;
    case PartAt::joined:
      part.note = "vx keeps it in the one member \"" + file[at.i].text + "\"";
      break;
    case PartAt::missingInC:
      part.note = "C has no member of that name here";
      break;
    case PartAt::layout:
      part.note = messageOn(messages, c[at.j]);
      break;
    default:
      break;
  }
}

// The structure record that holds each nested aggregate, with the index of the
// member that holds it; -1 for a record at the top level. A holder's nested
// aggregates are the latest records before it that nobody claimed yet.
std::vector<std::pair<int, std::size_t>> holdersOf(const SdfFile& file) {
  std::vector<std::pair<int, std::size_t>> holders(file.structs.size(), {-1, 0});
  std::vector<std::size_t> unclaimed;
  for (std::size_t at = 0; at < file.structs.size(); ++at) {
    const SdfStruct& record = file.structs[at];
    for (std::size_t m = record.members.size(); m-- > 0;) {
      const SdfMember& member = record.members[m];
      if (member.name != member.typeName) continue;
      for (std::size_t u = unclaimed.size(); u-- > 0;) {
        if (file.structs[unclaimed[u]].name != member.name) continue;
        holders[unclaimed[u]] = {static_cast<int>(at), m};
        unclaimed.erase(unclaimed.begin() + static_cast<std::ptrdiff_t>(u));
        break;
      }
    }
    unclaimed.push_back(at);
  }
  return holders;
}

class Checker {
 public:
  Checker(const SdfFile& file, const CLayouts& layouts, const std::vector<VxMessage>& messages)
      : file_(file), layouts_(layouts), models_(layouts), holders_(holdersOf(file)),
        resolved_(file.structs.size()) {
    for (const VxMessage& message : messages) messages_.emplace(message.line, &message);
  }

  StructCheck check(std::size_t at) {
    StructCheck result;
    result.record = at;
    result.name = file_.structs[at].name;
    result.fileSize = file_.structs[at].size;
    const Resolution& found = resolve(at);
    result.spelling = found.spelling;
    if (found.index < 0) {
      result.reason = found.reason;
      return result;
    }
    compare(at, found.index, result);
    return result;
  }

 private:
  struct Resolution {
    bool done = false;
    int index = -1;
    std::string spelling;
    std::string reason;
  };

  // The C record of a top-level structure record: by tag or typedef name, as vx's file suggests.
  Resolution byName(std::size_t at) {
    Resolution found;
    const std::string& name = file_.structs[at].name;
    std::string why;
    std::string spelling = cTypeOfRecord(file_, at, why);
    if (spelling.empty()) {
      found.reason = why;
      return found;
    }
    bool tagFirst = spelling.rfind("struct ", 0) == 0 || spelling.rfind("union ", 0) == 0;
    auto tag = findName(layouts_.tags, name);
    auto alias = findName(layouts_.typedefs, name);
    bool haveTag = tag != layouts_.tags.end();
    bool haveAlias = alias != layouts_.typedefs.end() && alias->second >= 0;
    if (haveTag && (tagFirst || !haveAlias)) {
      found.index = tag->second;
      found.spelling = (layouts_.records[tag->second].isUnion ? "union " : "struct ") + tag->first;
    } else if (haveAlias) {
      found.index = alias->second;
      found.spelling = alias->first;
    } else if (alias != layouts_.typedefs.end() ||
               std::find(layouts_.declaredTags.begin(), layouts_.declaredTags.end(), name) !=
                   layouts_.declaredTags.end()) {
      found.reason = "C declares it but does not define it";
    } else {
      found.reason = "the header defines no structure, union or typedef of that name";
    }
    return found;
  }

  // The C record of a nested aggregate: the type of the field of its holder that holds it.
  Resolution byHolder(std::size_t at) {
    Resolution found;
    auto [holder, member] = holders_[at];
    const Resolution& outer = resolve(static_cast<std::size_t>(holder));
    if (outer.index < 0) {
      found.reason = "the structure that holds it is not checkable";
      return found;
    }
    const SdfStruct& holderRecord = file_.structs[holder];
    SdfStruct single = holderRecord;
    single.members = {holderRecord.members[member]};
    Slot wanted = fileSlots(single, false).front();
    const CRecord& record = layouts_.records[outer.index];
    for (const CField& field : record.fields) {
      Slot slot = cSlots(CRecord{"", false, 0, 1, "", {field}}).front();
      if (field.element != CElementKind::record || field.record < 0 || !sameMember(wanted, slot)) continue;
      found.index = field.record;
      found.spelling = "the type of " + outer.spelling + "." + (field.name.empty() ? "(anonymous)" : field.name);
      return found;
    }
    found.reason = "C has no member of " + outer.spelling + " that holds it";
    return found;
  }

  const Resolution& resolve(std::size_t at) {
    Resolution& slot = resolved_[at];
    if (slot.done) return slot;
    Resolution found = holders_[at].first >= 0 ? byHolder(at) : byName(at);
    if (found.index >= 0 && !layouts_.records[found.index].problem.empty()) {
      found.reason = layouts_.records[found.index].problem;
      found.index = -1;
    }
    found.done = true;
    resolved_[at] = found;
    return resolved_[at];
  }

  // Compares record at of the file with C record index and fills the result.
  void compare(std::size_t at, int index, StructCheck& result) {
    const CRecord& record = layouts_.records[index];
    const SdfStruct& structure = file_.structs[at];
    result.cSize = record.size;
    std::vector<Slot> file = fileSlots(structure, record.isUnion);
    std::vector<Slot> c = cSlots(record);
    PartAt againstC = firstPart(file, structure.size, c, record.size);
    if (againstC.kind == PartAt::none) {
      result.result = CheckResult::equal;
      return;
    }
    const Model& model = models_.of(index);
    PartAt againstModel = firstPart(file, structure.size, model.slots, model.size);
    bool explained = againstModel.kind == PartAt::none || comesBefore(againstC, againstModel);
    LayoutPart first = describe(againstC, file, c, structure.size, record.size);
    if (explained) {
      first.cause = againstC.kind == PartAt::size ? model.rule : model.slots[againstC.j].rule;
      if (first.cause.empty()) first.cause = "other";
    } else {
      explainUnmodelled(first, againstC, file, c, messages_);
    }
    result.parts.push_back(first);
    if (explained && againstModel.kind == PartAt::none) {
      result.result = CheckResult::modelDifference;
      return;
    }
    result.result = CheckResult::differs;
    if (explained) {
      LayoutPart beyond = describe(againstModel, file, c, structure.size, record.size);
      explainUnmodelled(beyond, againstModel, file, c, messages_);
      result.parts.push_back(beyond);
    }
  }

  const SdfFile& file_;
  const CLayouts& layouts_;
  ModelBuilder models_;
  std::vector<std::pair<int, std::size_t>> holders_;
  std::vector<Resolution> resolved_;
  MessageIndex messages_;
};

}  // namespace

std::vector<StructCheck> checkLayouts(const SdfFile& file, const CLayouts& layouts,
                                      const std::vector<VxMessage>& messages) {
  Checker checker(file, layouts, messages);
  std::vector<StructCheck> checks;
  for (std::size_t at = 0; at < file.structs.size(); ++at) checks.push_back(checker.check(at));
  return checks;
}

const char* resultName(CheckResult result) {
  switch (result) {
    case CheckResult::equal:
      return "equal";
    case CheckResult::differs:
      return "differs";
    case CheckResult::modelDifference:
      return "model-difference";
    case CheckResult::notCheckable:
      break;
  }
  return "not-checkable";
}

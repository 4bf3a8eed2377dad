#include "check/sdf_check.h"

#include <algorithm>
#include <map>
#include <string_view>
#include <utility>

#include "check/check_slots.h"
#include "check/layout_model.h"
#include "sdf/sdf_file.h"

namespace {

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

// vx's messages by the line they name.
using MessageIndex = std::multimap<int, const VxMessage*>;

// vx counts a line that is longer than its read as two, so its line numbers
// run a little ahead of the file's; a message names a member's line when it
// lies this far behind the declaration at most and shows the member's name.
constexpr int kLineDrift = 64;

// True when text holds name as a whole word.
bool holdsWord(const std::string& text, const std::string& name) {
  for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
    bool starts = at == 0 || !isCIdentifierCharacter(text[at - 1]);
    bool ends = at + name.size() >= text.size() || !isCIdentifierCharacter(text[at + name.size()]);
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
      : file_(file), layouts_(layouts), models_(layouts), holders_(holdersOf(file)), resolved_(file.structs.size()) {
    for (const VxMessage& message : messages) messages_.emplace(message.line, &message);
    // A holder always comes after the records it holds, so resolving from the
    // last record down finds every holder resolved already: no recursion
    // grows with the depth of the nesting.
    for (std::size_t at = resolved_.size(); at-- > 0;) resolve(at);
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

  // The names C gives record at and its members, paired in order as the check pairs them.
  CNamesOfRecord names(std::size_t at) {
    CNamesOfRecord out;
    const SdfStruct& structure = file_.structs[at];
    out.members.assign(structure.members.size(), "");
    out.memberReasons.assign(structure.members.size(), "");
    const Resolution& found = resolve(at);
    if (found.index < 0 || found.cName.empty()) {
      out.reason = found.index < 0 ? found.reason : "C has no name for " + found.spelling;
      return out;
    }
    out.type = found.cName;
    const CRecord& record = layouts_.records[found.index];
    std::vector<Slot> c = cSlots(record);
    std::vector<int> paired = pairMembers(fileSlots(structure, record.isUnion, &c), c, structure.members.size());
    for (std::size_t m = 0; m < structure.members.size(); ++m) {
      std::string& reason = out.memberReasons[m];
      if (paired[m] < 0) {
        reason = "C has no member of that name here";
      } else if (c[paired[m]].place.bitField) {
        reason = "a bit-field";
      } else if (c[paired[m]].name.empty()) {
        reason = "an anonymous member in C";
      } else {
        out.members[m] = c[paired[m]].name;
      }
    }
    return out;
  }

 private:
  struct Resolution {
    bool done = false;
    int index = -1;
    std::string spelling;
    std::string cName;  // the spelling C accepts: "struct TAG", "union TAG" or a typedef name
    std::string path;   // how C reaches it: its spelling, or its holder's path and the member
    std::string reason;
  };

  // The C record of a top-level structure record: by tag or typedef name, as vx's file suggests.
  Resolution byName(std::size_t at) {
    Resolution found;
    const std::string& name = file_.structs[at].name;
    if (!isCIdentifier(name)) {
      found.reason = "its name is not a C name";
      return found;
    }
    bool tagFirst = !prefersTypedefName(file_, at);
    auto tag = findName(layouts_.tags, name);
    auto alias = findName(layouts_.typedefs, name);
    bool haveTag = tag != layouts_.tags.end();
    bool haveAlias = alias != layouts_.typedefs.end() && alias->second >= 0;
    if (haveTag && (tagFirst || !haveAlias)) {
      found.index = tag->second;
      found.spelling = (layouts_.records[tag->second].isUnion ? "union " : "struct ") + tag->first;
      found.cName = found.spelling;
      found.path = found.spelling;
    } else if (haveAlias) {
      found.index = alias->second;
      found.spelling = alias->first;
      found.cName = found.spelling;
      found.path = found.spelling;
    } else if (alias != layouts_.typedefs.end() || std::find(layouts_.declaredTags.begin(), layouts_.declaredTags.end(),
                                                             name) != layouts_.declaredTags.end()) {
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
    const CRecord& record = layouts_.records[outer.index];
    std::vector<Slot> c = cSlots(record);
    std::vector<int> paired = pairMembers(fileSlots(holderRecord, record.isUnion, &c), c, holderRecord.members.size());
    const CField* field = paired[member] >= 0 ? &record.fields[paired[member]] : nullptr;
    if (field == nullptr || field->element != CElementKind::record || field->record < 0) {
      found.reason = "C has no member of " + outer.spelling + " that holds it";
      return found;
    }
    found.index = field->record;
    found.path = outer.path + "." + (field->name.empty() ? "(anonymous)" : field->name);
    found.spelling = "the type of " + found.path;
    const CRecord& inner = layouts_.records[field->record];
    if (!inner.tag.empty()) found.cName = (inner.isUnion ? "union " : "struct ") + inner.tag;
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
    std::vector<Slot> c = cSlots(record);
    std::vector<Slot> file = fileSlots(structure, record.isUnion, &c);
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

std::vector<CNamesOfRecord> cNamesFromHeader(const SdfFile& file, const CLayouts& layouts) {
  Checker checker(file, layouts, {});
  std::vector<CNamesOfRecord> names;
  for (std::size_t at = 0; at < file.structs.size(); ++at) names.push_back(checker.names(at));
  return names;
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

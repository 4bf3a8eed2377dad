#include "check/check.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "check/slots.h"
#include "check/layout_model.h"
#include "sdf/file.h"

namespace {

// The record of an exact name, or -1 (also for a typedef of an incomplete type).
int exactName(const std::map<std::string, int>& names, const std::string& name) {
  auto found = names.find(name);
  return found != names.end() ? found->second : -1;
}

// True when name is the first 32 characters of full (or full itself).
bool cutFrom(const std::string& name, const std::string& full) {
  return name.size() == kNameLimit && full.compare(0, kNameLimit, name) == 0;
}

// The records of the names that name may have been cut from, by index (the order of the header).
std::vector<int> recordsCutTo(const std::map<std::string, int>& names, const std::string& name) {
  std::vector<int> records;
  for (auto found = names.lower_bound(name); found != names.end() && cutFrom(name, found->first); ++found) {
    if (found->second >= 0) records.push_back(found->second);
  }
  return records;
}

// "struct TAG" or "union TAG".
std::string tagSpelling(const CRecord& record) {
  return (record.isUnion ? "union " : "struct ") + (record.tag.empty() ? record.madeName : record.tag);
}

// True when a name of the selection is name, as vx cuts names.
bool selects(const CheckSelection& selection, const std::string& name) {
  if (selection.all) return true;
  for (const std::string& wanted : selection.names) {
    if (wanted.substr(0, kNameLimit) == name.substr(0, kNameLimit)) return true;
  }
  return false;
}

// vx's messages by the line they name.
using MessageIndex = std::multimap<int, const VxMessage*>;

// vx counts a line that is longer than its read as two, so its line numbers
// run a little ahead of the file's; a message names a member's line when it
// lies this far behind the declaration at most and shows the member's name.
constexpr int kLineDrift = 64;

// True when text holds name as a whole word.
bool holdsWord(const std::string& text, std::string_view name) {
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
    if (field.name.empty() || field.anonymous ? found->first <= last : holdsWord(found->second->text, field.name)) {
      return found->second->text;
    }
  }
  return {};
}

// vx's first message about a record of the header: on its lines, or a little
// after them and naming it. Empty when there is none.
// A file's path as the user would write it: from the current directory when it lies below it.
std::string shownPath(const std::string& path) {
  std::error_code failed;
  std::filesystem::path relative = std::filesystem::proximate(path, failed);
  if (failed || relative.empty() || *relative.begin() == "..") return path;
  return relative.string();
}

std::string messageOnRecord(const MessageIndex& messages, const CRecord& record, const std::string& name) {
  for (auto found = messages.lower_bound(record.firstLine); found != messages.end(); ++found) {
    if (found->first <= record.lastLine) return found->second->text;
    if (found->first > record.lastLine + kLineDrift) break;
    if (!name.empty() && holdsWord(found->second->text, name)) return found->second->text;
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
  if (c[at.j].anonymous && at.i < file.size() && file[at.i].anonymous) part.member = file[at.i].name;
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
      part.note = "vx keeps it in the one member \"" + std::string(file[at.i].text) + "\"";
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
      if (member.name != member.typeName || member.pointerDepth != 0) continue;  // a pointer holds no body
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

// For each top-level record, how many top-level records of its name come
// before it: the pairing of names that vx cut with C's records in order.
std::vector<std::size_t> occurrencesOf(const SdfFile& file, const std::vector<std::pair<int, std::size_t>>& holders) {
  std::vector<std::size_t> occurrences(file.structs.size());
  std::unordered_map<std::string_view, std::size_t> seen;
  for (std::size_t at = 0; at < file.structs.size(); ++at) {
    if (holders[at].first < 0) occurrences[at] = seen[file.structs[at].name]++;
  }
  return occurrences;
}

// Where C reaches each record without a name of its own: the record and the
// field whose type it is (-1 for a named record or one no field holds).
std::vector<std::pair<int, const CField*>> anonymousHolders(const CLayouts& layouts) {
  std::vector<std::pair<int, const CField*>> holders(layouts.records.size(), {-1, nullptr});
  for (std::size_t at = 0; at < layouts.records.size(); ++at) {
    for (const CField& field : layouts.records[at].fields) {
      if (field.element != CElementKind::record || field.record < 0) continue;
      const CRecord& inner = layouts.records[field.record];
      if (inner.tag.empty() && inner.typedefNames.empty() && holders[field.record].first < 0) {
        holders[field.record] = {static_cast<int>(at), &field};
      }
    }
  }
  return holders;
}

class Checker {
 public:
  Checker(const SdfFile& file, const CLayouts& layouts, const std::vector<VxMessage>& messages)
      : file_(file),
        layouts_(layouts),
        models_(layouts),
        holders_(holdersOf(file)),
        occurrences_(occurrencesOf(file, holders_)),
        resolved_(file.structs.size()) {
    for (const VxMessage& message : messages) messages_.emplace(message.line, &message);
    indexCutNames();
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

  // The structures and unions defined in the header, or in an included file
  // that some record of the file comes from (as in a listing), that no record
  // of the file stands for: the header's in its order, then the others in the
  // order of the text; with a selection, only the selected ones. One held by
  // a missing record is left to its holder.
  std::vector<StructCheck> missing(const CheckSelection& selection) {
    std::vector<bool> present(layouts_.records.size());
    std::set<std::string> filesOfRecords;
    for (std::size_t at = 0; at < resolved_.size(); ++at) {
      int matched = resolve(at).matched;
      if (matched < 0) continue;
      present[matched] = true;
      if (layouts_.records[matched].firstLine <= 0) filesOfRecords.insert(layouts_.records[matched].file);
    }
    std::vector<std::pair<int, const CField*>> holders = anonymousHolders(layouts_);
    std::vector<StructCheck> out;
    for (std::size_t at = 0; at < layouts_.records.size(); ++at) {
      const CRecord& record = layouts_.records[at];
      auto [holder, field] = holders[at];
      bool defined = record.firstLine > 0 || (!record.file.empty() && filesOfRecords.count(record.file));
      // The listing leaves out the records of system headers that the header's own do not need.
      if (record.systemHeader && !layouts_.headerIsSystem) continue;
      // vx writes no record of no bytes (a union of flexible arrays): none can stand for it.
      if (!defined || record.size == 0 || present[at] || (holder >= 0 && !present[holder])) continue;
      // Nor of a record C gives no name and no member holds (the type of an object alone).
      if (holder < 0 && record.tag.empty() && record.typedefNames.empty()) continue;
      // Nor of a body without a member to name (unnamed bit-fields only): it holds no data.
      if (std::all_of(record.fields.begin(), record.fields.end(), [](const CField& f) { return f.padding; })) continue;
      StructCheck entry = missingEntry(at, holder, field);
      if (!selects(selection, entry.name)) continue;
      out.push_back(std::move(entry));
    }
    std::stable_sort(out.begin(), out.end(), [](const StructCheck& a, const StructCheck& b) {
      return a.file.empty() && (!b.file.empty() || a.line < b.line);
    });
    return out;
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
    std::vector<Slot> c = cSlots(record, layouts_);
    std::vector<int> paired = pairMembers(fileSlots(structure, record.isUnion, &c), c, structure.members.size());
    for (std::size_t m = 0; m < structure.members.size(); ++m) {
      std::string& reason = out.memberReasons[m];
      if (isPaddingName(structure.members[m].name)) {
        reason = "padding the listing wrote for a gap C leaves";
      } else if (isFillerName(structure.members[m].name)) {
        reason = "bits the listing wrote to fill a bit-field unit";
      } else if (paired[m] < 0) {
        reason = "C has no member of that name here";
      } else if (c[paired[m]].place.bitField) {
        reason = "a bit-field";
      } else if (c[paired[m]].anonymous) {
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
    int index = -1;    // the C record it is checked against; -1 when it is not checkable
    int matched = -1;  // the C record it stands for, checkable or not
    std::string spelling;
    std::string cName;  // the spelling C accepts: "struct TAG", "union TAG" or a typedef name
    std::string path;   // how C reaches it: its spelling, or its holder's path and the member
    std::string reason;
  };

  // True when C declares name itself as a tag or a typedef name of a record (not only as a cut).
  bool isOwnName(const std::string& name) const {
    int tag = exactName(layouts_.tags, name);
    if (tag >= 0 && layouts_.records[tag].tag == name) return true;
    int alias = exactName(layouts_.typedefs, name);
    if (alias < 0) return false;
    const std::vector<std::string>& names = layouts_.records[alias].typedefNames;
    return std::find(names.begin(), names.end(), name) != names.end();
  }

  // True when no other top-level record of the file has the name of record at.
  bool onlyRecordNamed(std::size_t at) const {
    for (std::size_t other = 0; other < file_.structs.size(); ++other) {
      if (other != at && holders_[other].first < 0 && file_.structs[other].name == file_.structs[at].name) return false;
    }
    return true;
  }

  // True for a name the listing wrote for a long C name cut like an earlier
  // one ("..._2"): it is no start of a C name.
  bool isListingName(const std::string& name) const { return listingNames_.count(name) != 0; }

  // The name C declares for a name of the maps: itself, or the long name vx cut to it.
  std::string cNameOf(const std::string& name) const {
    if (name.size() != kNameLimit) return name;
    auto found = fullByCut_.find(name);
    return found != fullByCut_.end() ? *found->second : name;
  }

  // Indexes the names vx cut long C names to: the first C name of each
  // (in the order of the names), and those the listing wrote ("..._2").
  void indexCutNames() {
    for (const auto& [full, cut] : layouts_.vxNames) {
      fullByCut_.emplace(cut, &full);
      if (full.compare(0, kNameLimit, cut) != 0) listingNames_.insert(cut);
    }
  }

  // The C record of a top-level structure record: by tag or typedef name, as vx's file suggests.
  Resolution byName(std::size_t at) {
    Resolution found;
    const std::string& name = file_.structs[at].name;
    if (!isCIdentifier(name)) {
      found.reason = "its name is not a C name";
      return found;
    }
    // A name the listing wrote for a long C name is that name's; another of 32
    // characters is the start of C names vx cut alike.
    // A C name of exactly 32 characters that one record of the file has is that record's.
    if (name.size() == kNameLimit && !isListingName(name) && !(isOwnName(name) && onlyRecordNamed(at)) &&
        byCutName(at, found))
      return found;
    bool tagFirst = !prefersTypedefName(file_, at);
    int tag = exactName(layouts_.tags, name);
    int alias = exactName(layouts_.typedefs, name);
    if (tag >= 0 && (tagFirst || alias < 0)) {
      found.index = tag;
      found.spelling = tagSpelling(layouts_.records[tag]);
      if (layouts_.records[tag].tag.empty()) {  // a name the listing made up for a record without one
        found.path = found.spelling;
        return found;  // C cannot spell it
      }
    } else if (alias >= 0) {
      found.index = alias;
      found.spelling = cNameOf(name);
    } else if (layouts_.typedefs.count(name) != 0 || std::find(layouts_.declaredTags.begin(),
                                                               layouts_.declaredTags.end(),
                                                               name) != layouts_.declaredTags.end()) {
      found.reason = "C declares it but does not define it";
    } else {
      found.reason = "the header defines no structure, union or typedef of that name";
    }
    found.cName = found.spelling;
    found.path = found.spelling;
    return found;
  }

  // A name of 32 characters, which vx may have cut: the records of the C names
  // it is the start of, in the order of the header, are paired in order with
  // the records of the file of that name. False when C has no such name.
  bool byCutName(std::size_t at, Resolution& found) {
    const std::string& name = file_.structs[at].name;
    std::vector<int> records = recordsCutTo(layouts_.tags, name);
    for (int record : recordsCutTo(layouts_.typedefs, name)) records.push_back(record);
    std::sort(records.begin(), records.end());
    records.erase(std::unique(records.begin(), records.end()), records.end());
    if (records.empty()) return false;
    int index = records[std::min(occurrences_[at], records.size() - 1)];
    const CRecord& record = layouts_.records[index];
    bool tagFirst = !prefersTypedefName(file_, at);
    std::string alias;
    for (const std::string& typedefName : record.typedefNames) {
      if (cutFrom(name, typedefName) && alias.empty()) alias = typedefName;
    }
    bool byTag = cutFrom(name, record.tag) && (tagFirst || alias.empty());
    found.index = index;
    found.spelling = byTag ? tagSpelling(record) : alias;
    found.cName = found.spelling;
    found.path = found.spelling;
    return true;
  }

  // The C record of a nested aggregate: the type of the field of its holder that holds it.
  Resolution byHolder(std::size_t at) {
    Resolution found;
    auto [holder, member] = holders_[at];
    const Resolution& outer = resolve(static_cast<std::size_t>(holder));
    if (outer.matched < 0 || layouts_.records[outer.matched].size < 0) {
      found.reason = "the structure that holds it is not checkable";
      return found;
    }
    const SdfStruct& holderRecord = file_.structs[holder];
    const CRecord& record = layouts_.records[outer.matched];
    std::vector<Slot> c = cSlots(record, layouts_);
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
    if (!inner.tag.empty()) found.cName = tagSpelling(inner);
    // A holder that is not checkable itself (its alignment, in the packed
    // layout) still has its members: the record is checked against its own C record.
    return found;
  }

  const Resolution& resolve(std::size_t at) {
    Resolution& slot = resolved_[at];
    if (slot.done) return slot;
    Resolution found = holders_[at].first >= 0 ? byHolder(at) : byName(at);
    if (found.index >= 0) found.matched = found.index;
    if (found.index >= 0 && !layouts_.records[found.index].problem.empty()) {
      found.reason = layouts_.records[found.index].problem;
      found.index = -1;
    }
    found.done = true;
    resolved_[at] = found;
    return resolved_[at];
  }

  // How C and vx name C record at, which the file lacks: its tag, its first
  // typedef name, or (held by field of holder) the field's name; with vx's
  // message on its lines.
  StructCheck missingEntry(std::size_t at, int holder, const CField* field) {
    const CRecord& record = layouts_.records[at];
    StructCheck entry;
    entry.result = CheckResult::missing;
    entry.line = record.firstLine;
    if (record.firstLine <= 0) {
      entry.line = record.fileLine;
      entry.file = shownPath(record.file);
    }
    entry.cSize = record.size;
    if (!record.tag.empty()) {
      entry.name = record.tag;
      entry.spelling = tagSpelling(record);
    } else if (!record.typedefNames.empty()) {
      entry.name = record.typedefNames.front();
      entry.spelling = entry.name;
    } else if (holder >= 0) {
      entry.name = field->name.empty() ? "(anonymous)" : field->name;
      entry.spelling = "the type of " + spellingOf(holder) + "." + entry.name;
    } else {
      entry.name = "(anonymous)";
      entry.spelling = record.isUnion ? "union" : "struct";
    }
    // vx's line numbers are the header's: a record of another file has none of its messages.
    if (record.firstLine > 0) entry.note = messageOnRecord(messages_, record, entry.name.front() == '(' ? "" : entry.name);
    return entry;
  }

  // "struct TAG", "union TAG", a typedef name, or "(anonymous)" for C record at.
  std::string spellingOf(int at) const {
    const CRecord& record = layouts_.records[at];
    if (!record.tag.empty()) return tagSpelling(record);
    return record.typedefNames.empty() ? "(anonymous)" : record.typedefNames.front();
  }

  // Compares record at of the file with C record index and fills the result.
  void compare(std::size_t at, int index, StructCheck& result) {
    if (layouts_.mode == LayoutMode::abi) return compareAbi(at, index, result);
    const CRecord& record = layouts_.records[index];
    const SdfStruct& structure = file_.structs[at];
    result.cSize = record.size;
    std::vector<Slot> c = cSlots(record, layouts_);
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

  // Compares record at of the file with C record index as the target lays it
  // out: every member's offset and size, every bit-field's bits, and the size.
  // The padding members are passed over as the gaps they are: with every
  // member in its place and vx's members back to back, each covers exactly
  // the gap C leaves there. No model explains a part.
  void compareAbi(std::size_t at, int index, StructCheck& result) {
    const CRecord& record = layouts_.records[index];
    const SdfStruct& structure = file_.structs[at];
    result.cSize = record.size;
    std::vector<Slot> c = cSlots(record, layouts_);
    std::vector<Slot> file = fileSlots(structure, record.isUnion, &c);
    for (Slot& slot : file) slot.padding = slot.padding || isPaddingName(std::string(slot.name));
    // A member whose record is empty takes no bytes (gcc's empty structures and
    // unions): where the file has no member for it, there is nothing to compare.
    for (std::size_t k = 0; k < c.size(); ++k) {
      const CField& field = record.fields[k];
      bool empty = field.element == CElementKind::record && field.record >= 0 && layouts_.records[field.record].size == 0;
      if (empty && std::none_of(file.begin(), file.end(), [&](const Slot& slot) { return sameMember(slot, c[k]); }))
        c[k].padding = true;
    }
    PartAt part = firstPart(file, structure.size, c, record.size, true);
    if (part.kind != PartAt::none) {
      LayoutPart first = describe(part, file, c, structure.size, record.size);
      explainUnmodelled(first, part, file, c, messages_);
      result.parts.push_back(first);
      result.result = CheckResult::differs;
      return;
    }
    result.result = CheckResult::equal;
  }

  const SdfFile& file_;
  const CLayouts& layouts_;
  ModelBuilder models_;
  std::vector<std::pair<int, std::size_t>> holders_;
  std::vector<std::size_t> occurrences_;
  std::vector<Resolution> resolved_;
  MessageIndex messages_;
  std::unordered_map<std::string, const std::string*> fullByCut_;
  std::unordered_set<std::string> listingNames_;
};

}  // namespace

std::vector<StructCheck> checkLayouts(const SdfFile& file, const CLayouts& layouts,
                                      const std::vector<VxMessage>& messages, const CheckSelection& selection) {
  Checker checker(file, layouts, messages);
  std::vector<StructCheck> checks;
  checks.reserve(file.structs.size());
  for (std::size_t at = 0; at < file.structs.size(); ++at) {
    if (selects(selection, file.structs[at].name)) checks.push_back(checker.check(at));
  }
  for (StructCheck& missing : checker.missing(selection)) checks.push_back(std::move(missing));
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
    case CheckResult::missing:
      return "missing";
    case CheckResult::notCheckable:
      break;
  }
  return "not-checkable";
}

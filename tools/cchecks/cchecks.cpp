#include "cchecks/cchecks.h"

#include <string_view>

#include "c/layout.h"
#include "sdf/file.h"

namespace {

// True for a C keyword or a name reserved to the compiler (two underscores
// first: __attribute__, __declspec, __extension__, ...).
bool isCompilerWord(std::string_view name) {
  static const std::string_view keywords[] = {
      "auto",   "break",  "case",     "char",   "const",    "continue", "default",  "do",     "double",
      "else",   "enum",   "extern",   "float",  "for",      "goto",     "if",       "inline", "int",
      "long",   "register", "restrict", "return", "short",  "signed",   "sizeof",   "static", "struct",
      "switch", "typedef", "union",   "unsigned", "void",   "volatile", "while",    "_Bool",  "_Complex"};
  if (name.substr(0, 2) == "__") return true;
  for (std::string_view keyword : keywords) {
    if (name == keyword) return true;
  }
  return false;
}

// The text without the blanks and tabs that stood before its ';' in the source.
std::string_view trimmedEnd(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// True when a declarator list gave this name to an aggregate: the type table
// then holds the name with itself as base name.
bool namedByDeclarator(const SdfFile& file, const std::string& name) {
  const SdfType* type = typeNamed(file, name);
  return type != nullptr && type->baseName == name && type->pointerDepth == 0;
}

// True for the member that holds a nested aggregate: its name and type name are
// the nested record's name.
bool holdsNested(const SdfMember& member, const std::string& name) {
  return member.name == name && member.typeName == name;
}

// True when one of the records before record `at` has that name.
bool recordBefore(const SdfFile& file, std::size_t at, const std::string& name) {
  auto found = file.structIndex.find(name);
  return found != file.structIndex.end() && found->second.front() < at;
}

// "union TAG" for a record marked as a union, else "struct TAG".
std::string tagSpelling(const SdfStruct& record) { return (record.isUnion ? "union " : "struct ") + record.name; }

// Comment text: bytes outside printable ASCII become '?', and no "*/" or "/*" survives.
std::string commentText(std::string_view text) {
  std::string out;
  for (char c : text) {
    bool printable = c >= 0x20 && c < 0x7f;
    char shown = printable ? c : '?';
    if ((shown == '/' && !out.empty() && out.back() == '*') || (shown == '*' && !out.empty() && out.back() == '/')) {
      out += ' ';
    }
    out += shown;
  }
  return out;
}

// "_Static_assert(EXPR == VALUE, "EXPR == VALUE");" and a line end.
std::string assertion(const std::string& expression, int32_t value) {
  std::string condition = expression + " == " + std::to_string(value);
  return "_Static_assert(" + condition + ", \"" + condition + "\");\n";
}

// The names of record `at` and its members as the file alone tells them.
CNamesOfRecord namesFromFile(const SdfFile& file, std::size_t at) {
  CNamesOfRecord names;
  names.type = cTypeOfRecord(file, at, names.reason);
  for (const SdfMember& member : file.structs[at].members) {
    std::string reason;
    names.members.push_back(cNameOfMember(file, at, member, reason));
    names.memberReasons.push_back(reason);
  }
  return names;
}

// The assertion, with each name of names that is a macro set aside around it.
std::string asWritten(const std::string& check, const std::vector<std::string>& names,
                      const std::set<std::string>& macros) {
  std::string before, after;
  for (const std::string& name : names) {
    if (macros.count(name) == 0) continue;
    before += "#pragma push_macro(\"" + name + "\")\n#undef " + name + "\n";
    after = "#pragma pop_macro(\"" + name + "\")\n" + after;
  }
  return before + check + after;
}

// The last word of a type's spelling: the tag of "struct TAG", or the typedef name.
std::string typeWord(const std::string& type) { return type.substr(type.rfind(' ') + 1); }

// The checks of one structure record, or the comment that says why it has none.
std::string recordChecks(const SdfFile& file, std::size_t at, const CNamesOfRecord& names,
                         const std::set<std::string>& macros) {
  const SdfStruct& record = file.structs[at];
  const std::string& type = names.type;
  if (type.empty()) return "/* " + commentText(record.name) + ": no checks: " + names.reason + " */\n";
  std::string out = "/* " + type + " */\n" +
                    asWritten(assertion("sizeof(" + type + ")", record.size), {typeWord(type)}, macros);
  for (std::size_t m = 0; m < record.members.size(); ++m) {
    const SdfMember& member = record.members[m];
    const std::string& name = names.members[m];
    const std::string& reason = names.memberReasons[m];
    if (name.empty()) {
      out += "/* " + commentText(record.name) + "." + commentText(member.name) + " left out: " + reason + " */\n";
    } else {
      out += asWritten(assertion("offsetof(" + type + ", " + name + ")", member.offset), {typeWord(type), name},
                       macros);
    }
  }
  return out;
}

}  // namespace

std::string cTypeOfRecord(const SdfFile& file, std::size_t at, std::string& reason) {
  const SdfStruct& record = file.structs[at];
  if (!isCIdentifier(record.name)) {
    reason = "its name is not a C name";
    return {};
  }
  // A nested aggregate's declarators are member names in C, not typedefs:
  // only a nested aggregate that kept its own tag can be named.
  bool nested = record.nested;
  if (nested && namedByDeclarator(file, record.name)) {
    reason = "a nested aggregate named by its declarator has no tag in C";
    return {};
  }
  // vx enters no second type of a name it knows, so a nested aggregate named
  // like a type may have that name from its declarator as well.
  if (nested && typeNamed(file, record.name) != nullptr) {
    reason = "not surely a tag: a nested aggregate named like a type, maybe by its declarator";
    return {};
  }
  // A record without a tag of its own took a typedef name from its declarator list.
  if (!nested && namedByDeclarator(file, record.name)) {
    if (record.name.size() < kNameLimit) return record.name;
    reason = "not surely a typedef name: vx may have cut the name (the header names it: sdfdump --c FILE.sdf HEADER)";
    return {};
  }
  // Otherwise the name is the word behind struct or union, which C takes for
  // a tag unless it is a word of the compiler, a name vx cut, or the name of a
  // copy that a typedef of a known structure wrote.
  if (isCompilerWord(record.name)) {
    reason = "not surely a tag: a word of the compiler (the header names it: sdfdump --c FILE.sdf HEADER)";
  } else if (record.name.size() >= kNameLimit) {
    reason = "not surely a tag: vx may have cut the name (the header names it: sdfdump --c FILE.sdf HEADER)";
  } else if (!nested && isTypedefCopy(file, at)) {
    reason = "not surely a tag or a typedef name: a typedef's copy or a structure of its own "
             "(the header names it: sdfdump --c FILE.sdf HEADER)";
  } else if (record.members.size() == 1) {
    // One member: C may have it as a structure or a union; a typedef name
    // spells either.
    const SdfType* alias = typedefOf(file, record.name);
    if (alias != nullptr && !nested && isCIdentifier(alias->name) && alias->name.size() < kNameLimit) {
      return alias->name;
    }
    reason = "not surely a structure or a union: a record of one member (the header names it: sdfdump --c FILE.sdf "
             "HEADER)";
  } else {
    return tagSpelling(record);
  }
  return {};
}

std::string cNameOfMember(const SdfFile& file, std::size_t at, const SdfMember& member, std::string& reason) {
  std::string name(trimmedEnd(member.name));
  if (name.find(':') != std::string::npos) {
    reason = "a bit-field";
  } else if (name.find(',') != std::string::npos) {
    reason = "joined declarators";
  } else if (member.typeName.find('[') != std::string::npos) {
    reason = "a dimension kept in its type name";
  } else if (!isCIdentifier(name)) {
    reason = "not a C name";
  } else if (name.size() >= kNameLimit) {
    reason = "vx may have cut the name";
  } else if (holdsNested(member, member.name) && recordBefore(file, at, name) && !namedByDeclarator(file, name)) {
    reason = "a nested aggregate, named in C by a declarator the file does not keep";
  } else {
    return name;
  }
  return {};
}

std::string formatCChecks(const SdfFile& file, LayoutMode layout) {
  std::vector<CNamesOfRecord> names;
  for (std::size_t at = 0; at < file.structs.size(); ++at) names.push_back(namesFromFile(file, at));
  return formatCChecks(file, names, layout);
}

std::string formatCChecks(const SdfFile& file, const std::vector<CNamesOfRecord>& names, LayoutMode layout,
                          const std::set<std::string>& macros) {
  std::string out = layout == LayoutMode::packed
                        ? "/* Layout checks: compile after the header that declares these structures,\n"
                          "   with #pragma pack(1) in force for it. */\n"
                        : "/* Layout checks: compile after the header that declares these structures,\n"
                          "   as it is, for the target the file was made for (its abi layout). */\n";
  out +=
      "#ifndef offsetof\n"
      "#define offsetof(type, member) __builtin_offsetof(type, member)\n"
      "#endif\n";
  for (std::size_t at = 0; at < file.structs.size(); ++at) {
    out += '\n';
    out += recordChecks(file, at, names[at], macros);
  }
  return out;
}

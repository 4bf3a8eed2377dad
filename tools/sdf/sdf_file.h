// Reading, validation and printing of structure definition files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

struct SdfMember {
  std::string name;
  std::string typeName;
  int32_t size = 0;
  int32_t offset = 0;
  int kind = 0;
  int pointerKind = 0;
  int pointerDepth = 0;
  int present = 0;
  // Derived from the records by deriveLayoutFacts (sdf_layout.h); not stored in the file.
  bool bitField = false;     // shares a bit-field unit: its name holds a ':' and its type is no record
  int64_t bit = 0;           // first bit within the unit, counted from the least significant
  int64_t bits = 0;          // bits it takes within the unit (0: no width could be read)
  int64_t droppedBits = 0;   // bits of its widths that lie past the unit, which the layout dropped
  int64_t elements = 0;      // element count of an array member (2 or more), else 0
};

struct SdfStruct {
  std::string name;
  std::string description;
  int32_t size = 0;
  int32_t memberCount = 0;
  int marker = 0;
  int seg16 = 0;
  std::vector<SdfMember> members;
  bool isUnion = false;  // derived: two or more members, all at offset 0, not all in one bit-field unit
};

struct SdfType {
  std::string name;
  std::string baseName;
  int32_t size = 0;
  int32_t pointerDepth = 0;
};

struct SdfFile {
  int32_t numStructs = 0;
  int32_t numTypes = 0;
  std::vector<SdfStruct> structs;
  std::vector<SdfType> types;  // slots 1 .. numTypes; the closing zero record is not kept
  // Derived by deriveLayoutFacts (sdf_layout.h): the index of the first type of
  // each name, and the indexes of the structure records of each name in order.
  std::unordered_map<std::string, std::size_t> typeIndex;
  std::unordered_map<std::string, std::vector<std::size_t>> structIndex;
};

// Parses a whole file image into file. Returns an empty text when the image is
// a valid definition file, else what is wrong with it.
std::string parseSdf(const std::vector<unsigned char>& bytes, SdfFile& file);

// Reads and parses the file at path ("-" is standard input); the result as for
// parseSdf, or the system's reason when the file cannot be opened or read.
std::string readSdf(const char* path, SdfFile& file);

// How messages name a file argument: "standard input" for "-", else the path.
std::string fileDisplayName(const char* path);

// Readable text: the header counts, each structure with one line per member,
// then the type table.
std::string formatSdfText(const SdfFile& file);
// The part of that text for one structure: its line and its member lines.
std::string formatStructText(const SdfStruct& structure);
// The part of that text for the type table: "types" and one line per slot.
std::string formatTypesText(const SdfFile& file);

// Every field of every record as JSON.
std::string formatSdfJson(const SdfFile& file);
// One record as a JSON object, as formatSdfJson writes it; a structure's member
// lines are indented by indent and two blanks more.
std::string formatStructJson(const SdfStruct& structure, const char* indent);
std::string formatMemberJson(const SdfMember& member);
std::string formatTypeJson(const SdfType& type, std::size_t slot);

// A text in double quotes, quotes and backslashes escaped, and bytes outside
// printable ASCII written as \xNN (text) or \u00NN (json).
std::string quoteText(const std::string& text, bool json);

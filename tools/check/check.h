// The check of a definition file against the C compiler (sdfdump --check),
// and the names the header gives its records for the C checks. Each structure record
// is matched with the structure or union the header defines under its name, and
// its size and member offsets are compared with clang's layout in the mode the
// layouts were read in: abi, the target's layout of the header as it is (the
// listing's padding members taken as the gaps they are), or packed. In the
// packed mode, where they part, the layout model of vx (float of 8 bytes,
// bit-field units, array typedefs of one element) is applied to C's
// declaration to tell a documented difference of the model from a layout vx
// got wrong.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "c/layout.h"
#include "check/vx_messages.h"
#include "sdf/file.h"

// The result of one structure: a record of the file compared with C, or a
// structure of the header that the file lacks (missing).
enum class CheckResult { equal, differs, modelDifference, notCheckable, missing };

// Where one member lies: bytes, and for a bit-field its first bit from the
// start of the record and its width.
struct MemberPlace {
  bool present = false;
  int64_t offset = 0;
  int64_t size = 0;
  bool bitField = false;
  int64_t bit = 0;
  int64_t width = 0;
};

// The first point where the file and C part: a member, or the record's size.
struct LayoutPart {
  bool atSize = false;  // the members agree, the sizes do not
  std::string member;   // the member's name (C's where C has it)
  MemberPlace file;
  MemberPlace c;
  std::string cause;  // "dropped-member", "float-8-bytes", "bits-past-unit",
                      // "partly-filled-unit", "array-typedef", "other"
  std::string note;   // vx's message on the member's line, or what vx did
};

struct StructCheck {
  std::size_t record = 0;  // index of the structure record in the file (not for a missing one)
  std::string name;
  std::string spelling;  // how C names it: "struct TAG", "union TAG", a typedef name, or a member's type
  CheckResult result = CheckResult::notCheckable;
  std::string reason;  // not checkable: why
  int line = 0;        // missing: the line of its definition, in the header or in file
  std::string file;    // missing: the included file of its definition; empty for the header itself
  std::string note;    // missing: vx's message on its lines, when vx printed one
  int64_t fileSize = 0;
  int64_t cSize = 0;
  std::vector<LayoutPart> parts;  // the first part; with a model cause and a differs result, then the
                                  // first part that the model does not explain
};

// The structures a check looks at: every one, or those named in a selection
// (the names given to vx's /s:, compared as vx cuts them).
struct CheckSelection {
  bool all = true;
  std::vector<std::string> names;
};

// Checks every structure record of file against the layouts, then lists as
// missing every structure and union defined in the header itself (not in the
// files it includes, which vx does not read, nor in the prelude) that no
// record of the file stands for; with a selection, only the selected ones.
// messages are vx's on the same header.
std::vector<StructCheck> checkLayouts(const SdfFile& file, const CLayouts& layouts,
                                      const std::vector<VxMessage>& messages, const CheckSelection& selection = {});

// The names C gives every record of the file and its members, as the check
// finds them in the header's layouts: for C checks that never name what C lacks.
std::vector<CNamesOfRecord> cNamesFromHeader(const SdfFile& file, const CLayouts& layouts);

// The result's name as the JSON output and the summary spell it.
const char* resultName(CheckResult result);

// What sdfdump --check is asked for besides its files.
struct CheckCommand {
  bool json = false;
  bool allowNotCheckable = false;  // not-checkable records and clang's errors in the header do not fail it
  CheckSelection selection;
  std::vector<std::string> compilerOptions;
  LayoutMode layout = LayoutMode::abi;  // C's layout the file is compared with
  // Files the header is known to include (another parse of it read them):
  // the packed parse reads those with pack lines without them from the start.
  std::vector<std::string> knownFiles;
};

// sdfdump --check [--json] FILE.sdf HEADER [-- OPTIONS]: prints the check of
// every structure record and the structures the file lacks; 0 when all are
// equal or differ only by the model, 1 when one differs, is missing or is not
// checkable, 2 when a file cannot be read or parsed, clang finds errors in
// the header, or the abi layout of a target without 4-byte pointers is asked for.
int runCheckCommand(const char* sdfPath, const char* headerPath, const CheckCommand& command);

// The layouts the check of a header compares with, as runCheckCommand reads
// them: the header parsed in the command's layout (readCLayouts); false after
// saying why on messages (also for a header that is not a regular file).
bool readCheckLayouts(const char* headerPath, const CheckCommand& command, CLayouts& layouts,
                      std::FILE* messages = stderr);

// clang's errors in the header as the check takes them: the header refused
// (false, said on messages) unless command.allowNotCheckable, else warned of
// (the records they touch come out not checkable).
bool admitHeaderErrors(const char* headerPath, const CLayouts& layouts, const CheckCommand& command,
                       std::FILE* messages = stderr);

// The check of file against the layouts of a header read already (by
// readCheckLayouts, or by the listing from the same header) with vx's
// messages on it, as runCheckCommand makes it: the report (text, or JSON as
// command asks) into report; its status, that of runCheckCommand.
int checkAgainstLayouts(const SdfFile& file, const CLayouts& layouts, const std::vector<VxMessage>& vxMessages,
                        const CheckCommand& command, std::string& report);

// vx's messages in its console text, those that name a line, as the check
// quotes them: each line as vx printed it, without its progress dots.
std::vector<VxMessage> vxMessagesOf(const std::string& console);

// Parses the header with clang in a layout mode, as readCLayouts does (with
// macros, their names too); on a failure says why on standard error (also for
// a header that is not a regular file, and a target refused: then
// layouts.pointerBytes is not 4). Errors clang found in the header are
// reported as a warning: the records they touch come out not checkable.
bool loadHeaderLayouts(const char* path, const std::vector<std::string>& options, CLayouts& layouts,
                       LayoutMode mode = LayoutMode::packed, bool macros = false);

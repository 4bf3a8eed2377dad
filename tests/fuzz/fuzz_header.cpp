// libFuzzer harness of what vx-header reads from the programs it runs: vx's
// console text (which echoes the header's own lines), the listing's line map,
// the check's report, the dependency file, the diagnostic lines of the
// programs' standard error and the records of the listing. Every message is
// placed through the map and formatted, a diagnostic line read formats back
// to a line that reads the same; a dependency rule written from the
// prerequisites read must read back to the same prerequisites, and so must one
// written of the input's own NUL-separated paths, each that make can read in a
// rule (a path make cannot read must be one makeCannotRead refuses).
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "header/header.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  LineMap map;
  parseLineMap(text, map);
  for (const ConsoleMessage& message : parseVxConsole(text)) {
    Diagnostic diagnostic = placeOf(map, message.listingLine, "header.h");
    diagnostic.text = message.text;
    formatDiagnostic(diagnostic);
  }
  definitionLines(text);
  recordSpans(text);
  Diagnostic read, again;
  std::string line = text.substr(0, text.find('\n'));
  if (parseDiagnosticLine(line, read)) {
    std::string formatted = formatDiagnostic(read);
    formatted.pop_back();
    if (!parseDiagnosticLine(formatted, again) || formatDiagnostic(again) != formatDiagnostic(read)) std::abort();
  }
  std::string counts;
  parseCheckReport(text, counts);
  std::vector<std::string> files;
  for (const std::string& file : rulePrerequisites(text))
    if (makeCannotRead(file).empty()) files.push_back(file);
  if (rulePrerequisites(makeRule("out.sdf", files)) != files) std::abort();
  std::vector<std::string> paths;
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = std::min(text.find('\0', start), text.size());
    std::string path = text.substr(start, end - start);
    if (!path.empty() && makeCannotRead(path).empty()) paths.push_back(path);
    start = end + 1;
  }
  std::string target = paths.empty() ? std::string("out.sdf") : paths.back();
  if (!paths.empty()) paths.pop_back();
  if (rulePrerequisites(makeRule(target, paths)) != paths) std::abort();
  return 0;
}

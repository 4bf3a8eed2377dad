// libFuzzer harness of what vx-header reads from the programs it runs: vx's
// console text (which echoes the header's own lines), the listing's line map,
// the check's report, the dependency file, the diagnostic lines of the
// programs' standard error and the records of the listing. Every message is
// placed through the map and formatted, a diagnostic line read formats back
// to a line that reads the same; a dependency rule written from the
// prerequisites read must read back to the same prerequisites.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "header/vx_header.h"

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
  std::vector<std::string> files = rulePrerequisites(text);
  if (rulePrerequisites(makeRule("out.sdf", files)) != files) std::abort();
  return 0;
}

#include "page/sdf_html.h"

#include <cstring>

#include "sdf_html_page.h"

namespace {

// The page template with each {{NAME}} mark replaced by its text; the texts
// put in are not searched for marks again.
std::string fillTemplate(const char* page, const std::string& style, const std::string& script,
                         const std::string& data) {
  const struct {
    const char* mark;
    const std::string& text;
  } fills[] = {{"{{STYLE}}", style}, {"{{SCRIPT}}", script}, {"{{DATA}}", data}};
  std::string out;
  const char* rest = page;
  while (const char* open = std::strstr(rest, "{{")) {
    out.append(rest, open);
    rest = open + 2;
    for (const auto& fill : fills) {
      if (std::strncmp(open, fill.mark, std::strlen(fill.mark)) != 0) continue;
      out += fill.text;
      rest = open + std::strlen(fill.mark);
      break;
    }
    if (rest == open + 2) out += "{{";
  }
  return out + rest;
}

// The page of a data object.
std::string pageOf(const std::string& data) { return fillTemplate(kPageHtml, kPageCss, kPageJs, scriptSafeJson(data)); }

// {"source": ..., "file": ...}: one file and the name it is shown by.
std::string fileJson(const SdfFile& file, const std::string& source) {
  return "{\"source\": " + quoteText(source, true) + ",\n \"file\": " + formatSdfJson(file) + "}";
}

}  // namespace

std::string scriptSafeJson(const std::string& json) {
  std::string out;
  out.reserve(json.size());
  for (char c : json) {
    if (c == '<') {
      out += "\\u003c";
    } else {
      out += c;
    }
  }
  return out;
}

std::string formatLayoutPage(const SdfFile& file, const std::string& source) {
  return pageOf("{\"page\": \"layout\", \"layout\": " + fileJson(file, source) + "}");
}

std::string formatDiffPage(const SdfFile& oldFile, const std::string& oldSource, const SdfFile& newFile,
                           const std::string& newSource, const std::string& diffJson) {
  return pageOf("{\"page\": \"diff\", \"old\": " + fileJson(oldFile, oldSource) +
                ",\n \"new\": " + fileJson(newFile, newSource) + ",\n \"diff\": " + diffJson + "}");
}

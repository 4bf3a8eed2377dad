#include "page/page.h"

#include <cstring>
#include <functional>

#include "sdf_html_page.h"

namespace {

using Sink = std::function<void(const std::string&)>;

// Hands the page template to sink with each {{NAME}} mark replaced: STYLE and
// SCRIPT by the page's own texts, DATA by what writeData hands to the sink.
// The texts put in are not searched for marks again.
void fillTemplate(const Sink& sink, const std::function<void(const Sink&)>& writeData) {
  const struct {
    const char* mark;
    const char* text;
  } fills[] = {{"{{STYLE}}", kPageCss}, {"{{SCRIPT}}", kPageJs}, {"{{DATA}}", nullptr}};
  const char* rest = kPageHtml;
  while (const char* open = std::strstr(rest, "{{")) {
    sink(std::string(rest, open));
    rest = open + 2;
    for (const auto& fill : fills) {
      if (std::strncmp(open, fill.mark, std::strlen(fill.mark)) != 0) continue;
      if (fill.text != nullptr) {
        sink(fill.text);
      } else {
        writeData(sink);
      }
      rest = open + std::strlen(fill.mark);
      break;
    }
    if (rest == open + 2) sink("{{");
  }
  sink(rest);
}

// The page of a data object whose JSON writeJson hands out piece by piece, each
// piece made safe for the script element on its way to sink.
void writePage(const Sink& sink, const std::function<void(const Sink&)>& writeJson) {
  fillTemplate(sink, [&writeJson](const Sink& out) {
    writeJson([&out](const std::string& piece) { out(scriptSafeJson(piece)); });
  });
}

// {"source": ..., "file": ...}: one file and the name it is shown by.
void writeFileJson(const Sink& sink, const SdfFile& file, const std::string& source) {
  sink("{\"source\": " + quoteText(source, true) + ",\n \"file\": ");
  forEachSdfJsonPiece(file, sink);
  sink("}");
}

void writeLayoutData(const Sink& sink, const SdfFile& file, const std::string& source) {
  sink("{\"page\": \"layout\", \"layout\": ");
  writeFileJson(sink, file, source);
  sink("}");
}

void writeDiffData(const Sink& sink, const SdfFile& oldFile, const std::string& oldSource, const SdfFile& newFile,
                   const std::string& newSource, const std::string& diffJson) {
  sink("{\"page\": \"diff\", \"old\": ");
  writeFileJson(sink, oldFile, oldSource);
  sink(",\n \"new\": ");
  writeFileJson(sink, newFile, newSource);
  sink(",\n \"diff\": " + diffJson + "}");
}

// A sink that gathers the pieces in text.
Sink into(std::string& text) {
  return [&text](const std::string& piece) { text += piece; };
}

// A sink that writes the pieces to stream.
Sink onto(std::FILE* stream) {
  return [stream](const std::string& piece) { std::fwrite(piece.data(), 1, piece.size(), stream); };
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
  std::string page;
  writeLayoutPage(file, source, into(page));
  return page;
}

void writeLayoutPage(const SdfFile& file, const std::string& source, std::FILE* stream) {
  writeLayoutPage(file, source, onto(stream));
}

void writeLayoutPage(const SdfFile& file, const std::string& source, const Sink& sink) {
  writePage(sink, [&](const Sink& json) { writeLayoutData(json, file, source); });
}

std::string formatDiffPage(const SdfFile& oldFile, const std::string& oldSource, const SdfFile& newFile,
                           const std::string& newSource, const std::string& diffJson) {
  std::string page;
  writeDiffPage(oldFile, oldSource, newFile, newSource, diffJson, into(page));
  return page;
}

void writeDiffPage(const SdfFile& oldFile, const std::string& oldSource, const SdfFile& newFile,
                   const std::string& newSource, const std::string& diffJson, std::FILE* stream) {
  writeDiffPage(oldFile, oldSource, newFile, newSource, diffJson, onto(stream));
}

void writeDiffPage(const SdfFile& oldFile, const std::string& oldSource, const SdfFile& newFile,
                   const std::string& newSource, const std::string& diffJson, const Sink& sink) {
  writePage(sink, [&](const Sink& json) { writeDiffData(json, oldFile, oldSource, newFile, newSource, diffJson); });
}

// The layout pages: the page template filled once, and the embedded data,
// which must stay valid JSON that no text from a file can end early.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "diff/diff.h"
#include "page/page.h"
#include "sdf/file.h"

namespace {

// Names full of markup go from markupFile through formatLayoutPage or formatDiffPage into a
// finished page. countOf then searches the raw text for markup that got out, while dataOf finds
// the embedded JSON by this exact opening tag and parses it. The counts show that nothing broke
// out, the parsed values that nothing was lost.
const char kDataOpen[] = "<script type=\"application/json\" id=\"sdf-data\">";

// How often text occurs in page.
std::size_t countOf(const std::string& page, const std::string& text) {
  std::size_t count = 0;
  // Case matters here: a count of "</script" passes over "</SCRIPT".
  for (std::size_t at = page.find(text); at != std::string::npos; at = page.find(text, at + 1)) ++count;
  return count;
}

// The data element's text, parsed.
nlohmann::json dataOf(const std::string& page) {
  std::size_t from = page.find(kDataOpen);
  EXPECT_NE(from, std::string::npos);
  // sizeof counts the closing NUL, hence the - 1. The text runs to the first "</script>", so an
  // unescaped one in a name would cut the JSON short and make parse throw.
  from += sizeof kDataOpen - 1;
  return nlohmann::json::parse(page.substr(from, page.find("</script>", from) - from));
}

// A file whose names, description and type names hold markup and script ends.
SdfFile markupFile() {
  SdfMember member;
  // In HTML, "<!--" and then "<script>" inside a script element keep the next "</script>" from
  // closing it; this name and the type name below supply that pair.
  member.name = "y</b><!--";
  member.typeName = "<script>";
  member.size = 4;
  SdfStruct record;
  record.name = "</script><img src=x>";
  record.description = "</SCRIPT >{{DATA}}";
  record.size = 4;
  record.memberCount = 1;
  record.members = {member};
  SdfType type;
  type.name = "</style>";
  type.size = 4;
  SdfFile file;
  file.numStructs = 1;
  file.numTypes = 1;
  file.structs = {record};
  file.types = {type};
  return file;
}

TEST(SdfHtmlTest, ScriptSafeJsonWritesEveryLessThanAsAnEscape) {
  const struct {
    const char* json;
    const char* safe;
  } cases[] = {
      {"{\"a\": 1}", "{\"a\": 1}"},
      {"\"</script>\"", "\"\\u003c/script>\""},
      {"\"<!--<script>\"", "\"\\u003c!--\\u003cscript>\""},
      {"\"<<\"", "\"\\u003c\\u003c\""},
      {"", ""},
  };
  for (const auto& test : cases) EXPECT_EQ(scriptSafeJson(test.json), test.safe) << test.json;
}

TEST(SdfHtmlTest, LayoutPageHoldsTheFileAsJsonThatNoNameCanEnd) {
  SdfFile file = markupFile();
  std::string page = formatLayoutPage(file, "dir/</script>.sdf");
  EXPECT_EQ(countOf(page, "</script"), 2u) << "the data element and the script element, closed once each";
  EXPECT_EQ(countOf(page, "</style"), 1u);
  EXPECT_EQ(countOf(page, "<!--"), 0u);
  // Braces are not escaped, so the description's {{DATA}} stays in the page; a second filling pass
  // over the inserted data would replace it.
  EXPECT_EQ(countOf(page, "{{"), 1u) << "every mark of the template filled; the description's kept as text";
  nlohmann::json data = dataOf(page);
  EXPECT_EQ(data["page"], "layout");
  EXPECT_EQ(data["layout"]["source"], "dir/</script>.sdf");
  EXPECT_EQ(data["layout"]["file"], nlohmann::json::parse(formatSdfJson(file)));
  EXPECT_EQ(data["layout"]["file"]["structs"][0]["description"], "</SCRIPT >{{DATA}}");
}

TEST(SdfHtmlTest, DiffPageHoldsBothFilesAndTheirDiff) {
  SdfFile oldFile = markupFile();
  SdfFile newFile = oldFile;
  // The files are otherwise copies, so this offset is the one difference the diff can report.
  newFile.structs[0].members[0].offset = 2;
  SdfDiff diff = diffSdf(oldFile, newFile);
  std::string page = formatDiffPage(oldFile, "old.sdf", newFile, "new.sdf", formatDiffJson(diff));
  EXPECT_EQ(countOf(page, "</script"), 2u);
  nlohmann::json data = dataOf(page);
  EXPECT_EQ(data["page"], "diff");
  EXPECT_EQ(data["old"]["source"], "old.sdf");
  EXPECT_EQ(data["new"]["source"], "new.sdf");
  EXPECT_EQ(data["old"]["file"], nlohmann::json::parse(formatSdfJson(oldFile)));
  EXPECT_EQ(data["new"]["file"], nlohmann::json::parse(formatSdfJson(newFile)));
  EXPECT_EQ(data["diff"], nlohmann::json::parse(formatDiffJson(diff)));
  EXPECT_EQ(data["diff"]["structs"][0]["members"][0]["fields"]["offset"]["new"], 2);
}

TEST(SdfHtmlTest, PageIsOneFileThatFetchesNothing) {
  std::string page = formatLayoutPage(markupFile(), "x.sdf");
  // The quote in " src=\"" matters: the structure name's " src=x" stays in the page as harmless
  // text and must not count.
  for (const char* fetch : {"<link", " src=\"", "http://", "https://", "import(", "fetch("}) {
    EXPECT_EQ(countOf(page, fetch), 0u) << fetch;
  }
  EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
}

}  // namespace

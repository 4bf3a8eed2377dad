// vx-header's pieces: vx's console read into messages, the line map, the
// check's report, the make rules, the command line and the files of a run.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "header/header.h"

namespace {

// One line of console output and the message it must turn into. The table below is walked entry by
// entry, so a new message form needs only a new row.
struct ConsoleCase {
  const char* line;
  // Zero stands for a message without a usable line number: either the text names none, or the
  // digits do not fit an int, as with 99999999999.
  int listingLine;
  const char* text;
  bool fatal;
};

// Every form of vx's messages, with the dots of its progress in front.
const ConsoleCase kConsoleCases[] = {
    {"..Unknown array size on line 13,1: MAX_PATH", 13, "Unknown array size: MAX_PATH (column 1)", false},
    {"Unknown array size on line 14,1: ", 14, "Unknown array size:  (column 1)", false},
    {"Unknown line 79: /* Geometry */", 79, "Unknown line: /* Geometry */", false},
    {"Unknown line 8: x on line 7: y", 8, "Unknown line: x on line 7: y", false},
    {"Unknown member on line x: y on line 9", 9, "Unknown member on line x: y", false},
    {"Unknown member on line 99999999999: y", 0, "Unknown member: y", false},
    {".Unexpected end of source on line 4", 4, "Unexpected end of source", false},
    {"Nesting too deep on line 129", 129, "Nesting too deep", false},
    {"Unmatched () on line 6", 6, "Unmatched ()", false},
    {"......Unknown Bit Member on line 31: WIDTH", 31, "Unknown Bit Member: WIDTH", false},
    {"Unknown typedef struct on line 174: enum _PRIORITY {", 174, "Unknown typedef struct: enum _PRIORITY {", false},
    {"Unknown member on line 5: x on line 7: y", 5, "Unknown member: x on line 7: y", false},
    {"..1 Missing ; on line 6:    char", 6, "1 Missing ;: char", true},
    {"Table full on line 503: USHORT last[2];", 503, "Table full: USHORT last[2];", true},
    {"Unknown type: FOO", 0, "Unknown type: FOO", false},
    {"Error finding (", 0, "Error finding (", false},
    {"Failure writing members for struct _A", 0, "Failure writing members for struct _A", true},
    {"Could not allocate memory for members.", 0, "Could not allocate memory for members.", true},
};

TEST(VxHeaderConsole, EveryMessageFormLosesItsLineNumber) {
  for (const ConsoleCase& entry : kConsoleCases) {
    // The table's lines have no line end, so it is added here. Each case is parsed by itself,
    // which keeps one message form from affecting the next.
    std::vector<ConsoleMessage> messages = parseVxConsole(std::string(entry.line) + "\n");
    // An assertion that stops the test, since the checks below index messages[0].
    ASSERT_EQ(messages.size(), 1u) << entry.line;
    EXPECT_EQ(messages[0].listingLine, entry.listingLine) << entry.line;
    EXPECT_EQ(messages[0].text, entry.text) << entry.line;
    EXPECT_EQ(messages[0].fatal, entry.fatal) << entry.line;
  }
}

TEST(VxHeaderConsole, BannerDotsAndDoneAreNoMessages) {
  // Two banner lines, dots with Done, one real message that ends in CR LF, an empty line, and dots
  // cut off without a line end. Only the fourth kind of text may come out.
  std::string console =
      "VX -- Tesmark Utility 0.1\nCompiles C structure declarations into a structure definition file.\n"
      "..Done\n.Unknown struct on line 10: _OTHER OTHER\r\n\n...";
  std::vector<ConsoleMessage> messages = parseVxConsole(console);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].listingLine, 10);
  // An exact comparison, so it also shows that the leading dot and the carriage return are gone.
  EXPECT_EQ(messages[0].text, "Unknown struct: _OTHER OTHER");
}

TEST(VxHeaderLineMap, ListingLinesMapToTheHeadersPlaces) {
  LineMap map;
  ASSERT_EQ(parseLineMap("0\t\n12\tinc/a b.h\n3\ttop.h\n", map), "");
  // placeOf supplies only the place. Formatted as it is, the diagnostic reads as a warning with
  // empty text, and without a column.
  EXPECT_EQ(formatDiagnostic(placeOf(map, 2, "top.h")), "inc/a b.h:12: warning: \n");
  Diagnostic made = placeOf(map, 1, "top.h");  // a line the listing made: the header at 0
  EXPECT_EQ(made.file, "top.h");
  EXPECT_EQ(made.line, 0);
  EXPECT_EQ(placeOf(map, 4, "top.h").line, 0);  // past the map
  EXPECT_EQ(placeOf(map, 3, "top.h").file, "top.h");
  // A space is no separator, because file names may hold spaces; only the tab ends the number.
  EXPECT_NE(parseLineMap("12 inc/a.h\n", map), "");
  EXPECT_NE(parseLineMap("x\tinc/a.h\n", map), "");
}

TEST(VxHeaderLineMap, FileNamesComeBackFromTheirEscapesAndLinesTakeTenDigits) {
  LineMap map;
  ASSERT_EQ(parseLineMap("1000000000\tbig.h\n2147483647\tdir\\nwith line\\r\\tand tab\\\\x\\x01.h\n", map), "");
  ASSERT_EQ(map.places.size(), 2u);
  EXPECT_EQ(map.places[0].first, 1000000000);
  EXPECT_EQ(map.places[1].second, std::string("dir\nwith line\r\tand tab\\x\x01.h"));
  // In turn: one more than the largest int, an escape that is not known, a backslash with nothing
  // after it, and a negative line. Each must give an error text instead of a guessed place.
  for (const char* wrong : {"2147483648\ta.h\n", "1\ta\\q.h\n", "1\ta\\\n", "-1\ta.h\n"}) {
    LineMap other;
    EXPECT_NE(parseLineMap(wrong, other), "") << wrong;
  }
}

TEST(VxHeaderDiagnostics, LinesOfTheProgramsReadAsCompilersWriteThem) {
  // The rows fix where a line is split. The file ends at the first colon followed by a number and
  // a severity, so "c:\x.h:9" keeps its drive colon, and "f:1: error: a:2: warning: b" belongs to
  // f, with the rest as text. Without a line number or a file name the line is no diagnostic.
  struct Case {
    const char* line;
    bool read;
    const char* file;
    int lineNumber;
    // Zero when the line gives no column; formatDiagnostic then leaves the column out instead of
    // printing 0.
    int column;
    const char* formatted;  // formatDiagnostic of what was read, without the newline
  } cases[] = {
      {"a.h:3: warning: text", true, "a.h", 3, 0, "a.h:3: warning: text"},
      {"inc/a b.h:4:5: error: unknown type name 'X'", true, "inc/a b.h", 4, 5, "inc/a b.h:4:5: error: unknown type name 'X'"},
      {"a.h:1:2: fatal error: 'x.h' file not found", true, "a.h", 1, 2, "a.h:1:2: fatal error: 'x.h' file not found"},
      {"a.h:7: note: here", true, "a.h", 7, 0, "a.h:7: note: here"},
      {"f:1: error: a:2: warning: b", true, "f", 1, 0, "f:1: error: a:2: warning: b"},
      {"c:\\x.h:9: warning: t", true, "c:\\x.h", 9, 0, "c:\\x.h:9: warning: t"},
      {"vx-header: error: text", false, "", 0, 0, ""},
      {":3: warning: no file", false, "", 0, 0, ""},
      {"    ULONG a;", false, "", 0, 0, ""},
  };
  for (const Case& c : cases) {
    Diagnostic diagnostic;
    ASSERT_EQ(parseDiagnosticLine(c.line, diagnostic), c.read) << c.line;
    // For a refused line only the result counts; what the diagnostic holds then is not checked.
    if (!c.read) continue;
    EXPECT_EQ(diagnostic.file, c.file) << c.line;
    EXPECT_EQ(diagnostic.line, c.lineNumber) << c.line;
    EXPECT_EQ(diagnostic.column, c.column) << c.line;
    EXPECT_EQ(formatDiagnostic(diagnostic), std::string(c.formatted) + "\n") << c.line;
  }
}

TEST(VxHeaderCheck, RecordLinesAndCountsOfTheReport) {
  std::string counts;
  // The report's last line is the summary. It goes into counts, while the four lines before it
  // become one CheckLine each.
  std::vector<CheckLine> lines = parseCheckReport(
      "equal \"_A\" size 4\n"
      "differs \"_B\" (struct _B) member \"x\": file none, C offset 4 (0x4) size 1: other\n"
      "not-checkable \"say \\\"hi\\\"\": a name that is not a C name\n"
      "missing \"P\" (struct P) line 4: the file has no record of it\n"
      "3 structure records: 1 equal, 1 differs, 0 model-difference, 1 not-checkable\n",
      counts);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1].result, "differs");
  EXPECT_EQ(lines[1].name, "_B");
  EXPECT_EQ(lines[2].result, "not-checkable");
  // The name stays as the report spells it, with its backslashes. An escaped quote must not end
  // the name, or this one would be cut after "say".
  EXPECT_EQ(lines[2].name, "say \\\"hi\\\"");
  EXPECT_EQ(lines[3].result, "missing");
  EXPECT_EQ(lines[3].headerLine, 4);
  // This record's line holds the numbers 4 and 1, but as an offset and a size. Only the "line N"
  // form sets headerLine; otherwise it is 0.
  EXPECT_EQ(lines[1].headerLine, 0);
  EXPECT_EQ(counts, "3 structure records: 1 equal, 1 differs, 0 model-difference, 1 not-checkable");
}

TEST(VxHeaderCheck, DefinitionsAreFoundByTagAndByClosingName) {
  std::map<std::string, int> lines =
      definitionLines("typedef struct _A {\n  ULONG a;\n} A, *PA;\nstruct _B *p;\nunion _U {\n};\n");
  EXPECT_EQ(lines["_A"], 1);
  EXPECT_EQ(lines["A"], 3);
  EXPECT_EQ(lines["PA"], 3);
  EXPECT_EQ(lines["_U"], 5);
  // Asked with count, because operator[] would add the name with 0 and hide the difference between
  // absent and found.
  EXPECT_EQ(lines.count("_B"), 0u);  // named, not defined
}

// Paths as GNU make reads them in a rule (each checked with make 4.3): what
// it can read comes back as written, what it cannot is refused.
TEST(VxHeaderRules, PathsMakeCanReadComeBackAndTheOthersAreRefused) {
  // Each name holds a character that make treats specially or that is easily escaped wrongly.
  // Writing them with makeRule and reading them with rulePrerequisites must be exact inverses.
  std::vector<std::string> files{"back\\slash.h", "a b.h", "a\\ b.h", "a\\\\ b.h", "x#1.h", "c:d.h", "50%.h", "cost$.h", "q\"uote'.h"};
  EXPECT_EQ(rulePrerequisites(makeRule("out dir/x%.sdf", files)), files);
  EXPECT_EQ(makeSpelling("back\\slash.h", false), "back\\slash.h");  // a backslash before a letter is one
  EXPECT_EQ(makeSpelling("50%.h", false), "50%.h");
  EXPECT_EQ(makeSpelling("50%.h", true), "50\\%.h");  // a target with % would be a pattern rule
  // A backslash directly before a space is doubled and the space gets its own, which makes three
  // in front of it; the colon gets one. With fewer, make would read the space as the end of the
  // name.
  EXPECT_EQ(makeSpelling("a\\ b:c.h", false), "a\\\\\\ b\\:c.h");
  // Spellings with no form in a rule, each with the reason given to the user. A semicolon, for
  // instance, starts a recipe in a make rule.
  const std::pair<const char*, const char*> refused[] = {
      {"a\nb.h", "it holds a line end"},  {"a\rb.h", "it holds a carriage return"}, {"a\tb.h", "it holds a tab"},
      {"%:;touch PWNED", "it holds a ';'"}, {"a=b.h", "it holds a '='"},           {"dir\\", "it ends with a backslash"},
  };
  for (const auto& [path, why] : refused) EXPECT_EQ(makeCannotRead(path), why) << path;
  // An empty reason means the path can be written, so this list and the one above must stay
  // disjoint.
  for (const std::string& file : files) EXPECT_EQ(makeCannotRead(file), "") << file;
}

TEST(VxHeaderRules, PrerequisitesReadBackAsWritten) {
  std::vector<std::string> files{"top.h", "inc/a b.h", "cost$.h", "x#1.h"};
  std::string rule = makeRule("out dir/x.sdf", files);
  // The first line holds just the target and a continuation; the prerequisites follow on lines of
  // their own.
  EXPECT_EQ(rule.substr(0, rule.find('\n')), "out\\ dir/x.sdf: \\");
  EXPECT_EQ(rulePrerequisites(rule), files);
  // A rule not laid out by makeRule: prerequisites start on the target's line and go on after a
  // continuation, with $$ read as one dollar sign.
  EXPECT_EQ(rulePrerequisites("x.lst: a.h b\\ c.h \\\n  d$$.h\n"), (std::vector<std::string>{"a.h", "b c.h", "d$.h"}));
}

// parses args into options; the error text.
std::string parse(const std::vector<std::string>& args, HeaderOptions& options) {
  return parseHeaderOptions(args, options);
}

TEST(VxHeaderOptions, ListingOptionsKeepTheirOrderAndStructNamesEndAtAnOption) {
  HeaderOptions options;
  ASSERT_EQ(parse({"-Iinc", "-D", "A=1", "-UB", "--target", "i686-w64-mingw32", "top.h", "-o", "x.sdf",
                   "--structs", "_A", "_B", "--16", "-MD", "-MF", "x.d", "--", "-include", "c.h"},
                  options),
            "");
  // Joined forms such as -Iinc are split into option and value, so both spellings end up alike.
  // The order is kept. --target is not in this list; it has its own field.
  EXPECT_EQ(options.listingArgs, (std::vector<std::string>{"-I", "inc", "-D", "A=1", "-U", "B"}));
  EXPECT_EQ(options.target, "i686-w64-mingw32");
  EXPECT_EQ(options.header, "top.h");
  EXPECT_EQ(options.structs, (std::vector<std::string>{"_A", "_B"}));
  EXPECT_TRUE(options.pointers16);
  EXPECT_EQ(options.depfile, "x.d");
  EXPECT_EQ(options.compilerArgs, (std::vector<std::string>{"-include", "c.h"}));
  EXPECT_EQ(options.layout, "abi");  // the target's layout unless --layout says otherwise
}

TEST(VxHeaderOptions, LayoutIsAbiOrPacked) {
  // A repeated --layout is accepted and the last one counts, unlike -o and -MF, which are refused
  // when given twice.
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"--layout", "packed"}, "packed"},
      {{"--layout=packed"}, "packed"},
      {{"--layout", "abi"}, "abi"},
      {{"--layout=packed", "--layout", "abi"}, "abi"},
      {{"--layout", "packed", "--model-rules"}, "packed"},
  };
  for (const auto& [args, layout] : cases) {
    HeaderOptions options;
    std::vector<std::string> command{"top.h", "-o", "x.sdf"};
    command.insert(command.end(), args.begin(), args.end());
    EXPECT_EQ(parse(command, options), "");
    EXPECT_EQ(options.layout, layout);
  }
}

TEST(VxHeaderOptions, WrongCommandLinesSayWhatIsWrong) {
  // Each row has one mistake, and the whole error text is compared. "--layout" at the end lacks a
  // value, while "--layout=" has an empty one, and so the two get different messages. After
  // --structs, a.h is no C name, so the list of names stays empty.
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"top.h"}, "no output given: -o OUT.sdf"},
      {{"-o", "x.sdf"}, "no HEADER given"},
      {{"top.h", "-o", "x.sdf", "-MF", "x.d"}, "-MF DEPFILE is written with -MD"},
      {{"top.h", "-o", "x.sdf", "--structs", "-q"}, "option --structs needs at least one structure name"},
      {{"top.h", "-o", "x.sdf", "-l"}, "unknown option -l"},
      {{"top.h", "-o", "x.sdf", "-I"}, "option -I needs a value"},
      {{"top.h", "-o", "x.sdf", "--layout"}, "option --layout needs a value"},
      {{"top.h", "-o", "x.sdf", "--layout", "natural"}, "unknown layout 'natural': --layout abi|packed"},
      {{"top.h", "-o", "x.sdf", "--layout="}, "unknown layout '': --layout abi|packed"},
      {{"top.h", "-o", "x.sdf", "--model-rules"},
       "--model-rules keeps vx's own sizes, which the target's layout cannot pad: give --layout packed with it"},
      {{"top.h", "-o", "x.sdf", "-o", "y.sdf"}, "option -o is given twice"},
      {{"top.h", "-o", "x.sdf", "-MD", "-MF", "x.d", "-MF", "y.d"}, "option -MF is given twice"},
      {{"top.h", "-o", "x\n.sdf", "-MD", "-MF", "x.d"}, "-MD cannot name x\n.sdf in a make rule: it holds a line end"},
      {{"top.h", "-o", "x.sdf", "--color=blue"}, "option --color takes auto, always or never, not 'blue'"},
      {{"top.h", "-o", "x.sdf", "--structs", "a.h"}, "option --structs needs at least one structure name"},
      {{"--raw", "-I", "inc", "top.h", "-o", "x.sdf"},
       "--raw takes no options of the listing (-I, -D, -U, --target, --model-rules, --all-records, --)"},
  };
  for (const auto& [args, error] : cases) {
    HeaderOptions options;
    EXPECT_EQ(parse(args, options), error);
  }
  HeaderOptions options;
  EXPECT_EQ(parse({"-"}, options), "no output given: -o OUT.sdf");  // "-" is a header
  // The header is already stored although the parse reported an error.
  EXPECT_EQ(options.header, "-");
}

// A text of size bytes that is not one byte repeated.
std::string textOfSize(std::size_t size) {
  std::string text(size, ' ');
  // 23 does not divide 65536, so a lost or repeated block of that size shows: the byte at 65536 is
  // 'j', not 'a' again.
  for (std::size_t at = 0; at < size; ++at) text[at] = static_cast<char>('a' + at % 23);
  return text;
}

// The names in a directory.
std::vector<std::string> namesIn(const std::filesystem::path& directory) {
  std::vector<std::string> names;
  // The iterator leaves out "." and "..", so the count is that of real entries. Their order is
  // unspecified; the tests use only the count.
  for (const auto& entry : std::filesystem::directory_iterator(directory)) names.push_back(entry.path().filename());
  return names;
}

TEST(VxHeaderFiles, FilesAndPipesAreReadWholeAroundTheSizesOfAReadsChunk) {
  // The process id keeps runs at the same time apart. The replacement test builds the same path,
  // so each test has to remove the directory at its end.
  std::filesystem::path directory = std::filesystem::temp_directory_path() / ("vx-header-test-" + std::to_string(getpid()));
  std::filesystem::create_directories(directory);
  // Empty, one byte, both sides of 65536 and the size itself, and one that takes several blocks of
  // it.
  for (std::size_t size : {0, 1, 65535, 65536, 65537, 300001}) {
    // The old content "left" must be replaced, even by an empty file.
    std::string text = textOfSize(size), read = "left";
    ASSERT_EQ(writeWholeFile(directory / "file", text), "");
    EXPECT_EQ(readWholeFile(directory / "file", read), "") << size;
    EXPECT_EQ(read, text) << size;
    // A pipe has no size to ask for and may hand over fewer bytes than requested, so the reader
    // has to go on until the end of input.
    std::FILE* pipe = popen(("cat " + (directory / "file").string()).c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    // Unlike readWholeFile, readDescriptor appends to what the string already holds.
    std::string piped = "before:";
    EXPECT_EQ(readDescriptor(fileno(pipe), piped), "") << size;
    pclose(pipe);
    EXPECT_EQ(piped, "before:" + text) << size;
  }
  std::string unchanged = "kept";
  EXPECT_EQ(readWholeFile(directory / "none", unchanged), "No such file or directory");
  // A failed read leaves the caller's string alone.
  EXPECT_EQ(unchanged, "kept");
  std::filesystem::remove_all(directory);
}

TEST(VxHeaderFiles, AReplacementPutsTheWholeFileInPlaceOrLeavesTheOldOne) {
  std::filesystem::path directory = std::filesystem::temp_directory_path() / ("vx-header-test-" + std::to_string(getpid()));
  std::filesystem::create_directories(directory);
  std::filesystem::path source = directory / "new", output = directory / "out.sdf";
  std::string text = textOfSize(200000), read;
  ASSERT_EQ(writeWholeFile(source, text), "");
  ASSERT_EQ(writeWholeFile(output, "old"), "");
  // Set explicitly so that the umask has no say; the mode is compared after the replacement.
  ASSERT_EQ(chmod(output.c_str(), 0640), 0);
  {
    // Goes out of scope without commit, and its destructor must then take the temporary away.
    Replacement abandoned;
    ASSERT_EQ(abandoned.prepare(source, output), "");
    EXPECT_EQ(namesIn(directory).size(), 3u);  // new, out.sdf and the temporary beside it
  }
  EXPECT_EQ(namesIn(directory).size(), 2u);
  ASSERT_EQ(readWholeFile(output, read), "");
  EXPECT_EQ(read, "old");
  Replacement replacement;
  ASSERT_EQ(replacement.prepare(source, output), "");
  EXPECT_EQ(replacement.commit(), "");
  ASSERT_EQ(readWholeFile(output, read), "");
  EXPECT_EQ(read, text);
  struct stat status {};
  ASSERT_EQ(stat(output.c_str(), &status), 0);
  // The mask drops the file type bits. The new content has taken over the old file's permissions.
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  // The source remains after a commit; only the temporary is gone.
  EXPECT_EQ(namesIn(directory).size(), 2u);
  EXPECT_EQ(replaceWhole(directory / "none", output), "No such file or directory");
  // A failed replacement leaves no temporary behind either.
  EXPECT_EQ(namesIn(directory).size(), 2u);
  std::filesystem::remove_all(directory);
}

}  // namespace

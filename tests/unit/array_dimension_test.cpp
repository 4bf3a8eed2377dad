// Element counts of array declarators: the value of the first dimension, the
// sizeof term replaced by the size of a built-in type, a typedef or a recorded
// structure, every failure with its message and default count, the cut that
// leaves the bare name, and declarators far longer than any line.
#include <iterator>
#include <string>

#include "declarators/declarators.h"
#include "test_support.h"

namespace {

constexpr int kLine = 12;  // line number that every message of these tests names

struct DimensionCase {
  std::string text;
  int32_t count;
  std::string output;  // what was printed
};

class ArrayDimensionTest : public testing::Test {
 protected:
  void SetUp() override {
    freshTables();
    lineNumber = kLine;
  }

  // Places a structure of the given size in the slot at structCount and accepts it.
  static void recordStruct(const char* name, int32_t size) {
    StructEntry& entry = placeStructTag(name);
    entry.size = size;
    entry.memberCount = 1;
    ++structCount;
  }

  // Evaluates every case on a writable copy; a text with a '[' must read as
  // the bare name afterwards, one without it must be left whole.
  static void expectCases(const DimensionCase* begin, const DimensionCase* end) {
    for (const DimensionCase* c = begin; c != end; ++c) {
      std::string buffer = c->text;
      int32_t count = -12345;
      std::string printed = captureStdout([&] { count = evaluateArrayDimension(buffer.data()); });
      EXPECT_EQ(count, c->count) << c->text;
      EXPECT_EQ(printed, c->output) << c->text;
      std::size_t bracket = c->text.find('[');
      if (bracket == std::string::npos) {
        EXPECT_EQ(buffer, c->text);
      } else {
        EXPECT_EQ(std::string(buffer.c_str()), c->text.substr(0, bracket)) << c->text;
      }
    }
  }
};

TEST_F(ArrayDimensionTest, FirstDimensionGivesTheCount) {
  const DimensionCase cases[] = {
      {"name", 1, ""},
      {"*pp", 1, ""},
      {"", 1, ""},
      {"name[10]", 10, ""},
      {"name[ 10 ]", 10, ""},
      {"name[\t10\t]", 10, ""},
      {"name[2][3]", 2, ""},
      {"name[2][MAX]", 2, ""},
      {"name[10-2-1]", 7, ""},
      {"name[2+3*4]", 14, ""},
      {"name[0]", 0, ""},
      {"name[-3]", -3, ""},
      {"name[0x10]", 16, ""},
      {"[4]", 4, ""},
  };
  expectCases(std::begin(cases), std::end(cases));
}

TEST_F(ArrayDimensionTest, UnknownSizesAreReportedAndCountOne) {
  const DimensionCase cases[] = {
      {"name[]", 1, "Unknown array size on line 12,1: \n"},
      {"name[   ]", 1, "Unknown array size on line 12,1: \n"},
      {"name[MAX]", 1, "Unknown array size on line 12,1: MAX\n"},
      {"name[ MAX ]", 1, "Unknown array size on line 12,1: MAX\n"},
      {"name[MAX*2]", 1, "Unknown array size on line 12,1: MAX*2\n"},
      {"name[4*MAX]", 1, "Unknown array size on line 12,3: 4*MAX\n"},
      {"name[2 3]", 1, "Unknown array size on line 12,3: 2 3\n"},
      {"name[(1+2]", 1, "Unknown array size on line 12,5: (1+2\n"},
      {"name[10", 1, "Unknown array size on line 12: 10\n"},
      {"name[ 10 ", 1, "Unknown array size on line 12: 10 \n"},
      {"name[", 1, "Unknown array size on line 12: \n"},
      {"name[10[2", 1, "Unknown array size on line 12: 10[2\n"},
  };
  expectCases(std::begin(cases), std::end(cases));
}

TEST_F(ArrayDimensionTest, SizeofOfBuiltinTypesBecomesTheirSize) {
  const DimensionCase cases[] = {
      {"name[sizeof(USHORT)*4]", 8, ""},
      {"name[ sizeof ( USHORT ) ]", 2, ""},
      {"name[(sizeof(USHORT)+1)]", 3, ""},
      {"name[2*sizeof(ULONG)]", 8, ""},
      {"name[sizeof(float)]", 8, ""},
      {"name[sizeof(PVOID)]", 4, ""},
      {"name[sizeof(char)-1]", 0, ""},
      {"name[sizeof(ULONG x)]", 4, ""},  // the operand's first word names the type
      {"name[sizeof\t(\tUSHORT\t)]", 2, ""},
      {"name[sizeof(USHORT)][sizeof(ULONG)]", 2, ""},
  };
  expectCases(std::begin(cases), std::end(cases));
}

TEST_F(ArrayDimensionTest, SizeofOfTypedefsAndRecordedStructures) {
  addType("APIRET", 4, "ULONG", 0);
  addType("BOTH", 2, "", 0);
  recordStruct("_POINT", 8);
  recordStruct("BOTH", 10);  // a type of the same name is looked up first
  recordStruct("_HUGE", -294967296);  // a size that wrapped is written with its sign
  const DimensionCase cases[] = {
      {"name[sizeof(APIRET)]", 4, ""},
      {"name[sizeof(_HUGE)+MAX]", 1, "Unknown array size on line 12,12: -294967296+MAX\n"},
      {"name[sizeof(_POINT)*2]", 16, ""},
      {"name[sizeof(BOTH)]", 2, ""},
      {"name[sizeof(struct _POINT)]", 0, "Unknown type: struct _POINT\n"},
  };
  expectCases(std::begin(cases), std::end(cases));
}

TEST_F(ArrayDimensionTest, SizeofFailuresReportAndGoOn) {
  const DimensionCase cases[] = {
      {"name[sizeof(struct X)]", 0, "Unknown type: struct X\n"},
      {"name[4+sizeof(MISSING)]", 4, "Unknown type: MISSING\n"},
      {"name[sizeof(USHORT)+sizeof(USHORT)]", 1, "Unknown array size on line 12,3: 2+sizeof(USHORT)\n"},
      {"name[sizeof(USHORT)-1+MAX]", 1, "Unknown array size on line 12,5: 2-1+MAX\n"},
      {"name[MYsizeof(ULONG)]", 1, "Unknown array size on line 12,1: MY4\n"},
      {"name[sizeof USHORT]", 0, "Error finding (\n"},
      {"name[sizeof(USHORT]", 0, "Error finding )\n"},
      {"name[MYsizeofX]", 0, "Error finding (\n"},
      {"name[sizeof]", 0, "Error finding (\n"},
      {"name[sizeof](2)", 0, "Error finding (\n"},  // the '(' is looked for inside the brackets only
      {"name[sizeof(]", 0, "Error finding )\n"},
      {"name[sizeof(USHORT", 1, "Unknown array size on line 12: sizeof(USHORT\n"},
  };
  expectCases(std::begin(cases), std::end(cases));
}

// A name longer than a name field matches none, even when its first 32
// characters are those of a recorded type.
TEST_F(ArrayDimensionTest, SizeofOfANameLongerThanANameFieldFindsNoType) {
  std::string fits(32, 'T');
  std::string tooLong(33, 'T');
  addType(fits.c_str(), 6, "", 0);
  const DimensionCase cases[] = {
      {"name[sizeof(" + fits + ")]", 6, ""},
      {"name[sizeof(" + tooLong + ")]", 0, "Unknown type: " + tooLong + "\n"},
  };
  expectCases(std::begin(cases), std::end(cases));
}

// Declarators far longer than a line: every path stays inside the caller's
// buffer and its own composition buffer.
TEST_F(ArrayDimensionTest, LongAndMalformedDeclaratorsStayInsideTheBuffers) {
  std::string manyBrackets(10000, '[');
  std::string manyDimensions;
  for (int index = 0; index < 5000; ++index) manyDimensions += "[1]";
  std::string longZeros(1000, '0');
  std::string blanks(10000, ' ');
  const DimensionCase cases[] = {
      {"name" + manyBrackets, 1, "Unknown array size on line 12: " + manyBrackets.substr(1) + "\n"},
      {"name[3]" + manyDimensions, 3, ""},
      {"name[" + longZeros + "5]", 5, ""},
      // The composition keeps what fits: 2 followed by zeros.
      {"name[sizeof(USHORT)+" + longZeros + "]", 2, ""},
      {"name[sizeof(" + blanks + "USHORT" + blanks + ")" + blanks + "]", 2, ""},
      {"name[sizeof(" + blanks + "]", 0, "Error finding )\n"},
      {"name[sizeof" + blanks + "]", 0, "Error finding (\n"},
  };
  expectCases(std::begin(cases), std::end(cases));
}

}  // namespace

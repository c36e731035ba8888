// Fields as read_fields delivers them, one at a time until end_of_file:
// quoted and unquoted fields, blanks, tabs, line feeds, commas, and a
// double quote inside a quoted field.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "file_test_support.hpp"
#include "files/files.hpp"
#include "support/case_names.hpp"

namespace corvamel {
namespace {

using testing::TempFolder;

// The bytes are a std::string, not a C string, because some cases contain bytes 0.
struct FieldCase {
    const char* what;
    std::string bytes;
    std::vector<std::string> fields;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's description when a
// check fails, instead of a dump of the structure's bytes.
void PrintTo(const FieldCase& c, std::ostream* out) { *out << c.what; }

// The size is passed because building a string from a literal alone stops at its first byte 0: the
// 7 bytes of "a\0b" with its quotes and line end would shrink to two.
std::string s(const char* bytes, std::size_t size) { return std::string(bytes, size); }

// A closing quote ends its field even without a comma, so "pa"ss" gives pa and then the unquoted
// ss", where a quote is an ordinary byte. In "x,   " the blanks left after the comma still count
// as data, so one more, empty field follows.
std::vector<FieldCase> field_cases() {
    // Literals with the mark are split after \x1a because a hex escape takes in every hex digit
    // that follows, and the c and d of "cd" are such digits.
    return {
        {"personal record", "\"PASS\",\"Bank\"\r\n", {"PASS", "Bank"}},
        {"two records", "\"A\",\"x\"\r\n\"B\",\"\"\r\n", {"A", "x", "B", ""}},
        {"blanks inside quotes stay", "\"  a b  \"\r\n", {"  a b  "}},
        {"comma and line end inside quotes", "\"a,b\r\nc\"\r\n", {"a,b\r\nc"}},
        {"blanks after the closing quote are skipped", "\"pw\"   ,\"x\"  \r\n", {"pw", "x"}},
        {"byte after the closing quote starts the next field", "\"ab\"cd\r\n", {"ab", "cd"}},
        {"quote inside a quoted selection", "\"pa\"ss\"\r\n", {"pa", "ss\""}},
        {"unterminated quoted field ends with the data", "\"open", {"open"}},
        {"bytes 0 in a quoted field are dropped", s("\"a\0b\"\r\n", 7), {"ab"}},
        {"unquoted with a comma gives two fields", "abc,def\r\n", {"abc", "def"}},
        {"leading blanks are dropped, inner kept", "   ab cd  ,  ef\r\n", {"ab cd", "ef"}},
        {"leading tabs and blanks dropped, trailing tab kept", "\t x\ty\t \r\n", {"x\ty\t"}},
        {"line feeds inside are dropped", "ab\ncd\r\n", {"abcd"}},
        {"carriage return after a dropped line feed is dropped", "ab\n\rcd\r\nef", {"abcd", "ef"}},
        {"bytes 0 in an unquoted field are dropped", s("a\0b,c", 5), {"ab", "c"}},
        {"lone carriage return ends the field", "ab\rcd\r\n", {"ab", "cd"}},
        {"an empty line is an empty field", "\r\n\r\n", {"", ""}},
        {"quote inside an unquoted field stays", "ab\"c\r\n", {"ab\"c"}},
        {"mark ends an unquoted field", "ab\x1a" "cd\r\n", {"ab"}},
        {"mark ends a quoted field", "\"ab\x1a" "cd\"\r\n", {"ab"}},
        {"blanks before the end of the data", "x,   ", {"x", ""}},
    };
}

class ReadFields : public ::testing::TestWithParam<FieldCase> {};

TEST_P(ReadFields, OneAtATime) {
    const FieldCase& c = GetParam();
    TempFolder folder;
    folder.put("PerPass.dat", c.bytes);
    Files files(folder.path());
    const OpenChannel personal = files.open_for_reading(1, "PerPass.dat");
    std::vector<std::string> fields;
    while (!files.end_of_file(1)) {
        // Asking for one field at a time lets end_of_file be checked before each, so a file with
        // an odd number of fields is read without a stop.
        std::vector<std::string> one = files.read_fields(1, 1);
        // An ASSERT, since the next line takes the first element and must not run on an empty
        // result.
        ASSERT_EQ(one.size(), 1u);
        fields.push_back(one[0]);
    }
    EXPECT_EQ(fields, c.fields);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ReadFields, ::testing::ValuesIn(field_cases()), testing::NamedByWhat());

TEST(ReadFields, PairsAndAnOddFieldAsksPastTheEnd) {
    TempFolder folder;
    folder.put("PerPass.dat", "\"P1\",\"App one\"\r\n\"P2\",\"\"\r\n\"P3\"\r\n");
    Files files(folder.path());
    const OpenChannel personal = files.open_for_reading(1, "PerPass.dat");
    EXPECT_EQ(files.read_fields(1, 2), (std::vector<std::string>{"P1", "App one"}));
    EXPECT_EQ(files.read_fields(1, 2), (std::vector<std::string>{"P2", ""}));
    // P3 is still unread, so a loop that checks for the end only before each pair goes on and
    // stops inside the last one.
    EXPECT_FALSE(files.end_of_file(1));
    EXPECT_EQ(testing::fatal_message([&] { files.read_fields(1, 2); }), "Input past end of file");
}

// The field read takes the comma and nothing beyond it, so the line read that follows gets only
// the rest, "TWO". That uses up the line end, and the next field starts at "THREE".
TEST(ReadFields, RestOfTheLineIsNotSkipped) {
    TempFolder folder;
    folder.put("PassMast.arc", "ONE,TWO\r\nTHREE\r\n");
    Files files(folder.path());
    const OpenChannel master = files.open_for_reading(1, "PassMast.arc");
    EXPECT_EQ(files.read_fields(1, 1)[0], "ONE");
    EXPECT_EQ(files.read_record_line(1), "TWO");
    EXPECT_EQ(files.read_fields(1, 1)[0], "THREE");
    // The last field took its line end with it; otherwise an empty field would seem to remain.
    EXPECT_TRUE(files.end_of_file(1));
}

}  // namespace
}  // namespace corvamel

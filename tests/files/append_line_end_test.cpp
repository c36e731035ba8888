// A line appended behind a file's last line starts a line of its own by the
// reading rules, whatever that last line ends with: the line end written
// first, the bytes after two appends, and the records read back.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <string>
#include <vector>

#include "file_test_support.hpp"
#include "files/files.hpp"
#include "files/line_end.hpp"

namespace corvamel {
namespace {

using testing::TempFolder;
using namespace std::string_literals;

struct Ending {
    const char* what;
    std::string data;            // the file's data, in front of any mark
    std::string owed;            // written in front of the first appended line
    std::vector<std::string> last_line;  // the line(s) the data reads as
};

std::vector<Ending> endings() {
    return {
        {"none", "A", "\r\n", {"A"}},
        {"CR LF", "A\r\n", "", {"A"}},
        {"lone CR", "A\r", "", {"A"}},
        // A carriage return behind this line feed would stay in the line too.
        {"lone LF", "A\n", "\0\r\n"s, {"A\n"}},
        {"LF CR", "A\n\r", "\r\n", {"A\n\r"}},
        {"CR CR LF", "A\r\r\n", "", {"A", ""}},
        {"LF CR LF from the start", "\n\r\n", "\0\r\n"s, {"\n\r\n"}},
        {"byte 0 behind LF", "A\n\0"s, "\r\n", {"A\n"}},
        {"CR LF LF", "A\r\n\n", "\0\r\n"s, {"A", "\n"}},
        {"empty", "", "", {}},
    };
}

std::vector<std::string> read_lines(Files& files, const std::string& name) {
    const OpenChannel file = files.open_for_reading(1, name);
    std::vector<std::string> lines;
    while (!files.end_of_file(1)) lines.push_back(files.read_record_line(1));
    return lines;
}

class AppendBehind : public ::testing::TestWithParam<std::tuple<Ending, bool>> {};

// Two adds of "ZZ", each its own open and close as the add makes them, to a
// master file with that ending, with or without a mark and bytes behind it.
TEST_P(AppendBehind, TwoAppendsGiveTwoRecordsOfTheirOwn) {
    const auto& [ending, marked] = GetParam();
    TempFolder folder;
    folder.put("PassMast.arc", ending.data + (marked ? "\x1a" "OLD\r\n" : ""));
    Files files(folder.path());
    for (int i = 0; i < 2; ++i) {
        OpenChannel master = files.open_for_appending(1, "PassMast.arc");
        files.append_line(1, "ZZ");
        master.close();
    }
    EXPECT_EQ(folder.get("PassMast.arc"), ending.data + ending.owed + "ZZ\r\nZZ\r\n") << ending.what;
    std::vector<std::string> expected = ending.last_line;
    expected.insert(expected.end(), {"ZZ", "ZZ"});
    EXPECT_EQ(read_lines(files, "PassMast.arc"), expected) << ending.what;
}

INSTANTIATE_TEST_SUITE_P(Endings, AppendBehind, ::testing::Combine(::testing::ValuesIn(endings()), ::testing::Bool()),
                         [](const auto& param) {
                             return "case" + std::to_string(param.index / 2) +
                                    (std::get<1>(param.param) ? "_marked" : "");
                         });

// The personal file's pairs the same way, each read back whole, behind a
// last pair without a line end or with a lone carriage return. (By the
// field rules a line feed behind a pair starts a field of its own, whatever
// follows it: such a file already reads as an odd number of fields.)
TEST(AppendBehind, PairsBehindAnEditorsLastLine) {
    for (const std::string& data : {"\"a\",\"b\""s, "\"a\",\"b\"\r"s}) {
        TempFolder folder;
        folder.put("PerPass.dat", data);
        Files files(folder.path());
        for (const char* application : {"Bank", "Mail"}) {
            OpenChannel personal = files.open_for_appending(1, "PerPass.dat");
            files.write_quoted_fields(1, {"PW", application});
            personal.close();
        }
        const OpenChannel personal = files.open_for_reading(1, "PerPass.dat");
        std::vector<std::string> fields;
        while (!files.end_of_file(1))
            for (std::string& field : files.read_fields(1, 2)) fields.push_back(field);
        EXPECT_EQ(fields, (std::vector<std::string>{"a", "b", "PW", "Bank", "PW", "Mail"})) << data;
        EXPECT_EQ(folder.get("PerPass.dat"), data + (data.back() == '\r' ? "" : "\r\n") +
                                                 "\"PW\",\"Bank\"\r\n\"PW\",\"Mail\"\r\n");
    }
}

// Only the last run of line feeds and carriage returns counts, however long,
// also where it reaches back past the blocks the file is read in.
TEST(AppendBehind, TheLastRunDecidesHoweverLong) {
    for (std::size_t pairs : {1u, 127u, 128u, 129u, 600u}) {
        std::string run;
        for (std::size_t i = 0; i < pairs; ++i) run += "\n\r";
        for (const std::string& data : {"A" + run, "A\r" + run, run, run + "\n", "A\r" + run + "\n"}) {
            const std::string_view owed = line_end_owed(data);
            TempFolder folder;
            folder.put("f", data);
            const int fd = ::open((folder / "f").c_str(), O_RDONLY);
            ASSERT_GE(fd, 0);
            EXPECT_EQ(line_end_owed(fd, static_cast<off_t>(data.size())), owed) << pairs;
            ::close(fd);
            // What the owed bytes make of it: the data's lines, then a line of its own.
            folder.put("PassMast.arc", data + std::string(owed) + "ZZ\r\n");
            Files files(folder.path());
            const std::vector<std::string> lines = read_lines(files, "PassMast.arc");
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines.back(), "ZZ") << pairs << " pairs, " << data.size() << " bytes";
        }
    }
}

}  // namespace
}  // namespace corvamel

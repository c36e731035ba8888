// Lines as read_record_line and next_record_line deliver them and
// count_records counts them, from byte fixtures: line ends, bytes 0 and 26,
// empty files, last lines, and bytes that fall on the edge of the read
// buffer. Then the reader itself: its reference (the rules alone) and its
// fast paths, mixed line by line, against the rules written out here.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "file_test_support.hpp"
#include "files/files.hpp"
#include "support/case_names.hpp"
#include "files/record_reader.hpp"

namespace corvamel {
namespace {

using testing::TempFolder;

struct LineCase {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
};

void PrintTo(const LineCase& c, std::ostream* out) { *out << c.what; }

std::string s(const char* bytes, std::size_t size) { return std::string(bytes, size); }

const std::size_t buffer = RecordReader::buffer_size;

std::vector<LineCase> line_cases() {
    return {
        {"empty file", "", {}},
        {"only a line end", "\r\n", {""}},
        {"two lines", "abc\r\ndef\r\n", {"abc", "def"}},
        {"last line without a line end", "abc\r\ndef", {"abc", "def"}},
        {"lone carriage return ends the line, the letter starts the next", "abc\rdef\r\n", {"abc", "def"}},
        {"line feeds alone make one line", "a\nb\nc\n", {"a\nb\nc\n"}},
        {"line feed then carriage return stays in the line", "a\n\rb\r\n", {"a\n\rb"}},
        {"line feed, carriage return, line feed all stay", "a\n\r\nb\r\n", {"a\n\r\nb"}},
        {"carriage return, carriage return, line feed", "a\r\r\n", {"a", ""}},
        {"empty lines count", "a\r\n\r\n\r\nb\r\n", {"a", "", "", "b"}},
        {"line of bytes 0 is empty", s("\0\0\0\r\nx\r\n", 8), {"", "x"}},
        {"bytes 0 inside are dropped", s("a\0b\0\r\n", 6), {"ab"}},
        {"only bytes 0, no line end", s("\0\0", 2), {""}},
        {"a byte 0 separates line feed and carriage return", s("a\n\0\rb", 5), {"a\n", "b"}},
        {"a byte 0 after a carriage return is not a line feed", s("a\r\0\nb", 5), {"a", "\nb"}},
        {"mark after the last line", "ab\r\n\x1a" "cd\r\n", {"ab"}},
        {"mark inside a line", "ab\x1a" "cd\r\n", {"ab"}},
        {"mark first", "\x1a" "abc\r\n", {}},
        {"mark between carriage return and line feed", "ab\r\x1a\n", {"ab"}},
        {"quotes, commas and blanks stay", " \"a, b\" \r\n", {" \"a, b\" "}},
        {"high bytes stay", "\xff\x80\xe9\r\n", {"\xff\x80\xe9"}},
        {"line longer than the buffer", std::string(buffer + 4464, 'x') + "\r\ny",
         {std::string(buffer + 4464, 'x'), "y"}},
        {"line end split by the buffer edge", std::string(buffer - 1, 'x') + "\r\nz",
         {std::string(buffer - 1, 'x'), "z"}},
        {"line feed then carriage return split by the buffer edge", std::string(buffer - 1, 'x') + "\n\rz\r\n",
         {std::string(buffer - 1, 'x') + "\n\rz"}},
        {"lone carriage return at the buffer edge", std::string(buffer - 1, 'x') + "\rz",
         {std::string(buffer - 1, 'x'), "z"}},
        {"mark in a later buffer", std::string(buffer + 4464, 'x') + "\x1a\r\nmore\r\n",
         {std::string(buffer + 4464, 'x')}},
    };
}

// Every line through next_record_line, each view copied before the next read.
std::vector<std::string> lines_as_views(Files& files, int channel) {
    std::vector<std::string> lines;
    std::string_view line;
    while (files.next_record_line(channel, line)) lines.emplace_back(line);
    return lines;
}

class RecordReading : public ::testing::TestWithParam<LineCase> {};

TEST_P(RecordReading, LinesAndCountAgree) {
    const LineCase& c = GetParam();
    TempFolder folder;
    folder.put("PassMast.arc", c.bytes);
    Files files(folder.path());

    const OpenChannel master = files.open_for_reading(1, "PassMast.arc");
    std::vector<std::string> lines;
    while (!files.end_of_file(1)) lines.push_back(files.read_record_line(1));
    EXPECT_TRUE(files.end_of_file(1));
    files.close_all_files();

    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(files.count_records("PassMast.arc"), static_cast<std::int16_t>(c.lines.size()));

    const OpenChannel master_again = files.open_for_reading(1, "PassMast.arc");
    EXPECT_EQ(lines_as_views(files, 1), c.lines);
    EXPECT_TRUE(files.end_of_file(1));
    std::string_view line;
    EXPECT_FALSE(files.next_record_line(1, line));  // again at the end: still no line, no stop
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RecordReading, ::testing::ValuesIn(line_cases()), testing::NamedByWhat());

// The rules one byte at a time, as plainly as they can be written: the
// reader's fast paths and buffer edges must come to the same lines.
std::vector<std::string> lines_by_the_rules(const std::string& bytes) {
    const std::string data = bytes.substr(0, bytes.find('\x1a'));
    std::vector<std::string> lines;
    std::size_t i = 0;
    while (i < data.size()) {
        std::string line;
        bool after_kept_line_feed = false;
        for (;;) {
            if (i == data.size()) break;
            const char c = data[i++];
            if (c == '\r' && !after_kept_line_feed) {
                if (i < data.size() && data[i] == '\n') ++i;
                break;
            }
            if (c != 0) line += c;
            after_kept_line_feed = c == '\n';
        }
        lines.push_back(line);
    }
    return lines;
}

// A small generator of its own, so that every run reads the same files.
class Random {
public:
    explicit Random(std::uint64_t seed) : seed_(seed) {}
    unsigned operator()() {
        seed_ = seed_ * 6364136223846793005u + 1442695040888963407u;
        return static_cast<unsigned>(seed_ >> 33);
    }

private:
    std::uint64_t seed_;
};

// Mostly short lines, some long ones; every byte the rules care about. Up
// to three read buffers; every fifth file of lines of kilobytes, every
// third almost all plain lines, every fourth with an end-of-file mark
// somewhere.
std::string random_file(Random& next, int round) {
    std::string bytes;
    if (round % 5 == 4) {
        // Long lines, of up to three kilobytes: whole blocks of letters
        // between their ends, now and then a byte the rules care about, or
        // one below 14 that they do not.
        const std::size_t size = next() % (3 * buffer);
        while (bytes.size() < size) {
            bytes += std::string(next() % 3000, static_cast<char>('A' + next() % 26));
            if (next() % 4 == 0) bytes += static_cast<char>("\0\n\r\t\x0c\x01"[next() % 6]);
            if (next() % 3 != 0) bytes += "\r\n";
        }
        return bytes;
    }
    const std::size_t size = next() % (3 * buffer);
    const unsigned odd = 2 + next() % 40;  // how often a byte is not a letter
    const unsigned rare = round % 3 == 0 ? 50000 : odd;
    while (bytes.size() < size) {
        const unsigned pick = next() % odd;
        if (pick == 0) bytes += "\r\n";
        else if (pick == 1 && next() % rare < odd) bytes += static_cast<char>("\r\n\0\r"[next() % 4]);
        else bytes += static_cast<char>('A' + next() % 26);
    }
    if (round % 4 == 3 && !bytes.empty()) bytes[next() % bytes.size()] = '\x1a';
    return bytes;
}

TEST(RecordReading, RandomFilesReadAsTheRulesSay) {
    Random next(0x5EED);
    TempFolder folder;
    for (int round = 0; round < 40; ++round) {
        const std::string bytes = random_file(next, round);
        folder.put("PassMast.arc", bytes);
        const std::vector<std::string> expected = lines_by_the_rules(bytes);

        Files files(folder.path());
        const OpenChannel master = files.open_for_reading(1, "PassMast.arc");
        std::vector<std::string> lines;
        while (!files.end_of_file(1)) lines.push_back(files.read_record_line(1));
        files.close_all_files();
        ASSERT_EQ(lines, expected) << "round " << round;
        const OpenChannel master_again = files.open_for_reading(1, "PassMast.arc");
        ASSERT_EQ(lines_as_views(files, 1), expected) << "round " << round;
        files.close_all_files();
        if (expected.size() <= 32767) {
            ASSERT_EQ(files.count_records("PassMast.arc"), static_cast<std::int16_t>(expected.size()));
        }
    }
}

// Plain lines of every length from 0 to 70, so that line ends fall on every
// offset of a 64-byte block and on the read buffer's edge, with now and then
// a line the plain rules do not cover; read by the two forms in turn on one
// channel, and by fields in between.
TEST(RecordReading, TheTwoFormsTakeTurnsOnOneChannel) {
    std::string bytes;
    for (int i = 0; i < 9000; ++i) {
        bytes += std::string(static_cast<std::size_t>(i * 7 % 71), static_cast<char>('A' + i % 26));
        if (i % 997 == 0) bytes += std::string("x\ny\n\r", 5);
        if (i % 1201 == 0) bytes += std::string("z\0z", 3);
        bytes += i % 1500 == 0 ? "\r" : "\r\n";
    }
    bytes += "last";
    TempFolder folder;
    folder.put("PassMast.arc", bytes);
    const std::vector<std::string> expected = lines_by_the_rules(bytes);

    Files files(folder.path());
    const OpenChannel master = files.open_for_reading(1, "PassMast.arc");
    std::vector<std::string> lines;
    std::string_view view;
    for (std::size_t k = 0; !files.end_of_file(1); ++k) {
        if (k % 5 == 4) {
            lines.push_back(files.read_record_line(1));
        } else {
            ASSERT_TRUE(files.next_record_line(1, view));
            lines.emplace_back(view);
        }
    }
    EXPECT_EQ(lines, expected);

    // A field read moves the channel on: the view form goes on from there.
    folder.put("Selected.dat", "ONE,TWO\r\nTHREE\r\n");
    const OpenChannel selection = files.open_for_reading(2, "Selected.dat");
    EXPECT_EQ(files.read_fields(2, 1), std::vector<std::string>{"ONE"});
    ASSERT_TRUE(files.next_record_line(2, view));
    EXPECT_EQ(view, "TWO");
    ASSERT_TRUE(files.next_record_line(2, view));
    EXPECT_EQ(view, "THREE");
    EXPECT_FALSE(files.next_record_line(2, view));
}

TEST(RecordReading, TheViewFormChecksItsChannel) {
    TempFolder folder;
    folder.put("PassMast.arc", "A\r\n");
    Files files(folder.path());
    std::string_view line;
    EXPECT_EQ(testing::fatal_message([&] { files.next_record_line(1, line); }), "Bad file number");
    EXPECT_EQ(testing::fatal_message([&] { files.next_record_line(256, line); }), "Bad file number");
    const OpenChannel master = files.open_for_appending(1, "PassMast.arc");
    EXPECT_EQ(testing::fatal_message([&] { files.next_record_line(1, line); }), "Bad file mode");
}

TEST(RecordReading, EndOfFileStopsAtTheMark) {
    TempFolder folder;
    folder.put("Selected.dat", "\"ONE\"\r\n\x1a\"TWO\"\r\n");
    Files files(folder.path());
    const OpenChannel selection = files.open_for_reading(1, "Selected.dat");
    EXPECT_FALSE(files.end_of_file(1));
    EXPECT_EQ(files.read_record_line(1), "\"ONE\"");
    EXPECT_TRUE(files.end_of_file(1));
    EXPECT_EQ(testing::fatal_message([&] { files.read_record_line(1); }), "Input past end of file");
}

// The count takes whole 64-byte blocks of plain lines at a time where it
// can, line by line where it cannot, and both stop at the 32,768th line.
// Lines of 5, 7, 8 and 9 bytes (line end included) put a different number
// of line ends in each block; a first line of the right length moves the
// carriage return of the 32,768th line to a chosen offset of its read
// buffer, and more lines follow, so that its block is not the last one of
// the data. A last line without a line end counts too.
TEST(RecordReading, CountGoesToTheLimitAndOverflowsAfterIt) {
    TempFolder folder;
    Files files(folder.path());
    std::string full;
    for (int i = 0; i < 32767; ++i) full += "PASSWORD\r\n";
    folder.put("PassMast.arc", full);
    EXPECT_EQ(files.count_records("PassMast.arc"), 32767);
    folder.put("PassMast.arc", full + "X");
    EXPECT_EQ(testing::fatal_message([&] { files.count_records("PassMast.arc"); }), "Overflow");

    constexpr std::size_t limit_line = 32768;
    struct Place {
        const char* what;
        std::size_t offset;  // of the carriage return in its buffer
    };
    const Place places[] = {
        {"first byte of a buffer", 0},
        {"inside the first block of a buffer", 20},
        {"carriage return and line feed end a block", 62},
        {"a block edge between carriage return and line feed", 63},
        {"first byte of a block", 64},
        {"inside a block in the middle of a buffer", 40001},
        {"carriage return and line feed end the buffer", buffer - 2},
        {"the buffer edge between carriage return and line feed", buffer - 1},
    };
    for (const std::size_t size : {5u, 7u, 8u, 9u}) {
        for (const Place& place : places) {
            SCOPED_TRACE(std::to_string(size) + "-byte lines, " + place.what);
            // The carriage return of line n stands at pad + n * size - 2.
            const std::size_t pad = (place.offset + 2 + buffer - limit_line * size % buffer) % buffer;
            std::string bytes = std::string(size - 2 + pad, 'F') + "\r\n";
            for (std::size_t n = 2; n < limit_line; ++n)
                bytes += std::string(size - 2, static_cast<char>('A' + n % 26)) + "\r\n";
            folder.put("PassMast.arc", bytes);
            EXPECT_EQ(files.count_records("PassMast.arc"), 32767);

            bytes += std::string(size - 2, 'L') + "\r\n";
            ASSERT_EQ((bytes.size() - 2) % buffer, place.offset);
            for (int more = 0; more < 200; ++more) bytes += std::string(size - 2, 'M') + "\r\n";
            folder.put("PassMast.arc", bytes);
            EXPECT_EQ(testing::fatal_message([&] { files.count_records("PassMast.arc"); }), "Overflow");
        }
    }
}

TEST(RecordReading, CountUsesChannelOneAndClosesEveryChannel) {
    TempFolder folder;
    folder.put("PassMast.arc", "A\r\n");
    folder.put("Selected.dat", "\"A\"\r\n");
    Files files(folder.path());
    const OpenChannel selection = files.open_for_reading(1, "Selected.dat");
    EXPECT_EQ(testing::fatal_message([&] { files.count_records("PassMast.arc"); }), "File already open");
    files.close_all_files();

    const OpenChannel on_two = files.open_for_reading(2, "Selected.dat");
    EXPECT_EQ(files.count_records("PassMast.arc"), 1);
    // Channel 2 was closed by the count.
    const OpenChannel on_two_again = files.open_for_reading(2, "Selected.dat");
}

// ---- the reader's fast paths against its reference -----------------------------

RecordReader reader_of_file(const TempFolder& folder, const std::string& name,
                            RecordReader::SpareBuffers* spare = nullptr) {
    const std::string path = (folder / name).string();
    return RecordReader(UniqueFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)), {}, spare);
}

// Every line by the rules alone, then every line by the reader's forms
// picked at random line by line (each fast path, the rules, and skipping
// by whole blocks), so that each path starts where another one stopped:
// inside the line index, at a block edge, behind a line the rules took.
// The second reader takes over the buffers the reader of the file before
// left in `spare`, as the channels do: nothing of that file may show.
void read_each_way(const TempFolder& folder, const std::vector<std::string>& expected, Random& next,
                   RecordReader::SpareBuffers& spare) {
    RecordReader by_rules = reader_of_file(folder, "PassMast.arc");
    std::vector<std::string> lines;
    while (!by_rules.at_end()) lines.push_back(by_rules.read_line_by_rules());
    ASSERT_EQ(lines, expected) << "by the rules";
    EXPECT_EQ(testing::fatal_message([&] { by_rules.read_line_by_rules(); }), "Input past end of file");

    RecordReader reader = reader_of_file(folder, "PassMast.arc", &spare);
    EXPECT_FALSE(spare.has_value()) << "the reader took the spare buffers";
    std::size_t k = 0;  // the line the reader stands at
    std::string_view view;
    const char* last_form = "none";
    while (!reader.at_end()) {
        ASSERT_LT(k, expected.size()) << "after " << last_form;
        std::string line;
        switch (next() % 6) {
        case 0:
            last_form = "read_line";
            line = reader.read_line();
            break;
        case 1:
        case 2:  // the form the scans use, twice as often
            last_form = "next_line";
            ASSERT_TRUE(reader.next_line(view));
            line = view;
            break;
        case 3:
            last_form = "read_line_by_rules";
            line = reader.read_line_by_rules();
            break;
        case 4:
            last_form = "skip_line";
            reader.skip_line();
            ++k;
            continue;
        default: {
            last_form = "skip_plain_lines";
            const std::size_t limit = next() % 3 == 0 ? 1 + next() % 4 : 100000;
            const std::size_t skipped = reader.skip_plain_lines(limit);
            ASSERT_LE(skipped, limit);
            k += skipped;
            continue;
        }
        }
        ASSERT_EQ(line, expected[k]) << last_form << ", line " << k;
        ++k;
    }
    EXPECT_EQ(k, expected.size()) << "after " << last_form;
    EXPECT_FALSE(reader.next_line(view));
}

TEST(RecordReaderPaths, FixturesReadTheSameEachWay) {
    Random next(0xF1C7);
    TempFolder folder;
    RecordReader::SpareBuffers spare;
    for (const LineCase& c : line_cases()) {
        SCOPED_TRACE(c.what);
        folder.put("PassMast.arc", c.bytes);
        for (int round = 0; round < 4; ++round) {
            read_each_way(folder, c.lines, next, spare);
            EXPECT_TRUE(spare.has_value()) << "the reader left its buffers";
        }
    }
}

TEST(RecordReaderPaths, RandomFilesReadTheSameEachWay) {
    Random next(0xFA57);
    TempFolder folder;
    RecordReader::SpareBuffers spare;
    for (int round = 0; round < 40; ++round) {
        const std::string bytes = random_file(next, round);
        folder.put("PassMast.arc", bytes);
        SCOPED_TRACE("round " + std::to_string(round));
        read_each_way(folder, lines_by_the_rules(bytes), next, spare);
    }
}

}  // namespace
}  // namespace corvamel

// The gap sort against the plain algorithm written out slot by slot: the
// same exchanges, passes, progress lines and final order, whatever kernel
// runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "maintenance/gap_sort.hpp"
#include "maintenance/gap_sort_kernels.hpp"
#include "maintenance/sort_table.hpp"

namespace corvamel {
namespace {

// Slots compared with blanks up to 16 characters or the longer length.
bool slot_greater(const std::string& a, const std::string& b) {
    const std::size_t length = std::max({a.size(), b.size(), slot_width});
    for (std::size_t i = 0; i < length; ++i) {
        const auto x = static_cast<unsigned char>(i < a.size() ? a[i] : ' ');
        const auto y = static_cast<unsigned char>(i < b.size() ? b[i] : ' ');
        if (x != y) return x > y;
    }
    return false;
}

gap_sort_kernels::Pass plain_pass(std::vector<std::string>& slots, int gap) {
    gap_sort_kernels::Pass pass;
    for (int p = 0; p + gap < static_cast<int>(slots.size()); ++p) {
        if (slot_greater(slots[p], slots[p + gap])) {
            std::swap(slots[p], slots[p + gap]);
            ++pass.exchanges;
            pass.last = p;
        }
    }
    return pass;
}

struct PlainRun {
    GapSortCounts counts;
    std::vector<int> progress_gaps;  // one entry per pass that wrote the line
};

PlainRun plain_gap_sort(std::vector<std::string>& slots) {
    PlainRun run;
    int counter = 0;
    const int n = static_cast<int>(slots.size());
    for (int gap = n / 2; gap >= 1; gap /= 2) {
        for (;;) {
            int exchanged = 0;
            bool wrote = false;
            for (int p = 0; p + gap < n; ++p) {
                if (!slot_greater(slots[p], slots[p + gap])) continue;
                std::swap(slots[p], slots[p + gap]);
                ++exchanged;
                if (++counter > 1000) {
                    ++run.counts.progress_lines;
                    counter = 0;
                    wrote = true;
                }
            }
            if (wrote) run.progress_gaps.push_back(gap);
            ++run.counts.passes;
            run.counts.exchanges += exchanged;
            if (exchanged == 0) break;
        }
    }
    return run;
}

// Records drawn from a small alphabet, so that equal records and records
// sharing long beginnings are common.
std::vector<std::string> random_records(std::mt19937& random, int count, int max_length,
                                        std::string_view alphabet) {
    std::vector<std::string> records(count);
    for (std::string& record : records) {
        const int length = static_cast<int>(random() % (max_length + 1));
        for (int i = 0; i < length; ++i) record += alphabet[random() % alphabet.size()];
        // Records are trimmed before they are stored.
        while (!record.empty() && record.back() == ' ') record.pop_back();
        while (!record.empty() && record.front() == ' ') record.erase(0, 1);
    }
    return records;
}

SortTable table_of(const std::vector<std::string>& records) {
    SortTable table;
    for (const std::string& record : records) table.add(record);
    return table;
}

std::vector<std::string> records_of(const SortTable& table) {
    std::vector<std::string> records;
    for (std::size_t i = 0; i < table.size(); ++i) records.push_back(table.record(i));
    return records;
}

TEST(GapSort, MatchesThePlainAlgorithm) {
    std::mt19937 random(20240607);
    struct Case {
        int count;
        int max_length;
        std::string_view alphabet;
    };
    const Case cases[] = {
        {0, 16, "AB"},       {1, 16, "AB"},         {2, 3, "AB"},         {5, 4, "AB "},
        {37, 16, "ABC"},     {300, 16, "AB1 \x81"}, {1500, 16, "ABCDEF"}, {2500, 8, "XY"},
        {3000, 24, "AB "},   {777, 40, "A"},        {4100, 16, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"},
    };
    for (const Case& c : cases) {
        for (int round = 0; round < 3; ++round) {
            std::vector<std::string> records = random_records(random, c.count, c.max_length, c.alphabet);
            SortTable table = table_of(records);
            std::vector<int> gaps;
            const GapSortCounts counts = gap_sort(table, [&](int gap) { gaps.push_back(gap); });
            const PlainRun plain = plain_gap_sort(records);
            SCOPED_TRACE("count " + std::to_string(c.count) + " length " + std::to_string(c.max_length));
            EXPECT_EQ(records_of(table), records);
            EXPECT_EQ(counts.exchanges, plain.counts.exchanges);
            EXPECT_EQ(counts.passes, plain.counts.passes);
            EXPECT_EQ(counts.progress_lines, plain.counts.progress_lines);
            EXPECT_EQ(gaps, plain.progress_gaps);
        }
    }
}

// Each kernel, one pass at every small gap and a few wide ones, on slots
// that are partly in order (as they are in later passes) and partly not.
TEST(GapSort, EveryKernelMakesThePlainPass) {
    namespace k = gap_sort_kernels;
    std::mt19937 random(99);
    for (int gap : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 31, 64, 255, 256, 300}) {
        for (int count : {gap + 1, gap + 3, gap + 4, gap + 9, gap + 17, 203, 1000}) {
            std::vector<std::string> records = random_records(random, count, 16, "ABCD");
            std::sort(records.begin(), records.begin() + count / 2);
            for (int kernel = 0; kernel < 3; ++kernel) {
                if (kernel == 1 && !k::vector_kernel_available()) continue;
                std::vector<std::string> expected = records;
                const k::Pass plain = plain_pass(expected, gap);
                SortTable table = table_of(records);
                const k::Slots slots{table.high(), table.low(), table.tail_ids(), &table.tails()};
                const int passes = count - gap;
                const k::Pass pass = kernel == 0   ? k::pass_keys(slots, passes, gap)
                                     : kernel == 1 ? k::pass_keys_vector(slots, passes, gap)
                                                   : k::pass_with_tails(slots, passes, gap);
                SCOPED_TRACE("kernel " + std::to_string(kernel) + " gap " + std::to_string(gap) + " count " +
                             std::to_string(count));
                EXPECT_EQ(pass.exchanges, plain.exchanges);
                EXPECT_EQ(pass.last, plain.last);
                EXPECT_EQ(records_of(table), expected);
            }
        }
    }
}

TEST(SortTable, KeepsRecordsWholeAndComparesThemPadded) {
    // A prefix sorts before its longer form when the next character is
    // above the blank, and after it when it is below; a record beyond 16
    // characters compares on all of them.
    const std::vector<std::string> records = {
        "ABCD", "ABC", "ABC\t", "", "\"QUOTED", "A,B", "12345678901234567890", "1234567890123456789",
        "1234567890123456", "12345678901234567 9", "1234567890123456!",
    };
    SortTable table = table_of(records);
    EXPECT_EQ(records_of(table), records);
    gap_sort(table);
    const std::vector<std::string> sorted = {
        "",
        "\"QUOTED",
        "1234567890123456",
        "1234567890123456!",
        "12345678901234567 9",
        "1234567890123456789",
        "12345678901234567890",
        "A,B",
        "ABC\t",
        "ABC",
        "ABCD",
    };
    EXPECT_EQ(records_of(table), sorted);
}

}  // namespace
}  // namespace corvamel

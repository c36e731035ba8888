// The sort table of the master-file sort: one slot per record.
//
// A slot holds the record's first 16 characters, padded with blanks, as a
// 128-bit key in two 64-bit words (the first character in the top byte), so
// two slots compare as two integers in the order of unsigned bytes. Each word
// is stored with its top bit flipped, which makes the order of the unsigned
// words the order of the same words read as signed: the vector compares have
// no unsigned form. A record longer than 16 characters also keeps the rest of
// its characters, its tail, which decides between slots whose keys are equal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/text_rules.hpp"

namespace corvamel {

class SortTable {
public:
    void reserve(std::size_t count);
    // Adds a record as it is to be compared and written (upper-cased and
    // trimmed by the caller).
    void add(std::string_view record);
    // add(upper(record)), without the text in between.
    void add_upper(std::string_view record);

    std::size_t size() const { return high_.size(); }
    // The record now in slot `index` (0-based).
    std::string record(std::size_t index) const;
    // The same into `out`, which keeps its memory from record to record.
    void record_into(std::size_t index, std::string& out) const;
    // The same on the end of `out`.
    void append_record(std::size_t index, std::string& out) const;
    bool has_tails() const { return tails_.size() > 1; }

    // The order of slots a and b in the sort: <0, 0 or >0. The slower form
    // of what the sort kernels compute.
    int compare(std::size_t a, std::size_t b) const;

    // The arrays the kernels work on.
    std::int64_t* high() { return high_.data(); }
    std::int64_t* low() { return low_.data(); }
    std::uint32_t* tail_ids() { return tail_ids_.data(); }
    const std::vector<std::string>& tails() const { return tails_; }

private:
    void add_slot(std::string_view record, bool upper_case);

    std::vector<std::int64_t> high_;
    std::vector<std::int64_t> low_;
    std::vector<std::uint32_t> tail_ids_;  // 0: no tail
    std::vector<std::string> tails_{std::string()};
};

// The order of two tails, each padded with blanks to the longer one's length.
int compare_tails(std::string_view a, std::string_view b);

}  // namespace corvamel

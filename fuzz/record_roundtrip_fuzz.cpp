// What the writers write, the readers give back. The input is cut at bytes
// 255 into texts; a first byte gives the number of fields a record (1 to 3).
// Quoted records (write_quoted_fields, read back with read_fields of that
// many fields) round-trip every text without a double quote, byte 0 or
// byte 26; plain lines (append_line, read back with read_record_line and
// counted by count_records) every text without those, CR or LF.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "files/files.hpp"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

std::filesystem::path folder() {
    static const std::filesystem::path path = [] {
        auto p = std::filesystem::temp_directory_path() / ("corvamel-roundtrip-" + std::to_string(getpid()));
        std::filesystem::create_directories(p);
        return p;
    }();
    return path;
}

std::vector<std::string> texts_of(const std::uint8_t* data, std::size_t size, std::string_view banned) {
    std::vector<std::string> texts(1);
    for (std::size_t i = 0; i < size; ++i) {
        const char c = static_cast<char>(data[i]);
        if (data[i] == 255) {
            texts.emplace_back();
        } else {
            texts.back() += banned.find(c) == std::string_view::npos ? c : 'x';
        }
    }
    return texts;
}

void quoted_records(const std::uint8_t* data, std::size_t size, int per_record) {
    std::vector<std::string> texts = texts_of(data, size, std::string_view("\"\0\x1a", 3));
    while (texts.size() % per_record != 0) texts.emplace_back();
    std::filesystem::remove(folder() / "PerPass.dat");
    corvamel::Files files(folder());
    const corvamel::OpenChannel personal = files.open_for_appending(1, "PerPass.dat");
    for (std::size_t i = 0; i < texts.size(); i += per_record) {
        if (per_record == 1) files.write_quoted_fields(1, {texts[i]});
        if (per_record == 2) files.write_quoted_fields(1, {texts[i], texts[i + 1]});
        if (per_record == 3) files.write_quoted_fields(1, {texts[i], texts[i + 1], texts[i + 2]});
    }
    files.close_all_files();

    const corvamel::OpenChannel personal_again = files.open_for_reading(1, "Perpass.dat");
    std::size_t next = 0;
    while (!files.end_of_file(1)) {
        check(next < texts.size());
        const auto fields = files.read_fields(1, per_record);
        check(fields.size() == static_cast<std::size_t>(per_record));
        for (const auto& field : fields) check(field == texts[next++]);
    }
    check(next == texts.size());
    files.close_all_files();
}

void plain_lines(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> texts = texts_of(data, size, std::string_view("\r\n\0\x1a", 4));
    std::filesystem::remove(folder() / "PassMast.arc");
    corvamel::Files files(folder());
    const corvamel::OpenChannel master = files.open_for_appending(1, "PassMast.arc");
    for (const auto& text : texts) files.append_line(1, text);
    files.close_all_files();

    check(files.count_records("passmast.ARC") == static_cast<std::int16_t>(texts.size()));
    const corvamel::OpenChannel master_again = files.open_for_reading(1, "PassMast.arc");
    std::size_t next = 0;
    while (!files.end_of_file(1)) {
        check(next < texts.size());
        check(files.read_record_line(1) == texts[next++]);
    }
    check(next == texts.size());
    files.close_all_files();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > 20000) return 0;
    quoted_records(data + 1, size - 1, 1 + data[0] % 3);
    plain_lines(data + 1, size - 1);
    return 0;
}

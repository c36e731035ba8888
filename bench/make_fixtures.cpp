// Writes the benchmark fixtures into a folder (default bench/fixtures):
//   random.arc     32,767 random upper-case records of 1-16 characters
//   random20k.arc  20,000 such records
//   batches.arc    32,767 records as appended sorted batches of 256, close
//                  to the worst case of the diminishing-gap sort
//   clean.arc      32,767 lines, one in 32 of them bad (empty, blanks, "0")
//   small.arc      1,000 random records, and small_clean.arc 1,000 lines
//                  with bad ones as in clean.arc: the small files, where
//                  most of SORT and CLEAN is the safe replace and the start
//   big.arc        random records up to 100 MiB, for the readers
//   long.arc       32,000 random upper-case records of 2,000 to 4,900
//                  characters (about 105 MiB): a master file as large as
//                  the 16-bit count lets one be, each record many rows
// Every line ends in CR LF. Each file has its own fixed seed, so the files
// are the same on every machine and run. A file that already exists with
// the right size is left alone, unless --force is given.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

class SplitMix64 {
public:
    explicit SplitMix64(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    unsigned below(unsigned n) { return static_cast<unsigned>(next() % n); }

private:
    std::uint64_t state_;
};

std::string random_record(SplitMix64& rng) {
    std::string record(1 + rng.below(16), 'A');
    for (char& c : record) c = static_cast<char>('A' + rng.below(26));
    return record;
}

std::string join_lines(const std::vector<std::string>& records) {
    std::string out;
    for (const auto& r : records) {
        out += r;
        out += "\r\n";
    }
    return out;
}

std::string random_file(std::uint64_t seed, int count) {
    SplitMix64 rng(seed);
    std::vector<std::string> records;
    for (int i = 0; i < count; ++i) records.push_back(random_record(rng));
    return join_lines(records);
}

std::string batches_file(std::uint64_t seed, int count, int batch) {
    SplitMix64 rng(seed);
    std::vector<std::string> records;
    while (static_cast<int>(records.size()) < count) {
        auto start = records.size();
        for (int i = 0; i < batch && static_cast<int>(records.size()) < count; ++i)
            records.push_back(random_record(rng));
        std::sort(records.begin() + static_cast<std::ptrdiff_t>(start), records.end());
    }
    return join_lines(records);
}

std::string clean_file(std::uint64_t seed, int count) {
    static constexpr std::string_view bad[] = {"", "0", "   ", " 0 ", "0  "};
    SplitMix64 rng(seed);
    std::vector<std::string> records;
    for (int i = 0; i < count; ++i) {
        if (rng.below(32) == 0)
            records.emplace_back(bad[rng.below(std::size(bad))]);
        else
            records.push_back(random_record(rng));
    }
    return join_lines(records);
}

std::string big_file(std::uint64_t seed, std::size_t bytes) {
    SplitMix64 rng(seed);
    std::string out;
    out.reserve(bytes + 32);
    while (out.size() < bytes) {
        out += random_record(rng);
        out += "\r\n";
    }
    return out;
}

std::string long_file(std::uint64_t seed, int count) {
    SplitMix64 rng(seed);
    std::string out;
    for (int i = 0; i < count; ++i) {
        const std::size_t size = 2000 + rng.below(2901);
        for (std::size_t k = 0; k < size; ++k) out += static_cast<char>('A' + rng.below(26));
        out += "\r\n";
    }
    return out;
}

bool write_file(const std::filesystem::path& path, const std::string& data, bool force) {
    std::error_code ec;
    if (!force && std::filesystem::file_size(path, ec) == data.size() && !ec) return true;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "make_fixtures: cannot write %s\n", path.c_str());
        return false;
    }
    std::printf("%s: %zu bytes\n", path.c_str(), data.size());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path folder = "bench/fixtures";
    bool force = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--force")
            force = true;
        else
            folder = arg;
    }
    std::filesystem::create_directories(folder);
    bool ok = true;
    ok &= write_file(folder / "random.arc", random_file(0x52414E44, 32767), force);
    ok &= write_file(folder / "random20k.arc", random_file(0x32304B30, 20000), force);
    ok &= write_file(folder / "batches.arc", batches_file(0x42415443, 32767, 256), force);
    ok &= write_file(folder / "clean.arc", clean_file(0x434C4541, 32767), force);
    ok &= write_file(folder / "small.arc", random_file(0x534D414C, 1000), force);
    ok &= write_file(folder / "small_clean.arc", clean_file(0x53434C4E, 1000), force);
    ok &= write_file(folder / "big.arc", big_file(0x42494746, 100u << 20), force);
    ok &= write_file(folder / "long.arc", long_file(0x4C4F4E47, 32000), force);
    return ok ? 0 : 1;
}

// Placeholder until the file layer is written: every file is missing.
#include "files/files.hpp"

#include "console/fatal.hpp"

namespace corvamel {

class Channel {};

Files::Files(std::filesystem::path folder) : folder_(std::move(folder)) {}
Files::~Files() = default;
void Files::open_for_reading(int, std::string_view) { throw FatalError("File not found"); }
void Files::open_for_writing(int, std::string_view) { throw FatalError("File not found"); }
void Files::open_for_appending(int, std::string_view) { throw FatalError("File not found"); }
void Files::close_file(int) {}
void Files::close_all_files() {}
bool Files::end_of_file(int) { return true; }
std::string Files::read_record_line(int) { throw FatalError("Input past end of file"); }
std::vector<std::string> Files::read_fields(int, int) { throw FatalError("Input past end of file"); }
void Files::write_quoted_fields(int, std::initializer_list<std::string_view>) {}
void Files::append_line(int, std::string_view) {}
std::int16_t Files::count_records(std::string_view) { throw FatalError("File not found"); }
void Files::delete_file(std::string_view) { throw FatalError("File not found"); }
void Files::rename_file(std::string_view, std::string_view) { throw FatalError("File not found"); }
bool Files::exists(std::string_view) const { return false; }
void Files::open_work_file(int, std::string_view) {}
void Files::replace_with_work_file(int, std::string_view, std::string_view) {}
std::filesystem::path Files::resolve(std::string_view name) const { return folder_ / std::string(name); }
Channel& Files::open_channel(int) { throw FatalError("File not found"); }

}  // namespace corvamel

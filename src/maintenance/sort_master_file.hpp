// The typed command SORT (soft key F4): the master file rewritten in
// ascending order of its upper-cased records, with the time the sort took.
#pragma once

namespace corvamel {

class Console;
class Files;

void sort_master_file(Console& console, Files& files);

}  // namespace corvamel

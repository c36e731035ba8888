// The typed command CLEAN (soft key F5): empty records and records of a
// lone "0" removed from the master file, the others kept in their order.
#pragma once

namespace corvamel {

class Console;
class Files;

void clean_master_file(Console& console, Files& files);

}  // namespace corvamel

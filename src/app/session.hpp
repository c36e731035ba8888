// The objects one run of the program shares: handed to each menu function,
// which takes the ones it needs.
#pragma once

namespace corvamel {

class Console;
class Files;
class Printer;
class CommandInterpreter;
class RandomGenerator;

struct Session {
    Console& console;
    Files& files;
    Printer& printer;
    CommandInterpreter& commands;
    RandomGenerator& random;
};

}  // namespace corvamel

// The main-menu functions that find, choose and add passwords: items 1 to 4.
// Each draws its own screens, closes every file it opened and returns to the
// menu; a chosen password is left in "Selected.dat".
#pragma once

namespace corvamel {

class Console;
class Files;
class RandomGenerator;

// Item 1: passwords of a given length and/or first letter, in pages.
void search_passwords(Console& console, Files& files);
// Item 2: a password drawn at random, no longer than a typed maximum.
void suggest_random_password(Console& console, Files& files, RandomGenerator& random);
// Item 3: the master file in pages of four columns, from the start or a letter.
void list_passwords(Console& console, Files& files);
// Item 4: new passwords appended to the master file, upper-cased, duplicates refused.
void add_passwords(Console& console, Files& files);

}  // namespace corvamel

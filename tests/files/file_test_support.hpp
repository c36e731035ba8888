// What the file-layer tests share: a temporary folder per test, byte-exact
// file checks, and the message of a fatal stop.
#pragma once

#include "support/fatal_message.hpp"
#include "support/test_folder.hpp"

// The password slot table: what a slot holds after a store, and the
// assert on an index past the table.
#include <gtest/gtest.h>

#include <string>

#include "passwords/slot_table.hpp"

namespace corvamel {
namespace {

TEST(SlotTable, SlotsAreSixteenCharactersWhateverIsStored) {
    SlotTable table(3);
    table.store(0, "ABC");
    table.store(1, "12345678901234567890");
    EXPECT_EQ(table.slot(0), "ABC             ");
    EXPECT_EQ(table.slot(1), "1234567890123456");
    EXPECT_EQ(table.slot(2), std::string(16, '\0'));  // never stored into
}

TEST(SlotTableDeathTest, AnIndexPastTheTableIsAsserted) {
#ifdef NDEBUG
    GTEST_SKIP() << "asserts are off in this build";
#endif
    SlotTable table(2);
    table.store(1, "LAST");
    EXPECT_DEATH(table.store(2, "X"), "index < size");
    EXPECT_DEATH(table.slot(2), "index < size");
    EXPECT_DEATH(SlotTable(0).store(0, "X"), "index < size");
}

}  // namespace
}  // namespace corvamel

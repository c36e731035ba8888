// The preconditions of the screen model's cell access: a row or column
// outside the 25 x 80 cells stops the program at the assert instead of
// reaching into the memory around the cells.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "console/screen.hpp"

namespace corvamel {
namespace {

TEST(ScreenDeathTest, CellsOutsideTheScreenAreAsserted) {
#ifdef NDEBUG
    GTEST_SKIP() << "asserts are off in this build";
#endif
    Screen screen;
    struct Corner {
        int row, column;
    };
    for (const Corner inside : {Corner{1, 1}, Corner{1, 80}, Corner{25, 1}, Corner{25, 80}}) {
        screen.at(inside.row, inside.column).ch = 'x';
        EXPECT_EQ(std::as_const(screen).at(inside.row, inside.column).ch, 'x');
    }
    for (const Corner outside :
         {Corner{0, 1}, Corner{26, 1}, Corner{1, 0}, Corner{1, 81}, Corner{2, 81}, Corner{-1, -1}}) {
        SCOPED_TRACE(std::to_string(outside.row) + "," + std::to_string(outside.column));
        EXPECT_DEATH(screen.at(outside.row, outside.column), "row >= 1");
        EXPECT_DEATH(std::as_const(screen).at(outside.row, outside.column), "row >= 1");
    }
}

}  // namespace
}  // namespace corvamel

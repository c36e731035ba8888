// SORT and CLEAN reached from the main menu, typed or by their soft keys.
#include <gtest/gtest.h>

#include "app/run_program.hpp"
#include "support/scripted_backend.hpp"
#include "support/test_folder.hpp"

namespace corvamel::testing {
namespace {

bool any_screen_holds(const ScriptedBackend& backend, const std::string& text) {
    for (const std::string& screen : backend.screens())
        if (screen.find(text) != std::string::npos) return true;
    return false;
}

TEST(MaintenanceMenu, SortAndCleanTypedOrBySoftKey) {
    // The first key ends the start-up picture and is dropped.
    for (const char* keys : {"x<f4><f5>y<enter>7<enter>y", "xsort<enter>Clean<enter>y<enter>7<enter>y"}) {
        SCOPED_TRACE(keys);
        TempFolder folder;
        folder.put("PassMast.arc", "b\r\n0\r\na\r\n");
        ScriptedBackend backend;
        backend.type(keys);
        RunSettings settings;
        settings.folder = folder.path();
        settings.report_to_stderr = false;
        EXPECT_EQ(run_program(backend, settings), 0);
        EXPECT_TRUE(any_screen_holds(backend, "Renaming Files..."));
        EXPECT_TRUE(any_screen_holds(backend, "** Clean Up Master File **"));
        EXPECT_FALSE(any_screen_holds(backend, "Option Not Available"));
        EXPECT_EQ(folder.get("PassMast.arc"), "A\r\nB\r\n");
        EXPECT_EQ(folder.listing(), "PassMast.arc ");
    }
}

}  // namespace
}  // namespace corvamel::testing

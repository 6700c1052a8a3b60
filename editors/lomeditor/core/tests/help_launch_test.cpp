// F1's look-up in the compiler help: which viewer takes the keyword, and how.
#include "lomeditor/core/help_launch.h"

#include <gtest/gtest.h>

TEST(HelpLaunch, AViewerWithAnIndexLookUpGetsTheKeyword)
{
    const HelpProgramFinder with = [](const std::string& name) {
        return name == "kchmviewer" ? "/usr/bin/kchmviewer" : "";
    };
    const HelpProgramFinder without = [](const std::string&) { return std::string(); };
    const HelpLaunch l = ide_help_launch("/h/Zoltcompiler.chm", "#GD", with);
    EXPECT_EQ(l.program, "/usr/bin/kchmviewer");
    EXPECT_EQ(l.args, (std::vector<std::string>{"-index", "#GD", "/h/Zoltcompiler.chm"}));
    // No keyword, or no such viewer: the desktop opens the file.
    EXPECT_TRUE(ide_help_launch("/h/Zoltcompiler.chm", "", with).program.empty());
    EXPECT_TRUE(ide_help_launch("/h/Zoltcompiler.chm", "#GD", without).program.empty());
    EXPECT_TRUE(ide_help_launch("/h/Zoltcompiler.chm", "#GD", {}).program.empty());
    EXPECT_EQ(ide_help_keyword_text("COM"), "Help: look up \"COM\" in the index");
}

// The six compiler programs typed at a terminal with their output piped (`LOMcompiler bad.lmc
// | tail -3`): a prompt would go into the pipe unseen and the compiler would wait for a key
// nobody knows to press. They end at once instead, the errors in the pipe.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "golden.h"
#include "piped_run.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// A pseudo-terminal whose far end stands in for the keyboard (nothing is ever typed).
struct Terminal {
    int master = -1;
    int slave = -1;
    Terminal()
    {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0)
            slave = ::open(ptsname(master), O_RDWR | O_NOCTTY);
    }
    ~Terminal()
    {
        if (slave >= 0)
            ::close(slave);
        if (master >= 0)
            ::close(master);
    }
};

const char* const COMPILERS[] = {"Zoltcompiler",   "Zolt450compiler", "LOMcompiler",
                                 "LOM450compiler", "ZoltTFTcompiler", "Wexocompiler"};

}  // namespace

TEST(CompilerConsole, PipedOutputNeverWaitsAtATerminal)
{
    Terminal keyboard;
    ASSERT_GE(keyboard.slave, 0);
    ASSERT_TRUE(isatty(keyboard.slave));
    for (const char* name : COMPILERS) {
        TempDir dir;
        golden_write_file(dir.path + "/bad.lmc", "WRONG\r\n");
        const std::string compiler = std::string(DMS_BIN_DIR) + "/" + name;

        const PipedRun errors = piped_run({compiler, "bad.lmc"}, dir.path, 30000, keyboard.slave);
        EXPECT_TRUE(errors.closed) << name << " waits: " << errors.output;
        EXPECT_EQ(errors.exit, 1) << name;
        EXPECT_THAT(errors.output, HasSubstr("found 1 Errors")) << name;
        EXPECT_THAT(errors.output, Not(HasSubstr("<RETURN>"))) << name;

        // Without a source it does not ask for one either.
        const PipedRun no_file = piped_run({compiler}, dir.path, 30000, keyboard.slave);
        EXPECT_TRUE(no_file.closed) << name << " asks: " << no_file.output;
        EXPECT_EQ(no_file.exit, 1) << name;
        EXPECT_THAT(no_file.output, HasSubstr("error: no File!")) << name;
        EXPECT_THAT(no_file.output, Not(HasSubstr("Filename:"))) << name;
    }
}

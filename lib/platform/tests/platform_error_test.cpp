// The sentences failures of the platform layer are shown in, one per shape of message.
#include <gtest/gtest.h>

#include <string>

#include "platform/file_io.h"
#include "platform/platform_error.h"

TEST(PlatformError, FailuresReadAsTheSuiteShowsThem)
{
    using E = PlatformError;
    // A brace list may stop early: the fields it leaves out are empty, and the sentence closes up
    // around them. A missing path drops its word, so WRITE with only a reason gives "cannot write:
    // no file name". For TOO_LARGE the reason comes from the code itself, as no detail is given.
    const struct {
        PlatformFailure failure;
        const char* text;
    } cases[] = {
        {{}, ""},
        {{E::NOT_REGULAR}, "not a regular file"},
        {{E::OPEN, "a.ini", "Permission denied"}, "cannot read a.ini: Permission denied"},
        {{E::TOO_LARGE, "a.ini"}, "cannot read a.ini: too large"},
        {{E::WRITE, "", "no file name"}, "cannot write: no file name"},
        {{E::WRITE, "x.EEP", "No space left on device"},
         "cannot write x.EEP: No space left on device"},
        {{E::NOT_SAVED, "a.ini", "could not be read"}, "not saved: a.ini could not be read"},
        {{E::NOT_SAVED, "", "no file name"}, "not saved: no file name"},
        {{E::EMPTY_NAME}, "empty file name"},
        {{E::NO_FILE, "src/a.bmp"}, "no such file: src/a.bmp"},
        {{E::DRIVE_LETTER, "C:\\x"}, "a drive letter cannot be used on Linux: C:\\x"},
        {{E::PROGRAM_NOT_FOUND, "Pixterm"}, "program not found: Pixterm"},
        {{E::PROGRAM_NOT_FOUND, "Pixterm", "in /opt/bin"},
         "program not found: Pixterm in /opt/bin"},
        {{E::START, "sim", "Exec format error"}, "cannot start sim: Exec format error"},
        {{E::NO_TERMINAL, "Pixterm"},
         "No terminal emulator found to show Pixterm in: install one (xterm, for example) or name "
         "one in DMS_TERMINAL (DMS_TERMINAL=\"xterm -e\")"},
        {{E::BUSY, "/dev/ttyUSB0"}, "the device is in use by another program: /dev/ttyUSB0"},
    };
    // The cases share one assertion, so the numeric code is printed to tell which one failed.
    for (const auto& c : cases)
        EXPECT_EQ(platform_failure_text(c.failure), c.text) << int(c.failure.code);
}

TEST(PlatformError, WriteFailureNamesThePathAndTheReason)
{
    // One object serves both failures, so the second call has to replace the path and detail left
    // by the first.
    PlatformFailure why;
    EXPECT_FALSE(file_write_replace("", {}, &why));
    EXPECT_EQ(why.code, PlatformError::WRITE);
    EXPECT_EQ(platform_failure_text(why), "cannot write: no file name");
    // Nobody, root included, can create directories under /proc, so this write fails whoever runs
    // the test. The reason is the system's wording, hence only a check that there is one.
    EXPECT_FALSE(file_write_replace("/proc/no/such/dir/file", {}, &why));
    EXPECT_EQ(why.path, "/proc/no/such/dir/file");
    EXPECT_FALSE(why.detail.empty());
}

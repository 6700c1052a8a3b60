// The Zoltcompiler program on a full disk: a file-size limit makes every write past it fail,
// as a full disk does. The upload file that was there before stays as it was, no temporary
// file is left, and the program ends with an error.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "golden.h"

namespace fs = std::filesystem;

namespace {

const std::string COMPILER = std::string(DMS_BIN_DIR) + "/Zoltcompiler";

// Runs the compiler in dir with files limited to limit bytes; its exit code (-1 when it did
// not end normally).
int run_limited(const std::string& dir, const std::string& source, rlim_t limit)
{
    const pid_t pid = fork();
    if (pid == 0) {
        const rlimit lim{limit, limit};
        std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of killing
        if (chdir(dir.c_str()) != 0 || setrlimit(RLIMIT_FSIZE, &lim) != 0)
            _exit(99);
        execl(COMPILER.c_str(), COMPILER.c_str(), source.c_str(), static_cast<char*>(nullptr));
        _exit(98);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

TEST(FullDisk, FailedUploadWriteKeepsTheOldFileAndFails)
{
    TempDir dir;
    std::string source = "ZOLT418-C <Full>\r\n";
    for (int i = 0; i < 40; ++i)
        source += "MACRO " + std::to_string(i) + "\r\n#ZL 1,1,'" + std::string(60, 'x') + "'\r\n";
    golden_write_file(dir.path + "/main.zmc", source);
    golden_write_file(dir.path + "/main.EEP", "old upload file");

    // The log (about 300 bytes) fits; the upload file (over 8 kB) does not.
    const int code = run_limited(dir.path, "main.zmc", 4096);
    EXPECT_NE(code, 0);
    EXPECT_NE(code, -1);
    EXPECT_EQ(golden_read_file(dir.path + "/main.EEP"), "old upload file");
    for (const auto& entry : fs::directory_iterator(dir.path)) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "main.zmc" || name == "main.EEP" || name == "main.log") << name;
    }
    EXPECT_NE(golden_read_file(dir.path + "/main.log").find("Cannot write file main.EEP !"),
              std::string::npos);

    // Without the limit the same run writes the file.
    EXPECT_EQ(run_limited(dir.path, "main.zmc", RLIM_INFINITY), 0);
    EXPECT_GT(fs::file_size(dir.path + "/main.EEP"), 4096u);
}

}  // namespace

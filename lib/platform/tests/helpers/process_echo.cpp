// Test helper started by the process tests: records how it was started in the file
// "process_echo.out" of its working directory, each item ended by a NUL byte: the working
// directory, "leader" or "member" (whether it leads its own session), the number of open
// file descriptors above standard error, then every argument.
// It exits with the number of its arguments; with "--stay" as its first argument it waits
// until a signal ends it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <unistd.h>

int main(int argc, char** argv)
{
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd))
        return 100;
    std::string out(cwd);
    out += '\0';
    out += getsid(0) == getpid() ? "leader" : "member";
    out += '\0';
    int extra = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.' && std::atoi(e->d_name) > 2 && std::atoi(e->d_name) != dirfd(d))
                ++extra;
        closedir(d);
    }
    out += std::to_string(extra);
    out += '\0';
    for (int i = 1; i < argc; ++i) {
        out += argv[i];
        out += '\0';
    }
    // Written under another name first, so a reader never sees half the record.
    FILE* f = std::fopen("process_echo.tmp", "wb");
    if (!f)
        return 101;
    std::fwrite(out.data(), 1, out.size(), f);
    if (std::fclose(f) != 0 || std::rename("process_echo.tmp", "process_echo.out") != 0)
        return 102;
    if (argc > 1 && std::strcmp(argv[1], "--stay") == 0)
        for (;;)
            pause();
    return argc - 1;
}

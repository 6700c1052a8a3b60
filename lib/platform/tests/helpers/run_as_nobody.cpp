// Test helper: runs a program as the user nobody (its group, no supplementary groups), for
// tests of file permissions, which do not bind root: run_as_nobody <program> [arguments...].
// Exits 3 when the user cannot be changed, 4 when the program cannot be started.
#include <grp.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: run_as_nobody <program> [arguments...]\n");
        return 2;
    }
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) {
        std::perror("run_as_nobody: cannot become nobody");
        return 3;
    }
    ::execv(argv[1], argv + 1);
    std::perror("run_as_nobody: cannot start the program");
    return 4;
}

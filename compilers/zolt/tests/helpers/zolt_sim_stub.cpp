// A stand-in simulator program for the compiler's hand-off tests: writes its working
// directory and its arguments, one a line, to "sim-record.txt" in its working directory
// (through a temporary file, so a reader never sees half of it) and ends.
#include <unistd.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd))
        return 3;
    std::string text = std::string("cwd ") + cwd + "\n";
    for (int i = 0; i < argc; ++i)
        text += std::string("arg ") + argv[i] + "\n";
    FILE* f = std::fopen("sim-record.tmp", "wb");
    if (!f)
        return 4;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    ok = std::fclose(f) == 0 && ok;
    if (!ok || std::rename("sim-record.tmp", "sim-record.txt") != 0)
        return 5;
    return 0;
}

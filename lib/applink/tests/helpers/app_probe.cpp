// Started by the app_launch tests: writes its working directory and its arguments, one per
// line, to the file named by $APP_PROBE_OUT (through a temporary name, so the test never
// sees half a file).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

int main(int argc, char** argv)
{
    const char* out = std::getenv("APP_PROBE_OUT");
    if (!out)
        return 2;
    char cwd[4096] = {};
    if (!getcwd(cwd, sizeof cwd))
        return 3;
    std::string tmp = std::string(out) + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "w");
    if (!f)
        return 4;
    std::fprintf(f, "%s\n", cwd);
    for (int i = 1; i < argc; ++i)
        std::fprintf(f, "%s\n", argv[i]);
    std::fclose(f);
    return std::rename(tmp.c_str(), out) == 0 ? 0 : 5;
}

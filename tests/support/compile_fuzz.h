// Compiling arbitrary bytes as a macro project, in-process: the body of every compiler's
// compile fuzz target.
//
// The input is a main source, optionally followed by further files, each behind a byte 0x01
// and a first line naming it ("lib/common.lmi"); a byte 0x03 takes the byte after it as it is
// (so picture files may hold 0x01 and 0x03). The files are written into a folder of their
// own before every run, so includes, repeat counts, PATH, the case-blind look-up and the
// refusal of a file that includes itself work as on disk. An input that starts with 0x02
// takes its next byte as the command-line options (object file, editor, block size, rate,
// the source named in another case). Reading stays inside the folder; the log, the outputs
// and the console are discarded (exported pictures land in the folder, emptied after every
// run); no program is started, no window reached, no port found. A run reads the lines of
// the input's files and at most COMPILE_FUZZ_EXTRA_LINES more: repeat counts and includes of
// includes could make a few bytes stand for millions of lines (and a picture line for as many
// pictures), and every input must end well within the fuzzer's time-out.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "frontend/compile_context.h"
#include "frontend/compile_driver.h"
#include "frontend/compiler_profile.h"
#include "frontend/host_io.h"
#include "fuzz_folder.h"
#include "imaging/fonts/winfont.h"
#include "platform/ascii.h"
#include "platform/clock.h"
#include "seriallink/com_config.h"

namespace compile_fuzz_internal {

constexpr uint8_t FILE_MARK = 0x01;
constexpr uint8_t OPTIONS_MARK = 0x02;
constexpr uint8_t LITERAL_MARK = 0x03;
constexpr size_t MAX_FILES = 8;
constexpr int64_t COMPILE_FUZZ_EXTRA_LINES = 64;

inline const FuzzFolder& fuzz_folder()
{
    static const FuzzFolder folder("dms-fuzz-compile");
    return folder;
}

inline const std::string& fuzz_dir()
{
    return fuzz_folder().path;
}

// A file name of the input made safe: letters, digits, '_', '-', '.', at most two folders,
// no "..", relative. Empty when nothing usable is left.
inline std::string safe_name(const std::string& raw)
{
    std::string out;
    int folders = 0;
    for (char c : raw) {
        if (out.size() >= 40)
            break;
        if (c == '/' || c == '\\') {
            if (out.empty() || out.back() == '/' || ++folders > 2)
                continue;
            out += '/';
        } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                   c == '_' || c == '-' || c == '.') {
            out += c;
        }
    }
    if (out.find("..") != std::string::npos || out.empty() || out.back() == '/')
        return {};
    return out;
}

// The files one input put in the folder. When the run is over everything in the folder goes
// (the input's files and what the compile wrote beside them: exported pictures and fonts), so
// the next input finds it empty and a run never reads a file an earlier input left.
struct FuzzFiles {
    FuzzFiles() = default;
    FuzzFiles(const FuzzFiles&) = delete;
    FuzzFiles& operator=(const FuzzFiles&) = delete;
    ~FuzzFiles() { fuzz_folder().clear(); }

    // Writes text as the file name (relative to the folder), making its folders; plain
    // system calls, as this runs for every input.
    void put(const std::string& name, const std::string& text)
    {
        for (size_t slash = name.find('/'); slash != std::string::npos;
             slash = name.find('/', slash + 1)) {
            const std::string folder = fuzz_dir() + "/" + name.substr(0, slash);
            ::mkdir(folder.c_str(), 0700);
        }
        const std::string path = fuzz_dir() + "/" + name;
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            return;
        for (size_t done = 0; done < text.size();) {
            const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
            if (n <= 0)
                break;
            done += size_t(n);
        }
        ::close(fd);
    }
};

// Lines the compiler reads of the input's files when it reads each of them once: their lines
// and the end of each file.
inline int64_t input_lines(const uint8_t* data, size_t size)
{
    return std::count(data, data + size, uint8_t('\n')) + int64_t(MAX_FILES) + 1;
}

inline void write_files(FuzzFiles& files, const std::string& source, const uint8_t* data,
                        size_t size)
{
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == FILE_MARK && parts.size() <= MAX_FILES)
            parts.emplace_back();
        else if (data[i] == LITERAL_MARK && i + 1 < size)
            parts.back().push_back(char(data[++i]));
        else
            parts.back().push_back(char(data[i]));
    }
    files.put(source, parts[0]);
    for (size_t i = 1; i < parts.size(); ++i) {
        const size_t eol = parts[i].find('\n');
        const std::string name = safe_name(parts[i].substr(0, eol));
        if (!name.empty() && name != source)
            files.put(name, eol == std::string::npos ? std::string() : parts[i].substr(eol + 1));
    }
}

// The font look-up's state (fontconfig's configuration), set up by the first input that
// looks up a face and kept for the others: released when the process ends, after the last
// input and before the leak check.
inline void release_fonts_at_exit()
{
    static const struct Release {
        ~Release() { winfont_release(); }
    } release;
    (void)release;
}

inline std::vector<std::string> arguments(const std::string& source, uint8_t bits)
{
    static const char* const BLOCKS[] = {"-s8", "-s1", "-s256", "-s0", "-s-5", "-s999", "-S64", ""};
    static const char* const RATES[] = {"", "-b9600", "-b115200", "-B1000"};
    std::vector<std::string> args;
    if (bits & 1)
        args.push_back("-o");
    if (bits & 2)
        args.push_back("-m1");
    if (*BLOCKS[(bits >> 2) & 7])
        args.push_back(BLOCKS[(bits >> 2) & 7]);
    if (*RATES[(bits >> 5) & 3])
        args.push_back(RATES[(bits >> 5) & 3]);
    std::string name = source;
    if (bits & 0x80)
        for (char& c : name)
            c = ascii_upper(c);
    args.push_back(name);
    return args;
}

}  // namespace compile_fuzz_internal

// One run of the compiler of profile on the input; port is the compiler's link build, which
// finds no port here. The main source is named source (in upper case when the options ask).
inline void compile_fuzz_run(const CompilerProfile& profile, PortConfig port,
                             const std::string& source, const uint8_t* data, size_t size)
{
    using namespace compile_fuzz_internal;
    release_fonts_at_exit();
    uint8_t bits = 2;  // the editor channel on, as the macro editor starts it
    if (size >= 2 && data[0] == OPTIONS_MARK) {
        bits = data[1];
        data += 2;
        size -= 2;
    }
    FuzzFiles files;
    write_files(files, source, data, size);
    const std::string dir = fuzz_dir();
    size_t shown = 0;

    HostIO io;
    io.console_write = [&shown](std::string_view text, bool) { shown += text.size(); };
    io.console_read_line = [](std::string&) { return false; };
    io.editor_post = [&shown](int64_t, std::string_view text) { shown += text.size(); };
    io.open_file = [&dir](const std::string& path, const char* mode) -> FILE* {
        if (mode[0] != 'r')
            return std::fopen("/dev/null", "wb");  // the log: discarded
        if (path.rfind(dir + "/", 0) != 0 || path.find("..") != std::string::npos)
            return nullptr;  // nothing outside the project's folder
        return host_open_file(path, mode);
    };
    io.write_file = [](const std::string&, std::span<const uint8_t>, std::string&) { return true; };
    io.work_dir = dir;
    io.program_dir = dir;
    // Never start a program or reach a window, whatever a SIMULATOR line names.
    io.handoff.find_program = [](const std::string&) { return std::string(); };
    io.handoff.open_in_window = [](const std::string&, const std::string&, const HandoffSaid&) {
        return HandoffOpen::NO_WINDOW;
    };
    // A COM or USB line finds no port: the system it looks in is an empty folder.
    port.ports.sys_root = dir + "/no-system";
    port.ports.table_file = dir + "/no-ports.ini";
    port.ports.use_environment = false;
    io.prog_port = &port;

    FakeClock clock;
    CompileContext ctx(profile, std::move(io));
    ctx.line_budget = input_lines(data, size) + COMPILE_FUZZ_EXTRA_LINES;
    compiler_run(ctx, arguments(source, bits));
}

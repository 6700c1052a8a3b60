// The real surroundings of a compiler program.
#include "frontend/host_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "platform/console.h"
#include "platform/file_io.h"
#include "proglink/link_core.h"
#include "platform/path.h"
#include "applink/app_handover.h"
#include "applink/pipe_post.h"

namespace {

FILE* open_with_mode(const std::string& path, const char* mode)
{
    const bool plain_read = mode[0] == 'r' && std::strchr(mode, '+') == nullptr;
    // A plain read never waits on a pipe: only a regular file is opened.
    return plain_read ? file_open_regular(path, mode) : std::fopen(path.c_str(), mode);
}

}  // namespace

FILE* host_open_file(const std::string& path, const char* mode)
{
    FILE* f = open_with_mode(path, mode);
    if (f || errno != ENOENT)
        return f;
    bool reading = mode[0] == 'r';
    PathResult found = reading ? path_find_case(path) : path_find_output(path);
    if (!found.ok() || found.path == path)
        return nullptr;
    return open_with_mode(found.path, mode);
}

bool host_write_file(const std::string& path, std::span<const uint8_t> bytes, std::string& error)
{
    std::string target = path;
    std::error_code ec;
    const std::filesystem::path dir = std::filesystem::path(path).parent_path();
    if (!dir.empty() && !std::filesystem::is_directory(dir, ec)) {
        PathResult found = path_find_output(path);
        if (found.ok())
            target = found.path;
    }
    PlatformFailure why;
    const bool written = file_write_replace(target, bytes, &why);
    error = platform_failure_text(why);
    return written;
}

HostIO host_io_system(Link* link)
{
    HostIO io;
    io.link = link;
    // Error text in light red, on a terminal only (the console module decides).
    io.console_write = [](std::string_view text, bool error) {
        Console& con = con_stdio();
        if (error)
            con_set_color(con, CON_LIGHT_RED);
        con_write(con, text);
        if (error)
            con_set_color(con, CON_NORMAL);
    };
    io.console_read_line = [](std::string& line) { return bool(std::getline(std::cin, line)); };
    // A prompt written into a pipe (compiler | tail) is never seen: the compile would wait
    // for a key nobody knows to press. It asks and waits only where a person reads and types.
    io.console_is_terminal = con_in_is_terminal(con_stdio()) && isatty(STDOUT_FILENO) == 1;
    // Compiler lines reach the editor window named by -m over the program link; a handle
    // that cannot be a window is never posted to.
    io.editor_post = [link](int64_t window, std::string_view text) {
        if (window <= 0 || window > INT32_MAX || !link)
            return;
        pipe_post_line(*link, uint32_t(window), text);
    };
    io.open_file = host_open_file;
    io.write_file = host_write_file;
    io.remove_file = [](const std::string& path) {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    };
    std::error_code ec;
    io.work_dir = std::filesystem::current_path(ec).string();
    io.program_dir = path_program_dir();
    io.handoff.take_wait_ms = app_take_wait_ms();
    return io;
}

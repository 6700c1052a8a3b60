#include "platform/process.h"

#include "platform/signals.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

bool is_regular(const std::string& p)
{
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool is_executable_file(const std::string& p)
{
    return is_regular(p) && ::access(p.c_str(), X_OK) == 0;
}

bool ends_with_exe(std::string_view name)
{
    return name.size() > 4 && path_iequal(name.substr(name.size() - 4), ".exe");
}

int decode_status(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return PROC_WAIT_FAILED;
}

struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    SpawnSetup()
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attr);
    }
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
    }
};

// Why argv[0] cannot be started (code NONE: it can); program receives its full path.
PlatformFailure check_program(const std::vector<std::string>& argv, std::string& program)
{
    if (argv.empty() || argv[0].empty())
        return {PlatformError::NO_PROGRAM};
    program = path_full(argv[0], "");
    if (::access(program.c_str(), F_OK) != 0)
        return {PlatformError::PROGRAM_NOT_FOUND, argv[0]};
    if (!is_executable_file(program))
        return {PlatformError::NOT_EXECUTABLE, argv[0]};
    return {};
}

// Collects the exit status when the child ends, so that no zombie remains.
void reap_in_background(pid_t pid)
{
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

// Starts argv (proc_start); output_fd >= 0 (above standard error): a detached child's standard
// output and error go there instead of the null device.
ProcStart spawn(const std::vector<std::string>& argv, const std::string& workdir, ProcMode mode,
                int output_fd)
{
    ProcStart r;
    // The working directory changes before the program is looked up, so its path is made
    // full first.
    std::string program;
    r.failure = check_program(argv, program);
    if (!r.ok())
        return r;
    if (!workdir.empty()) {
        struct stat st {};
        if (::stat(workdir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            r.failure = {PlatformError::NO_WORKDIR, workdir};
            return r;
        }
    }

    SpawnSetup s;
    if (!workdir.empty())
        posix_spawn_file_actions_addchdir_np(&s.actions, workdir.c_str());
    // Only standard input, output and error pass to the child (serial ports, link sockets
    // and settings files stay with us); a detached child does not even keep those: a caller
    // reading our output through a pipe would otherwise wait for it to end.
    if (mode == ProcMode::Detached) {
        posix_spawn_file_actions_addopen(&s.actions, 0, "/dev/null", O_RDONLY, 0);
        if (output_fd >= 0)
            posix_spawn_file_actions_adddup2(&s.actions, output_fd, 1);
        else
            posix_spawn_file_actions_addopen(&s.actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&s.actions, 1, 2);
    }
    posix_spawn_file_actions_addclosefrom_np(&s.actions, 3);

    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (mode == ProcMode::Detached)
        flags |= POSIX_SPAWN_SETSID;
    posix_spawnattr_setflags(&s.attr, flags);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&s.attr, &none);
    posix_spawnattr_setsigdefault(&s.attr, &all);

    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    pid_t pid = -1;
    int rc = posix_spawn(&pid, program.c_str(), &s.actions, &s.attr, args.data(), environ);
    if (rc != 0) {
        r.failure = {PlatformError::START, argv[0], std::strerror(rc)};
        return r;
    }
    r.pid = pid;
    return r;
}

// An unnamed file in memory that holds at most `bound` bytes, its descriptor above standard
// error; -1 when none can be made. Its size is the bound from the start and sealed: a write
// there fills it from the front, and one beyond its end fails (EPERM) rather than growing it.
int open_bounded_file(size_t bound)
{
    int fd = ::memfd_create("dms-output", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
        return -1;
    if (::ftruncate(fd, off_t(bound)) != 0 ||
        ::fcntl(fd, F_ADD_SEALS, F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL) != 0) {
        const int e = errno;
        ::close(fd);
        errno = e;
        return -1;
    }
    if (fd <= 2) {
        const int high = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
        ::close(fd);
        fd = high;
    }
    return fd;
}

// A descriptor that becomes readable when the child pid ends; -1 where the kernel has none.
int open_end_fd(pid_t pid)
{
#ifdef SYS_pidfd_open
    return int(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

// Notes in w that the child has ended with status.
void note_end(ProcWatch& w, int status)
{
    w.exit_code = decode_status(status);
    w.end_signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

bool is_line_control(unsigned char c)
{
    return (c < 0x20 && c != '\t' && c != '\n') || c == 0x7F;
}

}  // namespace

ProcStart proc_start(const std::vector<std::string>& argv, const std::string& workdir,
                     ProcMode mode)
{
    ProcStart r = spawn(argv, workdir, mode, -1);
    if (r.ok() && mode == ProcMode::Detached)
        reap_in_background(r.pid);
    return r;
}

int proc_wait(pid_t pid, int timeout_ms)
{
    if (pid <= 0)
        return PROC_WAIT_FAILED;
    int status = 0;
    if (timeout_ms < 0) {
        pid_t got;
        while ((got = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
        }
        return got == pid ? decode_status(status) : PROC_WAIT_FAILED;
    }
    // Short sleeps on the real clock: a test's fake clock must not turn this into a spin.
    for (int waited = 0;; waited += 2) {
        pid_t got = ::waitpid(pid, &status, WNOHANG);
        if (got == pid)
            return decode_status(status);
        if (got < 0 && errno != EINTR)
            return PROC_WAIT_FAILED;
        if (waited >= timeout_ms)
            return PROC_STILL_RUNNING;
        timespec ts{0, 2 * 1000000L};
        ::nanosleep(&ts, nullptr);
    }
}

ProcWatch::~ProcWatch()
{
    if (output_fd >= 0)
        ::close(output_fd);
    if (end_fd >= 0)
        ::close(end_fd);
    if (pid > 0 && exit_code == PROC_STILL_RUNNING)
        reap_in_background(pid);
}

void proc_start_watched(const std::vector<std::string>& argv, const std::string& workdir,
                        ProcWatch& w)
{
    w.output_fd = open_bounded_file(PROC_WATCH_OUTPUT_MAX);
    if (w.output_fd < 0) {
        w.failure = {PlatformError::START, argv.empty() ? std::string() : argv[0],
                     std::string("no file for its output: ") + std::strerror(errno)};
        return;
    }
    ProcStart r = spawn(argv, workdir, ProcMode::Detached, w.output_fd);
    w.failure = r.failure;
    if (!r.ok())
        return;
    w.pid = r.pid;
    w.end_fd = open_end_fd(w.pid);
}

int proc_watch_wait(ProcWatch& w, int timeout_ms)
{
    using namespace std::chrono;
    if (w.pid <= 0)
        return PROC_WAIT_FAILED;
    const auto deadline = steady_clock::now() + milliseconds(std::max(timeout_ms, 0));
    for (;;) {
        if (w.exit_code != PROC_STILL_RUNNING)
            return w.exit_code;
        int status = 0;
        const pid_t got = ::waitpid(w.pid, &status, WNOHANG);
        if (got == w.pid) {
            note_end(w, status);
            return w.exit_code;
        }
        if (got < 0 && errno != EINTR)
            return PROC_WAIT_FAILED;
        const auto left = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
        if (left <= 0 || signal_noted())
            return PROC_STILL_RUNNING;
        // Woken by the child's end or a noted signal; without an end descriptor the child is
        // looked at every few milliseconds.
        pollfd p[2] = {{w.end_fd, POLLIN, 0}, {signal_fd(), POLLIN, 0}};
        ::poll(p, 2, int(w.end_fd >= 0 ? left : std::min<long long>(left, 5)));
    }
}

std::string proc_watch_output(const ProcWatch& w, size_t max_bytes)
{
    // The child writes from the file's start through the offset it shares with us.
    const off_t written = w.output_fd < 0 ? -1 : ::lseek(w.output_fd, 0, SEEK_CUR);
    if (written <= 0 || max_bytes == 0)
        return {};
    const size_t size = std::min(size_t(written), PROC_WATCH_OUTPUT_MAX);
    const size_t from = size > max_bytes ? size - max_bytes : 0;
    std::string out(size - from, '\0');
    size_t got = 0;
    while (got < out.size()) {
        const ssize_t n =
            ::pread(w.output_fd, out.data() + got, out.size() - got, off_t(from + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += size_t(n);
    }
    out.resize(got);
    if (from > 0) {
        const size_t line = out.find('\n');
        if (line != std::string::npos && line + 1 < out.size())
            out.erase(0, line + 1);
    }
    return out;
}

std::string proc_output_text(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    for (char c : bytes) {
        if (c == '\n')
            out += "\r\n";
        else if (!is_line_control((unsigned char)c))
            out += c;
    }
    // Blank lines and blanks at the end say nothing.
    while (!out.empty() &&
           (out.back() == '\n' || out.back() == '\r' || out.back() == ' ' || out.back() == '\t'))
        out.pop_back();
    if (!out.empty())
        out += "\r\n";
    return out;
}

PathResult proc_find_program(std::string_view name, const std::string& dir)
{
    PathResult conv = path_from_windows(name);
    if (!conv.ok())
        return conv;
    if (conv.path.empty()) {
        conv.failure = {PlatformError::NO_PROGRAM};
        return conv;
    }
    std::string base = dir.empty() ? path_program_dir() : dir;
    std::string file = path_file_part(conv.path);
    std::string sub = path_dir_part(conv.path);
    std::string where = sub.empty() ? base : path_full(sub, base);

    PathResult r;
    PathResult d = path_find_case(where);
    if (!d.ok()) {
        r.path = path_join(where, file);
        r.failure = {PlatformError::PROGRAM_NOT_FOUND, std::string(name),
                     "(" + platform_failure_text(d.failure) + ")"};
        return r;
    }
    // The spelling as given, then any case, then the same without ".exe".
    std::vector<std::string> tries{file};
    if (ends_with_exe(file))
        tries.push_back(file.substr(0, file.size() - 4));
    for (const std::string& t : tries) {
        PathResult f = path_find_case(path_join(d.path, t));
        if (f.ok() && is_executable_file(f.path))
            return f;
        if (f.ok() && r.ok()) {
            r.path = f.path;
            r.failure = {PlatformError::NOT_EXECUTABLE, f.path};
        }
    }
    if (r.ok()) {
        r.path = path_join(d.path, file);
        r.failure = {PlatformError::PROGRAM_NOT_FOUND, std::string(name), "in " + d.path};
    }
    return r;
}

std::string proc_find_on_path(std::string_view name)
{
    if (name.empty() || name.find('/') != std::string_view::npos)
        return {};
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (true) {
        size_t colon = rest.find(':');
        std::string_view dir = rest.substr(0, colon);
        if (!dir.empty()) {
            std::string cand = path_join(dir, name);
            if (is_executable_file(cand))
                return cand;
        }
        if (colon == std::string_view::npos)
            break;
        rest.remove_prefix(colon + 1);
    }
    return {};
}

std::vector<std::string> proc_split_args(std::string_view text)
{
    std::vector<std::string> out;
    size_t i = 0;
    const size_t n = text.size();
    while (true) {
        while (i < n && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        if (i >= n)
            break;
        std::string arg;
        bool quoted = false;
        while (i < n && (quoted || (text[i] != ' ' && text[i] != '\t'))) {
            if (text[i] == '\\') {
                size_t slashes = 0;
                while (i < n && text[i] == '\\') {
                    ++slashes;
                    ++i;
                }
                if (i < n && text[i] == '"') {
                    arg.append(slashes / 2, '\\');
                    if (slashes % 2) {
                        arg += '"';
                        ++i;
                    }
                } else {
                    arg.append(slashes, '\\');
                }
            } else if (text[i] == '"') {
                if (quoted && i + 1 < n && text[i + 1] == '"') {
                    arg += '"';
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
            } else {
                arg += text[i++];
            }
        }
        out.push_back(std::move(arg));
    }
    return out;
}

std::vector<std::string> proc_terminal_argv(const std::vector<std::string>& argv)
{
    std::vector<std::string> out;
    if (const char* chosen = std::getenv("DMS_TERMINAL"); chosen && chosen[0]) {
        if (std::string_view(chosen) == "none")
            return argv;
        out = proc_split_args(chosen);
        if (!out.empty() && out[0].find('/') == std::string::npos) {
            std::string found = proc_find_on_path(out[0]);
            if (!found.empty())
                out[0] = found;
        }
    } else {
        const char* x = std::getenv("DISPLAY");
        const char* w = std::getenv("WAYLAND_DISPLAY");
        if (!(x && x[0]) && !(w && w[0]))
            return argv;
        static const struct {
            const char* name;
            const char* exec_option;
        } known[] = {
            {"x-terminal-emulator", "-e"}, {"gnome-terminal", "--"}, {"konsole", "-e"},
            {"xfce4-terminal", "-x"},      {"xterm", "-e"},
        };
        for (const auto& k : known) {
            std::string found = proc_find_on_path(k.name);
            if (!found.empty()) {
                out = {found, k.exec_option};
                break;
            }
        }
        if (out.empty())
            return argv;
    }
    out.insert(out.end(), argv.begin(), argv.end());
    return out;
}

bool proc_console_argv(std::vector<std::string>& argv, PlatformFailure* why)
{
    std::string program;
    PlatformFailure failure = check_program(argv, program);
    if (failure.code != PlatformError::NONE) {
        if (why)
            *why = std::move(failure);
        return false;
    }
    std::vector<std::string> full = argv;
    full[0] = program;
    std::vector<std::string> shown = proc_terminal_argv(full);
    const char* chosen = std::getenv("DMS_TERMINAL");
    if (shown == full && !(chosen && std::string_view(chosen) == "none")) {
        // Started without a terminal it would run unseen and hold its port.
        if (why)
            *why = {PlatformError::NO_TERMINAL, path_file_part(program)};
        return false;
    }
    argv = std::move(shown);
    return true;
}

ProcStart proc_start_console(const std::vector<std::string>& argv, const std::string& workdir)
{
    // The terminal emulator would only show a failure in its own window: check here, and
    // hand on the program's full path since the emulator runs it in the working directory.
    ProcStart r;
    std::vector<std::string> shown = argv;
    if (!proc_console_argv(shown, &r.failure))
        return r;
    return proc_start(shown, workdir, ProcMode::Detached);
}

#include "platform/console.h"

#include "platform/signals.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

namespace {

// How long a lone ESC waits for the rest of a key sequence.
constexpr int ESC_WAIT_MS = 30;
// Longest sequence taken as one key; longer ones are dropped whole.
constexpr size_t SEQ_MAX = 32;

// What an ending signal and the exit handler restore (the console last put in raw mode): the
// signal's cleanup can reach nothing but this.
volatile sig_atomic_t g_restore_fd = -1;
termios g_restore{};
bool g_exit_handler = false;

void restore_terminal()
{
    int fd = g_restore_fd;
    if (fd >= 0)
        tcsetattr(fd, TCSANOW, &g_restore);
}

// Called on every switch to raw mode, so that the signal handler comes back when someone
// replaced it meanwhile; an ignored signal stays ignored.
void install_handlers()
{
    if (!g_exit_handler) {
        g_exit_handler = true;
        std::atexit(restore_terminal);
    }
    signal_on_end(restore_terminal);
}

uint64_t now_ms()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
}

enum class Wait { READY, TIMEOUT, SIGNAL };

// Waits up to timeout_ms (negative: for good) until fd has input, the time is up or an ending
// signal is noted. The signals' descriptor is watched beside the input, so a signal that
// comes between the look at signal_noted() and poll still ends the wait at once.
Wait wait_input(int fd, int timeout_ms)
{
    if (signal_noted())
        return Wait::SIGNAL;
    pollfd p[2] = {{fd, POLLIN, 0}, {timeout_ms != 0 ? signal_fd() : -1, POLLIN, 0}};
    const uint64_t deadline = timeout_ms < 0 ? 0 : now_ms() + uint64_t(timeout_ms);
    for (;;) {
        int wait = -1;
        if (timeout_ms >= 0) {
            const uint64_t now = now_ms();
            wait = now >= deadline ? 0 : int(deadline - now);
        }
        const int r = ::poll(p, 2, wait);
        if (signal_noted())
            return Wait::SIGNAL;
        if (r > 0 && p[0].revents != 0)
            return Wait::READY;
        if (r > 0)
            p[1].fd = -1;  // readable with nothing noted (being emptied): the input alone
        else if (r == 0 || errno != EINTR)
            return Wait::TIMEOUT;
    }
}

// Reads what is there into pending; false at the end of the input or on an error.
bool fill(Console& con)
{
    char buf[64];
    for (;;) {
        ssize_t n = ::read(con.in_fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        con.pending.append(buf, size_t(n));
        return true;
    }
}

ConKey plain_key(uint8_t b)
{
    ConKey k;
    k.ch = b;
    if (b == '\r' || b == '\n') {
        k.vk = CON_VK_RETURN;
        k.ch = '\r';
    } else if (b == '\t') {
        k.vk = CON_VK_TAB;
    } else if (b == 0x7F || b == 0x08) {
        k.vk = CON_VK_BACK;
        k.ch = 0x08;
    } else if (b == 0x1B) {
        k.vk = CON_VK_ESCAPE;
    } else if (b == 0) {
        k.vk = ' ';
        k.mods = CON_CTRL;
    } else if (b < 0x20) {
        k.vk = uint16_t('A' + b - 1);
        k.mods = CON_CTRL;
    } else if (b >= 'a' && b <= 'z') {
        k.vk = uint16_t(b - 'a' + 'A');
    } else if (b >= 'A' && b <= 'Z') {
        k.vk = b;
        k.mods = CON_SHIFT;
    } else if ((b >= '0' && b <= '9') || b == ' ') {
        k.vk = b;
    }
    return k;
}

// The xterm modifier parameter (1 + shift 1 + alt 2 + ctrl 4) as ConMod bits.
uint8_t mods_from_param(int m)
{
    if (m < 2)
        return 0;
    m -= 1;
    return uint8_t(((m & 1) ? CON_SHIFT : 0) | ((m & 2) ? CON_ALT : 0) | ((m & 4) ? CON_CTRL : 0));
}

uint16_t vk_from_final(char f)
{
    switch (f) {
    case 'A': return CON_VK_UP;
    case 'B': return CON_VK_DOWN;
    case 'C': return CON_VK_RIGHT;
    case 'D': return CON_VK_LEFT;
    case 'H': return CON_VK_HOME;
    case 'F': return CON_VK_END;
    case 'P': return CON_VK_F1;
    case 'Q': return CON_VK_F1 + 1;
    case 'R': return CON_VK_F1 + 2;
    case 'S': return CON_VK_F1 + 3;
    default: return 0;
    }
}

uint16_t vk_from_tilde(int n)
{
    switch (n) {
    case 1:
    case 7: return CON_VK_HOME;
    case 2: return CON_VK_INSERT;
    case 3: return CON_VK_DELETE;
    case 4:
    case 8: return CON_VK_END;
    case 5: return CON_VK_PRIOR;
    case 6: return CON_VK_NEXT;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return uint16_t(CON_VK_F1 + n - 11);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return uint16_t(CON_VK_F1 + 5 + n - 17);
    case 23:
    case 24: return uint16_t(CON_VK_F1 + 10 + n - 23);
    default: return 0;
    }
}

// ESC [ or ESC O followed by parameters and a final byte, starting at bytes[2].
size_t decode_sequence(std::string_view bytes, bool more, ConKey* key)
{
    bool csi = bytes[1] == '[';
    size_t i = 2;
    // The Linux console's F1 to F5: ESC [ [ A to E.
    if (csi && i < bytes.size() && bytes[i] == '[') {
        if (i + 1 >= bytes.size())
            return more ? 0 : bytes.size();
        char f = bytes[i + 1];
        *key = ConKey{};
        if (f >= 'A' && f <= 'E')
            key->vk = uint16_t(CON_VK_F1 + (f - 'A'));
        return i + 2;
    }
    int params[2] = {-1, -1};
    int count = 0;
    while (i < bytes.size() && i < SEQ_MAX) {
        char c = bytes[i];
        if (c >= '0' && c <= '9') {
            if (count == 0)
                count = 1;
            if (count <= 2) {
                int& p = params[count - 1];
                p = (p < 0 ? 0 : p) * 10 + (c - '0');
                if (p > 9999)
                    p = 9999;
            }
        } else if (c == ';') {
            count = count == 0 ? 2 : count + 1;
        } else if (c >= 0x40 && c <= 0x7E) {
            *key = ConKey{};
            if (c == '~') {
                key->vk = vk_from_tilde(params[0]);
                key->mods = mods_from_param(params[1]);
            } else if (c == 'Z' && csi) {
                key->vk = CON_VK_TAB;
                key->ch = '\t';
                key->mods = CON_SHIFT;
            } else {
                key->vk = vk_from_final(c);
                // ESC [ 1 ; m X, or ESC O m X with the modifier alone.
                key->mods = mods_from_param(params[1] >= 0 ? params[1] : (csi ? -1 : params[0]));
            }
            return i + 1;
        } else if (c < 0x20 || c > 0x7E) {
            break;  // not part of a sequence: take what came before as unknown
        }
        ++i;
    }
    if (i >= bytes.size() && i < SEQ_MAX && more)
        return 0;
    *key = ConKey{};
    return i;
}

}  // namespace

Console& con_stdio()
{
    static Console con;
    return con;
}

bool con_out_is_terminal(const Console& con)
{
    if (!::isatty(con.out_fd))
        return false;
    const char* term = std::getenv("TERM");
    return !(term && std::strcmp(term, "dumb") == 0);
}

bool con_in_is_terminal(const Console& con)
{
    return ::isatty(con.in_fd);
}

std::string con_color_sequence(uint16_t attr)
{
    if ((attr & 0xFF) == CON_NORMAL)
        return "\x1b[0m";
    if ((attr & 0xFF) == CON_BRIGHT)
        return "\x1b[0;1m";
    // Windows puts blue in bit 0 and red in bit 2, ANSI the other way round.
    auto ansi = [](unsigned bits) {
        return ((bits & 4) ? 1u : 0u) | (bits & 2) | ((bits & 1) ? 4u : 0u);
    };
    unsigned fg = attr & 15u, bg = (attr >> 4) & 15u;
    std::string s = "\x1b[0;" + std::to_string((fg & 8 ? 90 : 30) + ansi(fg));
    if (bg)
        s += ";" + std::to_string((bg & 8 ? 100 : 40) + ansi(bg));
    return s + "m";
}

void con_write(Console& con, std::string_view text)
{
    if (con.out_fd == STDOUT_FILENO)
        std::fflush(stdout);
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(con.out_fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += size_t(n);
    }
}

void con_set_color(Console& con, uint16_t attr)
{
    if (con_out_is_terminal(con))
        con_write(con, con_color_sequence(attr));
}

void con_goto(Console& con, int x, int y)
{
    if (con_out_is_terminal(con))
        con_write(con, "\x1b[" + std::to_string(y < 0 ? 1 : y + 1) + ";" +
                           std::to_string(x < 0 ? 1 : x + 1) + "H");
}

void con_clear(Console& con)
{
    if (con_out_is_terminal(con))
        con_write(con, "\x1b[2J\x1b[H");
}

void con_set_title(Console& con, std::string_view title)
{
    if (!con_out_is_terminal(con))
        return;
    std::string s = "\x1b]0;";
    for (char c : title)
        if (uint8_t(c) >= 0x20 && c != 0x7F)
            s += c;
    con_write(con, s + "\x07");
}

void con_size(const Console& con, int* cols, int* rows)
{
    winsize ws{};
    if ((::ioctl(con.out_fd, TIOCGWINSZ, &ws) == 0 || ::ioctl(con.in_fd, TIOCGWINSZ, &ws) == 0) &&
        ws.ws_col > 0 && ws.ws_row > 0) {
        *cols = ws.ws_col;
        *rows = ws.ws_row;
    } else {
        *cols = 80;
        *rows = 25;
    }
}

bool con_raw_begin(Console& con, const ConRawMode& mode)
{
    if (con.raw)
        return true;
    if (!con_in_is_terminal(con) || tcgetattr(con.in_fd, &con.saved) != 0)
        return false;
    termios raw = con.saved;
    raw.c_lflag &= ~tcflag_t(ICANON | ECHO | ECHONL | IEXTEN);
    if (!mode.signal_keys)
        raw.c_lflag &= ~tcflag_t(ISIG);
    raw.c_iflag &= ~tcflag_t(ICRNL | INLCR | IGNCR | IXON | ISTRIP | BRKINT | PARMRK);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    g_restore = con.saved;
    g_restore_fd = con.in_fd;
    install_handlers();
    if (tcsetattr(con.in_fd, TCSANOW, &raw) != 0) {
        g_restore_fd = -1;
        return false;
    }
    con.raw = true;
    return true;
}

void con_raw_end(Console& con)
{
    if (!con.raw)
        return;
    tcsetattr(con.in_fd, TCSANOW, &con.saved);
    con.raw = false;
    if (g_restore_fd == con.in_fd)
        g_restore_fd = -1;
}

size_t con_decode_key(std::string_view bytes, bool more_may_follow, ConKey* key)
{
    if (bytes.empty())
        return 0;
    uint8_t b0 = uint8_t(bytes[0]);
    if (b0 != 0x1B) {
        *key = plain_key(b0);
        return 1;
    }
    if (bytes.size() == 1) {
        if (more_may_follow)
            return 0;
        *key = plain_key(0x1B);
        return 1;
    }
    uint8_t b1 = uint8_t(bytes[1]);
    if (b1 == '[' || b1 == 'O') {
        if (bytes.size() == 2 && more_may_follow)
            return 0;
        if (bytes.size() > 2)
            return decode_sequence(bytes, more_may_follow, key);
    }
    if (b1 == 0x1B) {
        *key = plain_key(0x1B);
        return 1;
    }
    // ESC before a key: that key with ALT.
    *key = plain_key(b1);
    key->mods |= CON_ALT;
    return 2;
}

bool con_key_available(Console& con, int timeout_ms)
{
    ConKey k;
    if (!con.pending.empty() && con_decode_key(con.pending, true, &k) > 0)
        return true;
    return wait_input(con.in_fd, timeout_ms) == Wait::READY || !con.pending.empty();
}

ConRead con_read_key(Console& con, ConKey* key, int timeout_ms)
{
    uint64_t deadline = timeout_ms < 0 ? 0 : now_ms() + uint64_t(timeout_ms);
    for (;;) {
        if (!con.pending.empty()) {
            size_t n = con_decode_key(con.pending, true, key);
            if (n == 0) {
                // Inside a sequence: wait briefly for the rest, else take it as it is.
                bool more = wait_input(con.in_fd, ESC_WAIT_MS) == Wait::READY && fill(con);
                if (!more)
                    n = con_decode_key(con.pending, false, key);
            }
            if (n > 0) {
                con.pending.erase(0, n);
                if (key->vk == 0 && key->ch == 0 && key->mods == 0)
                    continue;  // an unknown sequence
                return ConRead::KEY;
            }
            continue;
        }
        int wait = -1;
        if (timeout_ms >= 0) {
            uint64_t now = now_ms();
            wait = now >= deadline ? 0 : int(deadline - now);
        }
        switch (wait_input(con.in_fd, wait)) {
        case Wait::SIGNAL: return ConRead::SIGNAL;
        case Wait::TIMEOUT: return ConRead::NONE;
        case Wait::READY:
            if (!fill(con))
                return ConRead::ENDED;
            break;
        }
    }
}

ConRead con_wait_key(Console& con)
{
    if (!con_in_is_terminal(con))
        return ConRead::ENDED;
    bool was_raw = con.raw;
    con_raw_begin(con);
    ConKey k;
    const ConRead r = con_read_key(con, &k, -1);
    if (!was_raw)
        con_raw_end(con);
    return r;
}

std::optional<std::string> con_read_line(Console& con, std::string_view def)
{
    if (!con_in_is_terminal(con))
        return std::string(def);
    bool was_raw = con.raw;
    con_raw_begin(con);
    // Ctrl+C cancels the line here instead of ending the program.
    termios before{};
    bool have_before = tcgetattr(con.in_fd, &before) == 0;
    if (have_before) {
        termios quiet = before;
        quiet.c_lflag &= ~tcflag_t(ISIG);
        tcsetattr(con.in_fd, TCSANOW, &quiet);
    }
    std::optional<std::string> line = std::string();
    bool typed = false;
    for (;;) {
        ConKey k;
        const ConRead r = con_read_key(con, &k, -1);
        if (r == ConRead::SIGNAL) {
            line.reset();
            break;
        }
        if (r != ConRead::KEY) {
            if (!typed)
                line = std::string(def);  // the input ended
            break;
        }
        if (k.vk == CON_VK_RETURN || k.ch == '\r' || k.ch == '\n')
            break;
        if (k.vk == CON_VK_ESCAPE || k.ch == 0x03) {
            line.reset();
            break;
        }
        if (k.vk == CON_VK_BACK || k.ch == 0x7F || k.ch == 0x08) {
            // Takes back one character, with all bytes of a UTF-8 sequence.
            while (!line->empty() && (uint8_t(line->back()) & 0xC0) == 0x80)
                line->pop_back();
            if (!line->empty()) {
                line->pop_back();
                con_write(con, "\b \b");
            }
            continue;
        }
        if (k.ch >= 0x20 && k.ch != 0x7F) {
            typed = true;
            line->push_back(char(k.ch));
            con_write(con, std::string_view(reinterpret_cast<const char*>(&k.ch), 1));
        }
    }
    con_write(con, "\n");
    if (have_before)
        tcsetattr(con.in_fd, TCSANOW, &before);
    if (!was_raw)
        con_raw_end(con);
    return line;
}

std::optional<std::string> con_prompt(Console& con, std::string_view prompt, std::string_view def)
{
    con_write(con, prompt);
    if (!con_in_is_terminal(con)) {
        con_write(con, std::string(def) + "\n");
        return std::string(def);
    }
    return con_read_line(con, def);
}

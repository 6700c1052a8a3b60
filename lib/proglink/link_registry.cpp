/*
 * Keeps one small text record per endpoint and judges from the flock on its lock file whether the
 * owner still runs. A listing gathers handles from the file names, then passes them one by one to
 * link_registry_get, which reads and parses the record and probes the lock. When the lock turns
 * out to be free, the endpoint's files are removed and it is left out of the answer. The state is
 * all in the directory, so separate processes see the same list.
 */
#include "proglink/link_registry.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

std::string link_endpoint_file(const std::string& dir, uint32_t handle, const char* ext)
{
    return dir + "/" + std::to_string(handle) + "." + ext;
}

uint64_t link_stamp_now()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000000u + uint64_t(ts.tv_nsec);
}

// Blanking newlines keeps a record at one line per key: a title such as "a\npid=1" would otherwise
// add a second pid line. The cast to unsigned char keeps bytes from 0x80 up, as in UTF-8 text,
// from counting as negative and being blanked.
static std::string clean(std::string_view s, size_t max)
{
    std::string out(s.substr(0, max));
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    return out;
}

bool link_info_write(const std::string& dir, const LinkEndpoint& ep)
{
    std::string text = "pid=" + std::to_string(ep.pid) + "\nstamp=" + std::to_string(ep.stamp) +
                       "\nclass=" + clean(ep.cls, LINK_CLASS_MAX) +
                       "\ntitle=" + clean(ep.title, LINK_TITLE_MAX) + "\n";
    std::string final_path = link_endpoint_file(dir, ep.handle, "info");
    // The name ends in ".info.tmp", so link_registry_list passes over a half-written record.
    std::string tmp = final_path + ".tmp";
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    // A short write counts as a failure, so a cut record never replaces the old one.
    bool ok = write(fd, text.data(), text.size()) == ssize_t(text.size());
    // close stands first in the condition so that the descriptor is released even when the write
    // failed.
    ok = close(fd) == 0 && ok;
    if (ok)
        ok = rename(tmp.c_str(), final_path.c_str()) == 0;
    if (!ok)
        unlink(tmp.c_str());
    return ok;
}

// Succeeds only when the whole text is a number that fits T: "12x", an empty text and an
// overflowing value are refused. After a refusal out may still have changed, as "12x" stores 12.
template <class T> static bool parse_number(std::string_view s, T& out)
{
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

// Needs a positive pid and a class; stamp and title may be missing and then keep what ep held.
// Lines without '=' and unknown keys are skipped, and a repeated key overrides the earlier one. ep
// may be partly filled when the result is false.
bool link_info_parse(std::string_view text, LinkEndpoint& ep)
{
    bool have_pid = false, have_class = false;
    while (!text.empty()) {
        size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        // Splits at the first '=', so a title "a=b" survives whole.
        size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            continue;
        std::string_view key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "pid")
            have_pid = parse_number(value, ep.pid) && ep.pid > 0;
        else if (key == "stamp")
            parse_number(value, ep.stamp);
        else if (key == "class") {
            ep.cls = clean(value, LINK_CLASS_MAX);
            have_class = true;
        } else if (key == "title")
            ep.title = clean(value, LINK_TITLE_MAX);
    }
    return have_pid && have_class;
}

static bool read_small_file(const std::string& path, std::string& out)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    // One read is enough: with class and title at their maximum, a record from link_info_write
    // stays well under 4096 bytes.
    char buf[4096];
    ssize_t n = read(fd, buf, sizeof buf);
    close(fd);
    if (n < 0)
        return false;
    out.assign(buf, size_t(n));
    return true;
}

enum class Liveness { LIVE, STALE, UNKNOWN };

// Probes the owner's lock. A stale endpoint is removed while its lock is held, so a creator
// that is just starting (lock taken, record not yet written) is never mistaken for stale.
static Liveness probe(const std::string& dir, uint32_t handle)
{
    std::string lock = link_endpoint_file(dir, handle, "lock");
    int fd = open(lock.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    // A missing lock file counts as stale; other open errors prove nothing about the owner, so the
    // files stay.
    if (fd < 0)
        return errno == ENOENT ? Liveness::STALE : Liveness::UNKNOWN;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return errno == EWOULDBLOCK ? Liveness::LIVE : Liveness::UNKNOWN;
    }
    // Closing gives the lock up again, which is why remove_stale must take it anew before it
    // deletes.
    return close(fd), Liveness::STALE;
}

static void remove_stale(const std::string& dir, uint32_t handle)
{
    std::string lock = link_endpoint_file(dir, handle, "lock");
    int fd = open(lock.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);  // came alive meanwhile
        return;
    }
    unlink(link_endpoint_file(dir, handle, "info").c_str());
    unlink(link_endpoint_file(dir, handle, "sock").c_str());
    if (fd >= 0) {
        // The lock file goes last and is still locked at that moment, so info and sock vanish
        // under its protection.
        unlink(lock.c_str());
        close(fd);
    }
}

static bool parse_handle(std::string_view name, uint32_t& handle)
{
    // Comparing with the printed number refuses other spellings: "007" parses to 7 but is not "7",
    // so a handle has just one file name.
    return parse_number(name, handle) && handle > 0 && handle <= 0x7FFFFFFF &&
           name == std::to_string(handle);
}

bool link_registry_get(const std::string& dir, uint32_t handle, LinkEndpoint* ep)
{
    if (handle == 0 || handle > 0x7FFFFFFF)
        return false;
    std::string text;
    if (!read_small_file(link_endpoint_file(dir, handle, "info"), text))
        return false;
    LinkEndpoint found;
    if (!link_info_parse(text, found))
        return false;
    Liveness live = probe(dir, handle);
    if (live == Liveness::STALE) {
        remove_stale(dir, handle);
        return false;
    }
    // An endpoint whose state is unknown is not reported, but its files are left alone.
    if (live != Liveness::LIVE)
        return false;
    found.handle = handle;
    if (ep)
        *ep = std::move(found);
    return true;
}

uint64_t link_registry_stamp(const std::string& dir)
{
    struct stat st {};
    if (stat(dir.c_str(), &st) != 0)
        return 0;
    // The added 1 keeps a readable directory from giving 0, the value for failure, even with a
    // change time of zero.
    return uint64_t(st.st_mtim.tv_sec) * 1000000000u + uint64_t(st.st_mtim.tv_nsec) + 1;
}

std::vector<LinkEndpoint> link_registry_list(const std::string& dir)
{
    std::vector<LinkEndpoint> out;
    DIR* d = opendir(dir.c_str());
    if (!d)
        return out;
    // Handles are collected before they are looked up because link_registry_get may delete files,
    // which would change the directory while it is being read.
    std::vector<uint32_t> handles;
    while (dirent* e = readdir(d)) {
        std::string_view name = e->d_name;
        // Six characters are the least that leave a digit before ".info"; "12.info" yields handle
        // 12.
        if (name.size() < 6 || name.substr(name.size() - 5) != ".info")
            continue;
        uint32_t h = 0;
        if (parse_handle(name.substr(0, name.size() - 5), h))
            handles.push_back(h);
    }
    closedir(d);
    for (uint32_t h : handles) {
        LinkEndpoint ep;
        if (link_registry_get(dir, h, &ep))
            out.push_back(std::move(ep));
    }
    std::sort(out.begin(), out.end(), [](const LinkEndpoint& a, const LinkEndpoint& b) {
        return a.stamp != b.stamp ? a.stamp > b.stamp : a.handle < b.handle;
    });
    return out;
}

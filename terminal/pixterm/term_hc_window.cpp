/*
 * Shows a growing picture through a separate helper process, with a temporary folder as the only
 * channel for picture and message. Opening creates the folder and starts the helper, updates
 * rewrite the picture, and the ready call adds the message whose removal the wait watches for. An
 * empty folder name means no window, which turns the later calls into no-ops.
 */
#include "term_hc_window.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "imaging/codecs/bmp.h"
#include "platform/clock.h"
#include "platform/file_io.h"
#include "platform/process.h"
#include "term_state.h"

namespace {

constexpr const char* PICTURE = "picture.bmp";
constexpr const char* READY = "ready.txt";

std::string helper_path(const Term& t)
{
    if (!t.hardcopy_window.empty())
        return t.hardcopy_window;
    // The parts are joined as they are, so program_dir has to end with a slash.
    return t.program_dir + "../libexec/hcwindow";
}

// A helper started with no process of its own (tests) counts as running.
bool helper_running(const TermHcWindow& w)
{
    // Signal 0 only tests whether the process exists. The pid check comes first because kill
    // treats 0 and negative values as groups of processes.
    return w.pid <= 0 || ::kill(w.pid, 0) == 0;
}

void remove_files(const TermHcWindow& w)
{
    if (w.folder.empty())
        return;
    std::error_code ec;
    std::filesystem::remove_all(w.folder, ec);
}

void write_picture(TermHcWindow& w, const DibImage& picture)
{
    (void)bmp_write(picture, w.folder + "/" + PICTURE);  // replaced whole, never half
    w.written_at = clock_now_ms();
    w.dirty = false;
}

}  // namespace

bool term_hc_window_open(Term& t, TermHcWindow& w, const DibImage& picture)
{
    // Any earlier window is forgotten here without being closed, so the caller must have let go of
    // it.
    w = TermHcWindow{};
    const char* display = std::getenv("DISPLAY");
    const std::string helper = helper_path(t);
    if (!display || !*display || ::access(helper.c_str(), X_OK) != 0)
        return false;
    std::string tmpl = (std::filesystem::temp_directory_path() / "pixterm-hc-XXXXXX").string();
    if (!::mkdtemp(tmpl.data()))
        return false;
    w.folder = tmpl;
    // Written before the start, so the helper finds a picture at once.
    write_picture(w, picture);
    const std::vector<std::string> argv = {helper, w.folder, "20", "40"};
    ProcStart p = t.launch ? t.launch(argv) : proc_start(argv, "", ProcMode::Detached);
    if (!p.ok()) {
        term_hc_window_close(w);
        return false;
    }
    w.pid = p.pid;
    return true;
}

void term_hc_window_update(TermHcWindow& w, const DibImage& picture, bool changed)
{
    // Rows arriving 30 ms after a write stay marked until a call at 100 ms or later writes them.
    w.dirty = w.dirty || changed;
    if (!w.folder.empty() && w.dirty && clock_now_ms() - w.written_at >= 100)
        write_picture(w, picture);
}

bool term_hc_window_showing(const TermHcWindow& w)
{
    return !w.folder.empty() && std::filesystem::exists(w.folder) && helper_running(w);
}

void term_hc_window_ready(TermHcWindow& w, const DibImage& picture, const std::string& message)
{
    if (w.folder.empty())
        return;
    // The finished picture skips the 100 ms limit and goes before the message, so it is in place
    // when the message appears.
    write_picture(w, picture);
    (void)file_write_replace(w.folder + "/" + READY,
                             {reinterpret_cast<const uint8_t*>(message.data()), message.size()});
}

void term_hc_window_wait(TermHcWindow& w, const std::function<bool()>& stop)
{
    if (w.folder.empty())
        return;
    const std::string ready = w.folder + "/" + READY;
    // The window removes the message once it has been read, and then its folder.
    while (std::filesystem::exists(ready) && helper_running(w)) {
        if (stop && stop()) {
            // Without its picture the window closes (the clipboard stays with the helper).
            remove_files(w);
            w = TermHcWindow{};
            return;
        }
        clock_sleep_ms(50);
    }
    if (!helper_running(w))
        remove_files(w);  // a helper that ended by itself leaves what it did not remove
    w = TermHcWindow{};
}

void term_hc_window_close(TermHcWindow& w)
{
    // The guard matters: kill with pid -1 would signal every process the user may signal.
    if (w.pid > 0)
        ::kill(w.pid, SIGTERM);
    remove_files(w);
    w = TermHcWindow{};
}

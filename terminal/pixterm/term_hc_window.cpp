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
    return t.program_dir + "../libexec/hcwindow";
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
    w = TermHcWindow{};
    const char* display = std::getenv("DISPLAY");
    const std::string helper = helper_path(t);
    if (!display || !*display || ::access(helper.c_str(), X_OK) != 0)
        return false;
    std::string tmpl = (std::filesystem::temp_directory_path() / "pixterm-hc-XXXXXX").string();
    if (!::mkdtemp(tmpl.data()))
        return false;
    w.folder = tmpl;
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
    w.dirty = w.dirty || changed;
    if (!w.folder.empty() && w.dirty && clock_now_ms() - w.written_at >= 100)
        write_picture(w, picture);
}

void term_hc_window_ready(TermHcWindow& w, const DibImage& picture, const std::string& message)
{
    if (w.folder.empty())
        return;
    write_picture(w, picture);
    (void)file_write_replace(w.folder + "/" + READY,
                             {reinterpret_cast<const uint8_t*>(message.data()), message.size()});
    // The window reads both and then lets go; its folder stays for it to read.
    w = TermHcWindow{};
}

void term_hc_window_close(TermHcWindow& w)
{
    if (w.pid > 0)
        ::kill(w.pid, SIGTERM);
    if (!w.folder.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(w.folder, ec);
    }
    w = TermHcWindow{};
}

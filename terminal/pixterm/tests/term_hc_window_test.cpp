// The hardcopy window's files: started only with a display and a helper, the picture
// written for it as rows come, the ready message left for it, and everything removed when
// the read-out is stopped.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "imaging/codecs/bmp.h"
#include "platform/file_io.h"
#include "platform/process.h"
#include "support/pty_module.h"
#include "term_hc_window.h"
#include "term_state.h"

namespace {

namespace fs = std::filesystem;

// Sets DISPLAY for the scope, and back.
struct DisplayAs {
    std::string old;
    bool had;
    explicit DisplayAs(const char* value) : had(std::getenv("DISPLAY") != nullptr)
    {
        if (had)
            old = std::getenv("DISPLAY");
        if (value)
            setenv("DISPLAY", value, 1);
        else
            unsetenv("DISPLAY");
    }
    ~DisplayAs()
    {
        if (had)
            setenv("DISPLAY", old.c_str(), 1);
        else
            unsetenv("DISPLAY");
    }
};

TEST(TermHcWindow, OpensOnlyWithADisplayAndAHelper)
{
    DibImage pic;
    ASSERT_TRUE(dib_create(pic, 16, 8, 1, nullptr));
    Term t;
    std::vector<std::vector<std::string>> started;
    t.launch = [&](const std::vector<std::string>& argv) {
        started.push_back(argv);
        return ProcStart{};
    };
    t.hardcopy_window = "/bin/true";
    TermHcWindow w;
    {
        DisplayAs none(nullptr);
        EXPECT_FALSE(term_hc_window_open(t, w, pic));
    }
    DisplayAs x(":99");
    t.hardcopy_window = "/no/such/helper";
    EXPECT_FALSE(term_hc_window_open(t, w, pic));
    EXPECT_TRUE(started.empty());

    t.hardcopy_window = "/bin/true";
    ASSERT_TRUE(term_hc_window_open(t, w, pic));
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0], (std::vector<std::string>{"/bin/true", w.folder, "20", "40"}));
    const std::string folder = w.folder;
    EXPECT_TRUE(fs::exists(folder + "/picture.bmp"));
    // Stopped: the window is ended and its files go.
    term_hc_window_close(w);
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(w.folder.empty());
}

TEST(TermHcWindow, RowsFollowAndTheReadyMessageIsLeftForTheWindow)
{
    DisplayAs x(":99");
    DibImage pic;
    ASSERT_TRUE(dib_create(pic, 16, 8, 1, nullptr));
    Term t;
    t.launch = [](const std::vector<std::string>&) { return ProcStart{}; };
    t.hardcopy_window = "/bin/true";
    TermHcWindow w;
    ASSERT_TRUE(term_hc_window_open(t, w, pic));
    const std::string folder = w.folder;
    // Rows that come within 100 ms of the last write wait, but are written later even when
    // nothing more arrives.
    pic.row(0)[0] = 0x80;
    term_hc_window_update(w, pic, true);
    w.written_at -= 100;  // as if 100 ms had passed
    term_hc_window_update(w, pic, false);
    DibImage shown;
    ASSERT_TRUE(bmp_read(shown, folder + "/picture.bmp"));
    EXPECT_EQ(shown.row(0)[0], 0x80);
    EXPECT_FALSE(w.dirty);

    term_hc_window_ready(w, pic, "The hardcopy is saved as file:\n 'Hardcopy.bmp'");
    EXPECT_TRUE(term_hc_window_showing(w));
    std::vector<uint8_t> text;
    ASSERT_TRUE(file_read_all(folder + "/ready.txt", text, 4096));
    EXPECT_EQ(std::string(text.begin(), text.end()),
              "The hardcopy is saved as file:\n 'Hardcopy.bmp'");
    // The wait ends once the window has removed the message (here: at the first look).
    int looks = 0;
    term_hc_window_wait(w, [&] {
        if (++looks == 2)
            fs::remove(folder + "/ready.txt");
        return false;
    });
    EXPECT_GE(looks, 2);
    EXPECT_TRUE(w.folder.empty());
    EXPECT_TRUE(fs::exists(folder + "/picture.bmp")) << "the window removes its own files";
    fs::remove_all(folder);
}

// The wait for the window ends early when stopped (the window loses its files and closes)
// or when its helper has ended (what it left is removed).
TEST(TermHcWindow, WaitEndsWhenStoppedOrWhenTheHelperIsGone)
{
    DisplayAs x(":99");
    DibImage pic;
    ASSERT_TRUE(dib_create(pic, 16, 8, 1, nullptr));
    Term t;
    t.hardcopy_window = "/bin/true";
    t.launch = [](const std::vector<std::string>&) { return ProcStart{}; };
    TermHcWindow w;
    ASSERT_TRUE(term_hc_window_open(t, w, pic));
    std::string folder = w.folder;
    term_hc_window_ready(w, pic, "ready");
    term_hc_window_wait(w, [] { return true; });
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(w.folder.empty());

    // A helper that has ended (a real process, collected).
    t.launch = [](const std::vector<std::string>& argv) {
        ProcStart p = proc_start({"/bin/true"}, "", ProcMode::Waitable);
        proc_wait(p.pid, 10000);
        return p;
    };
    ASSERT_TRUE(term_hc_window_open(t, w, pic));
    folder = w.folder;
    EXPECT_FALSE(term_hc_window_showing(w));
    term_hc_window_ready(w, pic, "ready");
    term_hc_window_wait(w, [] { return false; });
    EXPECT_FALSE(fs::exists(folder));
}

}  // namespace

// What a person sees of the terminal's boxes, under a window manager on a real X server (the
// xvfb test runs these with openbox): the error box of a port that goes shows its text as it
// opens, never an empty rectangle, whether the port goes while the terminal is left alone or
// while it waits for a busy line (whose notice shows its text as well).
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <optional>

#include <gtest/gtest.h>

#include "proglink/link_core.h"
#include "support/qt_app.h"
#include "support/term_fixture.h"
#include "term_window.h"
#include "window_manager.h"

namespace {

using Clock = std::chrono::steady_clock;

// How long a box may take to show its text: painted at once, with room for a loaded machine.
constexpr auto PAINT_DEADLINE = std::chrono::seconds(3);

// Whether the screen shows the box's text as the box itself draws it (the buttons look as their
// focus and the pointer make them).
bool text_on_screen(QMessageBox& box)
{
    auto* label = box.findChild<QLabel*>("qt_msgbox_label");
    if (!label || !box.windowHandle() || !box.windowHandle()->isExposed())
        return false;
    const QRect at(label->mapToGlobal(QPoint(0, 0)), label->size());
    return screen_shows_near(label->grab().toImage(), at, 40);
}

struct BoxSeen {
    QString text;
    bool painted = false;
    double paint_ms = 0;  // from the box being up (exposed) to the screen showing it
};

// Watches for the window's modal box from whatever loop runs (its own, where it runs one): once
// it is up, until the screen at its place shows its text (or the deadline passes); then closes it.
class BoxWatch {
public:
    BoxWatch()
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] { look(); });
        timer_.start(10);
    }
    const std::optional<BoxSeen>& seen() const { return seen_; }

private:
    void look()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || seen_)
            return;
        if (!up_) {
            if (!box->isVisible() || !box->windowHandle() || !box->windowHandle()->isExposed())
                return;
            up_ = Clock::now();
        }
        const bool painted = text_on_screen(*box);
        const auto waited = Clock::now() - *up_;
        if (!painted && waited < PAINT_DEADLINE)
            return;
        seen_ = BoxSeen{box->text(), painted && waited < PAINT_DEADLINE,
                        std::chrono::duration<double, std::milli>(waited).count()};
        box->close();
    }

    QTimer timer_;
    std::optional<Clock::time_point> up_;
    std::optional<BoxSeen> seen_;
};

class BoxPaint : public ::testing::TestWithParam<bool> {
protected:
    PtyPair pty;
    PtyTempDir dir;
    LinkPtr link = link_open(dir / "link");

    void SetUp() override
    {
        test_app();
        if (QGuiApplication::platformName() != "xcb")
            GTEST_SKIP() << "what the screen shows is seen only on an X server";
        wm_.emplace();
        if (!wm_->running())
            GTEST_SKIP() << "no window manager (openbox) to frame the windows";
    }

    Tf_main::Options options()
    {
        Tf_main::Options o;
        o.args = {"-c5", "-b115200", "-p0"};
        o.settings_path = dir / "Zoltterminal.INI";
        o.port = port_options_on_pty(pty, dir, true, 5);
        o.link = link.get();
        return o;  // the window's own boxes
    }

private:
    std::optional<TestWindowManager> wm_;
};

}  // namespace

TEST_P(BoxPaint, TheBoxOfAPortThatGoesShowsItsTextAsItOpens)
{
    const bool busy = GetParam();
    if (busy) {
        ASSERT_GT(note_busy_line(pty, dir, 1200, 20000, 5), 0);
    }
    Tf_main w(options());
    w.show();
    ASSERT_TRUE(
        pump_events_until([&] { return w.windowHandle() && w.windowHandle()->isExposed(); }));
    if (busy) {
        QMessageBox* notice = nullptr;
        ASSERT_TRUE(pump_events_until([&] {
            notice = w.findChild<QMessageBox*>();
            return notice && notice->isVisible();
        })) << "no notice of the busy line";
        EXPECT_TRUE(pump_events_until([&] { return text_on_screen(*notice); },
                                      int(std::chrono::milliseconds(PAINT_DEADLINE).count())))
            << "the notice of the busy line was not painted";
    }
    BoxWatch watch;
    pty.close_master();
    ASSERT_TRUE(pump_events_until([&] { return watch.seen().has_value(); }, 20000))
        << "no error box";
    EXPECT_EQ(watch.seen()->text.toStdString(), "COM5: the port has gone (adapter unplugged?)");
    EXPECT_TRUE(watch.seen()->painted)
        << "the box was not painted " << watch.seen()->paint_ms << " ms after it opened";
    EXPECT_EQ(w.windowTitle(), "Zolt Terminal - disconnected");
}

INSTANTIATE_TEST_SUITE_P(Idle, BoxPaint, ::testing::Values(false));
INSTANTIATE_TEST_SUITE_P(BusyLine, BoxPaint, ::testing::Values(true));

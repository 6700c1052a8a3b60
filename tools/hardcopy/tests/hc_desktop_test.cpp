// Finding the terminal's window on an X desktop: the window WINDOWID names, else the active
// window, else nothing.
#include <gtest/gtest.h>

#include <QWidget>

#include <cstdlib>
#include <optional>
#include <string>

#include "eventually_qt.h"
#include "hc_app.h"
#include "hc_desktop.h"
#include "screen_golden.h"
#include "window_manager.h"

namespace {

// Sets WINDOWID (or removes it) for the scope.
struct WindowIdAs {
    std::optional<std::string> old;
    explicit WindowIdAs(const std::optional<std::string>& value)
    {
        if (const char* v = std::getenv("WINDOWID"))
            old = v;
        if (value)
            setenv("WINDOWID", value->c_str(), 1);
        else
            unsetenv("WINDOWID");
    }
    ~WindowIdAs()
    {
        if (old)
            setenv("WINDOWID", old->c_str(), 1);
        else
            unsetenv("WINDOWID");
    }
};

bool same(const std::optional<HcRect>& r, const QWidget& w)
{
    const QPoint at = w.mapToGlobal(QPoint(0, 0));
    return r && r->x == at.x() && r->y == at.y() && r->width == w.width() &&
           r->height == w.height();
}

}  // namespace

TEST(HcDesktop, TerminalWindowFromWindowIdElseTheActiveWindow)
{
    hc_test_app();
    if (!screen_under_x())
        GTEST_SKIP() << "needs an X server";
    TestWindowManager manager;  // it keeps the desktop's active window
    QWidget named, active;
    named.setGeometry(100, 120, 300, 200);
    active.setGeometry(500, 300, 200, 100);
    named.show();
    active.show();
    active.activateWindow();
    ASSERT_TRUE(eventually_qt([&] { return active.isActiveWindow(); }));
    {
        WindowIdAs id(std::to_string(named.winId()));
        EXPECT_TRUE(eventually_qt([&] { return same(hc_terminal_window(), named); }));
    }
    if (manager.running()) {
        // No WINDOWID, or one that names no window (or no longer): the active one.
        std::string gone;
        {
            QWidget closed;
            closed.show();
            gone = std::to_string(closed.winId());
        }
        for (const std::optional<std::string>& value :
             {std::optional<std::string>{}, std::optional<std::string>{"12345x"},
              std::optional<std::string>{gone}}) {
            WindowIdAs id(value);
            EXPECT_TRUE(eventually_qt([&] { return same(hc_terminal_window(), active); }))
                << (value ? *value : "unset");
        }
    }
    // A hidden window is no terminal to place anything by.
    named.hide();
    WindowIdAs id(std::to_string(named.winId()));
    const std::optional<HcRect> r = hc_terminal_window();
    EXPECT_FALSE(same(r, named));
}

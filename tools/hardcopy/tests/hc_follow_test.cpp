// The console terminal's hardcopy window and its helper's watch on the terminal: both are
// woken by what they wait for (a write into the window's folder, the terminal's end), never
// by a clock, so a window left alone sleeps.
#include <gtest/gtest.h>

#include <QTimer>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "eventually_qt.h"
#include "hc_app.h"
#include "hc_follow.h"
#include "hc_owner_watch.h"
#include "imaging/codecs/bmp.h"
#include "platform/file_io.h"
#include "support/pty_module.h"

namespace {

DibImage grey_picture(uint8_t level)
{
    DibImage pic;
    EXPECT_TRUE(dib_alloc(pic, 24, 16, 24, 0));
    for (int y = 0; y < pic.height(); ++y)
        for (int x = 0; x < pic.width(); ++x)
            dib_set_pixel(pic, x, y, rgb_colorref(level, level, level));
    return pic;
}

bool clock_running(const QObject& o)
{
    for (const QTimer* t : o.findChildren<QTimer*>())
        if (t->isActive())
            return true;
    return false;
}

TEST(HcFollow, TheWindowSleepsUntilTheTerminalWritesIntoItsFolder)
{
    hc_test_app();
    PtyTempDir dir;
    ASSERT_TRUE(bmp_write(grey_picture(40), dir / HC_FOLLOW_PICTURE));
    HcFollowWindow w(QString::fromStdString(dir.path()));
    QString message;
    w.show_ready = [&](const QString& text) { message = text; };
    bool closed = false;
    w.on_closed = [&] { closed = true; };
    ASSERT_TRUE(w.open());
    eventually_qt_settle();
    EXPECT_EQ(w.image().pixel(0, 0), qRgb(40, 40, 40));
    EXPECT_FALSE(clock_running(w)) << "the window looks at its files by a clock";

    // More rows: the picture is replaced whole, here within the same tick of the file
    // system's clock as the first (same size, same stamp): still shown.
    struct stat first {};
    ASSERT_EQ(::stat((dir / HC_FOLLOW_PICTURE).c_str(), &first), 0);
    ASSERT_TRUE(bmp_write(grey_picture(200), dir / HC_FOLLOW_PICTURE));
    const timespec same[2] = {first.st_atim, first.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir / HC_FOLLOW_PICTURE).c_str(), same, 0), 0);
    ASSERT_TRUE(eventually_qt([&] { return w.image().pixel(0, 0) == qRgb(200, 200, 200); }));
    // The end: the message beside it, shown once; the window then closes and takes its files.
    const std::string text = "The hardcopy is saved";
    ASSERT_TRUE(file_write_replace(dir / HC_FOLLOW_READY,
                                   {reinterpret_cast<const uint8_t*>(text.data()), text.size()}));
    ASSERT_TRUE(eventually_qt([&] { return closed; }));
    EXPECT_EQ(message.toStdString(), text);
    EXPECT_FALSE(std::filesystem::exists(dir / HC_FOLLOW_PICTURE));
}

// A folder that cannot be watched (here: not there yet when the window is made) is looked
// at by a clock: the ready message, a new file in it, still comes.
TEST(HcFollow, WithoutAWatchTheWindowLooksByAClock)
{
    hc_test_app();
    PtyTempDir dir;
    const std::filesystem::path folder = dir / "later";
    HcFollowWindow w(QString::fromStdString(folder.string()));
    QString message;
    w.show_ready = [&](const QString& text) { message = text; };
    std::filesystem::create_directory(folder);
    ASSERT_TRUE(bmp_write(grey_picture(40), folder / HC_FOLLOW_PICTURE));
    ASSERT_TRUE(w.open());
    eventually_qt_settle();  // the first look is over: only a new look finds the message
    const std::string text = "Saved";
    ASSERT_TRUE(file_write_replace(folder / HC_FOLLOW_READY,
                                   {reinterpret_cast<const uint8_t*>(text.data()), text.size()}));
    EXPECT_TRUE(eventually_qt([&] { return message.toStdString() == text; }));
}

TEST(HcFollow, TheTerminalsEndWakesItsWatch)
{
    hc_test_app();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::pause();
        ::_exit(0);
    }
    int ended = 0;
    HcOwnerWatch watch(child, [&] { ++ended; });
    EXPECT_TRUE(watch.woken_by_kernel());
    EXPECT_FALSE(clock_running(watch));
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(ended, 0);
    ::kill(child, SIGTERM);
    ::waitpid(child, nullptr, 0);
    ASSERT_TRUE(eventually_qt([&] { return ended > 0; }));
    eventually_qt_settle();
    EXPECT_EQ(ended, 1);

    // A process that has ended already.
    int gone = 0;
    HcOwnerWatch late(child, [&] { ++gone; });
    ASSERT_TRUE(eventually_qt([&] { return gone > 0; }));
}

}  // namespace

// The end of a windowed program by SIGTERM, SIGHUP or SIGINT, in this test's own event loop:
// the signals are raised in the test process, where the record notes them.
#include "platform/qt/signal_end.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <csignal>
#include <string>
#include <vector>

namespace {

QApplication& app()
{
    static int argc = 1;
    static char name[] = "platform_qt_signal_end_test";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* instance = new QApplication(argc, argv);
    return *instance;
}

// A main window whose close is the program's end; it counts its closes.
struct EndingWindow {
    QWidget window;
    int ends = 0;
    std::vector<std::string> events;  // what happened, in order

    std::function<bool()> end()
    {
        return [this] {
            ++ends;
            events.push_back("end");
            window.close();
            return true;
        };
    }
};

// A dialog that cannot be cancelled (a progress): Escape and the close box do nothing.
class Uncancellable : public QDialog {
public:
    using QDialog::QDialog;
    void reject() override {}
};

TEST(QtSignalEnd, EachEndingSignalClosesTheWindowOnceAndTheLoopReturnsZero)
{
    app();
    for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(sig);
        QtSignalEnd ending;
        EndingWindow w;
        // Noted before the loop runs: taken once it does; a second one meanwhile changes nothing.
        raise(sig);
        raise(sig);
        ending.attach(&w.window, w.end());
        w.window.show();
        EXPECT_EQ(QApplication::exec(), 0);
        EXPECT_EQ(w.ends, 1);
        EXPECT_FALSE(w.window.isVisible());
    }
}

TEST(QtSignalEnd, WhatIsOpenAtTheSignalIsPutAwayBeforeTheEnd)
{
    app();
    // Each opens a nested loop of its own from the main loop and raises the signal once it runs.
    struct Case {
        const char* name;
        std::function<std::string(QWidget*)> open;  // returns how its loop ended
        const char* ended;                          // as cancelled
    };
    const Case cases[] = {
        {"question without Escape",
         [](QWidget* owner) {
             QMessageBox box(QMessageBox::Question, "Editor", "Save the changes?",
                             QMessageBox::Yes | QMessageBox::No, owner);
             const int answer = box.exec();
             return std::string(answer == QMessageBox::Yes ? "yes" : "not yes");
         },
         "not yes"},
        {"dialog that cannot be cancelled",
         [](QWidget* owner) {
             Uncancellable progress(owner);
             return std::string(progress.exec() == QDialog::Accepted ? "accepted" : "ended");
         },
         "ended"},
        {"menu",
         [](QWidget* owner) {
             QMenu menu(owner);
             menu.addAction("Open");
             return std::string(menu.exec(QPoint(10, 10)) ? "chosen" : "none");
         },
         "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QtSignalEnd ending;
        EndingWindow w;
        ending.attach(&w.window, w.end());
        w.window.show();
        // Raised from within the nested loop, once it runs.
        QTimer::singleShot(0, &w.window, [&] {
            QTimer::singleShot(0, [] { raise(SIGTERM); });
            w.events.push_back("opened");
            w.events.push_back(c.open(&w.window));
        });
        EXPECT_EQ(QApplication::exec(), 0);
        // The end after the nested loop had returned.
        EXPECT_EQ(w.events, (std::vector<std::string>{"opened", c.ended, "end"}));
        EXPECT_EQ(w.ends, 1);
    }
}

// A window that runs a loop of its own without a modal dialog (a send's progress), which its
// close ends: a program that says so ends inside that loop; otherwise its end waits for the loop
// to return (here after 100 ms).
TEST(QtSignalEnd, AProgramWhoseCloseEndsItsOwnLoopEndsInsideIt)
{
    app();
    struct Case {
        QtNestedEnd nested;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {QtNestedEnd::CLOSE_ENDS_IT, {"opened", "end", "returned"}},
        {QtNestedEnd::WAIT, {"opened", "returned", "end"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nested == QtNestedEnd::WAIT ? "wait" : "close ends it");
        QtSignalEnd ending;
        EndingWindow w;
        ending.attach(&w.window, w.end(), c.nested);
        w.window.show();
        QTimer::singleShot(0, &w.window, [&] {
            QEventLoop loop;
            QObject::connect(qApp, &QGuiApplication::lastWindowClosed, &loop, &QEventLoop::quit);
            // Left alone, the loop returns after 100 ms; a hang's bound in the other case.
            QTimer::singleShot(c.nested == QtNestedEnd::WAIT ? 100 : 60000, &loop,
                               &QEventLoop::quit);
            QTimer::singleShot(0, [] { raise(SIGINT); });
            w.events.push_back("opened");
            loop.exec();
            w.events.push_back("returned");
        });
        EXPECT_EQ(QApplication::exec(), 0);
        EXPECT_EQ(w.events, c.events);
        EXPECT_EQ(w.ends, 1);
    }
}

TEST(QtSignalEnd, AProgramThatCannotEndYetIsAskedAgain)
{
    app();
    QtSignalEnd ending;
    QWidget window;
    int asked = 0;
    ending.attach(&window, [&] {
        if (++asked < 3)
            return false;  // its documents are in use
        window.close();
        return true;
    });
    window.show();
    QTimer::singleShot(0, [] { raise(SIGHUP); });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_EQ(asked, 3);
    EXPECT_FALSE(window.isVisible());
}

}  // namespace

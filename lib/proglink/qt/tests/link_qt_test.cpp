/*
 * Runs two links in one process, one tied to a window and served by the Qt event loop, the other
 * acting as a foreign program. It checks in turn that titles follow the window, a post arrives, a
 * send is answered and a close request hides the window.
 */
#include "proglink/qt/link_qt.h"

#include "../../tests/link_testkit.h"
#include "eventually_qt.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

using LinkQt = LinkDirFixture;

namespace {

QApplication& app()
{
    // QApplication keeps references to argc and argv, so they must live as long as it does.
    static int argc = 1;
    static char name[] = "link_qt_test";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");  // no display needed
    static QApplication* instance = new QApplication(argc, argv);
    return *instance;
}

}  // namespace

TEST_F(LinkQt, EventLoopDeliversAndTheWindowFollowsItsEndpoint)
{
    app();
    LinkPtr window_link = open_link(), other = open_link();
    QWidget window;
    window.setWindowTitle("QV LOM436-D simulator");
    window.show();
    std::vector<LinkMessage> got;
    // Null at first because the tie needs the handle that link_create returns; the handler
    // therefore tests it.
    LinkQtWindow* tie = nullptr;
    uint32_t h = link_create(*window_link, "LOM436-D", "", [&](const LinkMessage& m) -> int32_t {
        if (tie && tie->control(m))
            return 0;
        // Controls are consumed above, so got holds posts and sends only.
        got.push_back(m);
        return m.kind == LINK_SEND ? int32_t(m.wparam) * 3 : 0;
    });
    // Declared after the link, so it is destroyed before it.
    LinkQtPump pump(*window_link);
    tie = new LinkQtWindow(*window_link, h, &window);

    EXPECT_EQ(link_find_title(*other, LinkMatch::EQUALS, "QV LOM436-D simulator"), h);
    window.setWindowTitle("QV LOM436-D simulator - demo.EEP");
    EXPECT_EQ(link_find_title(*other, LinkMatch::EQUALS, "QV LOM436-D simulator - demo.EEP"), h);

    ASSERT_TRUE(link_post(*other, h, 1027, 0x411B, 0x3F));
    ASSERT_TRUE(eventually_qt([&] { return got.size() == 1; }));
    EXPECT_EQ(got[0].wparam, 0x411Bu);

    // A send from another thread is answered by the event loop of this one.
    std::atomic<int32_t> answer{0};
    // link_send waits for its answer, which this thread's event loop must produce, so it runs on
    // another thread. The handler triples wparam: 14 gives 42.
    std::thread asker([&] { answer = link_send(*other, h, 1044, 14, 0, 60000); });
    EXPECT_TRUE(eventually_qt([&] { return answer.load() != 0; }));
    asker.join();
    EXPECT_EQ(answer.load(), 42);

    ASSERT_TRUE(link_request_close(*other, h));
    EXPECT_TRUE(eventually_qt([&] { return !window.isVisible(); }));
}

// What a person sees: the window with traffic in all three panes, in ASCII and in HEX, and
// with a selection and typed text.
// The pictures are kept as artefacts (build/artefacts/screenshots). Under a real X server
// (the xvfb-run test "termwin_screenshots_xvfb") they are also compared with the goldens in
// tests/golden; offscreen they are only checked for content.
#include "eventually_qt.h"
#include "screen_golden.h"
#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QRadioButton>
#include <QComboBox>
#include <QTabWidget>

#include <chrono>
#include <cstdlib>

#include <gtest/gtest.h>

#include "glyph_pane.h"
#include "proglink/link_core.h"
#include "support/pty_small_module.h"
#include "support/qt_app.h"
#include "support/term_fixture.h"
#include "term_font.h"
#include "term_window.h"

namespace {

void keep_and_compare(QWidget& w, const QString& name)
{
    EXPECT_TRUE(screen_keep_and_compare(w.grab().toImage(), name, 0.01));
}

TEST(TermFont, QvFontIsOursWithItsWidths)
{
    test_app();
    ASSERT_EQ(term_font_family(), "QV_FONT");
    QFontMetrics m(QFont("QV_FONT", 24));
    int wide = m.horizontalAdvance(QChar(0xE041));
    EXPECT_EQ(m.horizontalAdvance(QChar(0xE141)), wide);
    EXPECT_EQ(m.horizontalAdvance(QChar(0xE241)), wide);
    EXPECT_NEAR(m.horizontalAdvance(QChar(0xE341)) * 2, wide, 2);
    EXPECT_TRUE(m.inFontUcs4(0xE0FF) && m.inFontUcs4(0x00FF));
}

TEST(Screenshot, AsciiAndHexWithTrafficInAllPanes)
{
    test_app();
    PtyPair pty;
    PtyTempDir dir;
    SmallModule module(pty);
    Tf_main::Options o;
    o.args = {"-c5", "-b115200", "-p64"};
    o.settings_path = dir / "Zoltterminal.INI";
    o.port = port_options_on_pty(pty, dir, true, 5);
    LinkPtr link = link_open(dir / "link");
    o.link = link.get();
    o.error_box = [](const QString&, const QString&) {};
    Tf_main w(std::move(o));
    w.show();
    ASSERT_TRUE(w.connected());
    auto* send = w.findChild<QComboBox*>("cb_send");
    send->setEditText(R"(#TA\x0D#YH 5)");
    w.btn_sendClick();
    ASSERT_TRUE(module.wait_until([&] { return module.data().size() == 9; }));
    module.queue_output(text_bytes("Zolt 450 V1.2\r\n"));
    ASSERT_TRUE(pump_events_until([&] {
        return w.paneRx()->text().size() == 30 && w.paneTx()->text().size() == 18 &&
               w.paneBoth()->text().size() == 48;
    }));
    eventually_qt_settle();  // the panes paint
    keep_and_compare(w, "zoltterminal-ascii");

    w.findChild<QRadioButton*>("rbtn_HEX")->click();
    ASSERT_TRUE(pump_events_until(
        [&] { return w.paneRx()->text()[0] == 0xE05A && w.paneBoth()->text().size() == 48; }));
    eventually_qt_settle();
    keep_and_compare(w, "zoltterminal-hex");

    // A selection in the receive pane (shown without the focus) and a note typed into the
    // transmit pane behind the sent bytes.
    w.paneRx()->select(4, 12);
    w.paneTx()->setFocus();
    w.paneTx()->insertTyped("note");
    w.paneRx()->setFocus();
    eventually_qt_settle();
    keep_and_compare(w, "zoltterminal-selection");

    // The Zolt page after picks: each list shows the picked command only.
    auto* pager = w.findChild<QTabWidget*>("Pager");
    ASSERT_NE(pager, nullptr);
    pager->setCurrentWidget(w.findChild<QWidget*>("p_Zolt"));
    w.findChild<QComboBox*>("cb_Zoltterm")->setCurrentIndex(1);
    w.cb_ZolttermSelect();
    w.findChild<QComboBox*>("cb_Zoltgen")->setCurrentIndex(1);
    w.cb_ZoltgenSelect();
    ASSERT_TRUE(module.wait_until([&] { return module.data().size() == 9 + 3 + 7; }));
    eventually_qt_settle();
    keep_and_compare(*pager, "zoltterminal-picked");
    w.btn_connectClick_close();
}

}  // namespace

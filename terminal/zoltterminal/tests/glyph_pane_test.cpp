// The panes as a user handles them: selecting with the mouse and the keyboard, copying the
// text and the bytes, typing into the transmit pane and not into the others.
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include "glyph_pane.h"
#include "support/qt_app.h"
#include "term_font.h"

namespace {

// A pane of 200 x 120 pixels in the terminal font holding bytes in HEX.
struct Pane {
    bool app = (test_app(), true);  // before the pane
    GlyphPane pane;
    explicit Pane(bool editable)
    {
        pane.setPaneFont(QFont(term_font_family(), 14));
        pane.resize(200, 120);
        pane.setEditable(editable, Qt::darkGreen);
        pane.show();
    }
    void log(std::initializer_list<uint8_t> bytes, QColor colour = Qt::red)
    {
        std::u16string text;
        for (uint8_t b : bytes) {
            text.push_back(char16_t(0xE000 + b));
            text.push_back(u' ');
        }
        pane.append(text, colour);
    }
    // Just inside the left edge of the character at index i (all on the first row here): a
    // click there puts the caret before it.
    QPoint at(size_t i)
    {
        const int width = QFontMetrics(pane.font()).horizontalAdvance(QChar(0xE041));
        const int blank = QFontMetrics(pane.font()).horizontalAdvance(QChar(u' '));
        return QPoint(int(i / 2) * (width + blank) + (i % 2 ? width : 0) + 1, 5);
    }
};

QByteArray clipboard_bytes()
{
    return QApplication::clipboard()->mimeData()->data("application/octet-stream");
}

}  // namespace

TEST(GlyphPane, MouseSelectionCopiesTextAndBytes)
{
    Pane p(false);
    p.log({0x41, 0x0D, 0xFF});
    QWidget* view = p.pane.viewport();
    // A drag from the first glyph into the third, then Ctrl+C.
    QTest::mousePress(view, Qt::LeftButton, {}, p.at(0) - QPoint(3, 0));
    QTest::mouseMove(view, p.at(4));
    QTest::mouseRelease(view, Qt::LeftButton, {}, p.at(4));
    EXPECT_EQ(p.pane.selectionStart(), 0u);
    EXPECT_EQ(p.pane.selectionEnd(), 4u);
    QTest::keyClick(&p.pane, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "41 0D ");
    EXPECT_EQ(clipboard_bytes(), QByteArray("\x41\x0D", 2));
    // Shift+click extends; a double click takes one glyph without its blank.
    QTest::mouseClick(view, Qt::LeftButton, Qt::ShiftModifier, p.at(6));
    EXPECT_EQ(p.pane.selectionEnd(), 6u);
    QTest::mouseDClick(view, Qt::LeftButton, {}, p.at(2) + QPoint(2, 0));
    EXPECT_EQ(p.pane.selectionStart(), 2u);
    EXPECT_EQ(p.pane.selectionEnd(), 3u);
    QTest::keyClick(&p.pane, Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "0D");
    // The keyboard: Ctrl+A, and Shift with the arrows from the end, one press a glyph.
    QTest::keyClick(&p.pane, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(p.pane.selectionEnd() - p.pane.selectionStart(), 6u);
    QTest::keyClick(&p.pane, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(&p.pane, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(&p.pane, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard_bytes(), QByteArray("\xFF", 1));
    // A read-only pane takes no typing; new bytes move the caret to the end.
    QTest::keyClicks(&p.pane, "xy");
    EXPECT_EQ(p.pane.text().size(), 6u);
    p.log({0x42});
    EXPECT_EQ(p.pane.caret(), 8u);
    EXPECT_EQ(p.pane.selectionStart(), p.pane.selectionEnd());
}

// Home, then Shift+Right once a glyph: each press copies one glyph more, and Shift+Left
// gives them back one by one.
TEST(GlyphPane, ShiftArrowsTakeOneGlyphAPress)
{
    Pane p(false);
    p.pane.setFocus();
    p.log({'H', 'E', 'L'});
    QTest::keyClick(&p.pane, Qt::Key_Home, Qt::ControlModifier);
    QStringList copied;
    auto press = [&](Qt::Key key) {
        QTest::keyClick(&p.pane, key, Qt::ShiftModifier);
        QTest::keyClick(&p.pane, Qt::Key_C, Qt::ControlModifier);
        copied << QApplication::clipboard()->text();
    };
    for (int i = 0; i < 3; ++i)
        press(Qt::Key_Right);
    press(Qt::Key_Left);
    EXPECT_EQ(copied, (QStringList{"48", "48 45", "48 45 4C", "48 45"}));
    EXPECT_EQ(clipboard_bytes(), QByteArray("HE"));
}

TEST(GlyphPane, TransmitPaneTakesTypingAmongTheGlyphs)
{
    Pane p(true);
    p.log({0x01, 0x02}, Qt::green);
    // Typed between the two glyphs, then one character taken back.
    QTest::mouseClick(p.pane.viewport(), Qt::LeftButton, {}, p.at(2));
    EXPECT_EQ(p.pane.caret(), 2u);
    QTest::keyClicks(&p.pane, "abc");
    QTest::keyClick(&p.pane, Qt::Key_Backspace);
    EXPECT_EQ(p.pane.text(), (std::u16string{0xE001, u' ', u'a', u'b', 0xE002, u' '}));
    EXPECT_EQ(p.pane.colourAt(2), QColor(Qt::darkGreen));
    EXPECT_EQ(p.pane.colourAt(4), QColor(Qt::green));
    // Pasted text goes in as typed; characters beyond Latin-1 are left out.
    QApplication::clipboard()->setText(QString::fromUtf8("\xC3\xA9\xE2\x82\xAC!"));
    QTest::keyClick(&p.pane, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(p.pane.text().substr(2, 4), (std::u16string{u'a', u'b', 0xE9, u'!'}));
    // The whole pane copied: typed characters keep their codes among the logged bytes.
    p.pane.selectAll();
    p.pane.copy();
    EXPECT_EQ(QApplication::clipboard()->text(), QString::fromUtf8("01 ab\xC3\xA9!02 "));
    EXPECT_EQ(clipboard_bytes(), QByteArray("\x01"
                                            "ab\xE9!\x02",
                                            6));
    // Cut and Delete remove the selection; a log append then lands at the end, as a pass of the
    // display thread does.
    p.pane.select(2, 6);
    QTest::keyClick(&p.pane, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(p.pane.text(), (std::u16string{0xE001, u' ', 0xE002, u' '}));
    EXPECT_EQ(QApplication::clipboard()->text(), QString::fromUtf8("ab\xC3\xA9!"));
    p.pane.select(0, 2);
    QTest::keyClick(&p.pane, Qt::Key_Delete);
    p.log({0x03}, Qt::green);
    EXPECT_EQ(p.pane.text(), (std::u16string{0xE002, u' ', 0xE003, u' '}));
    p.pane.selectAll();
    EXPECT_EQ(p.pane.selectionCopy().bytes, (std::vector<uint8_t>{0x02, 0x03}));
}

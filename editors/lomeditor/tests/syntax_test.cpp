// Colouring, command help, F1, insert/overwrite and the right click, offscreen with the
// suite's commands.ini.
#include "lom_fixture.h"

#include "common/qt/status_parts.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace {

// A line's colours as letters (C comment, K keyword, M macro word, S string, F file name,
// N number, X command, '.' none), read back from the document's layout in the default
// colours of the Syntax settings.
std::string colours(LomDocument* d, int line)
{
    QTextBlock b = d->edit()->document()->findBlockByNumber(line);
    std::string out(size_t(b.length() - 1), '.');
    const std::pair<QColor, char> letters[] = {
        {QColor(170, 170, 170), 'C'}, {QColor(0, 140, 140), 'K'}, {QColor(0, 140, 0), 'M'},
        {QColor(255, 0, 0), 'S'},     {QColor(140, 0, 140), 'F'}, {QColor(255, 0, 255), 'N'},
        {QColor(0, 0, 255), 'X'}};
    for (const QTextLayout::FormatRange& r : b.layout()->formats())
        for (auto [colour, letter] : letters)
            if (r.format.foreground().color() == colour)
                for (int i = r.start; i < r.start + r.length; ++i)
                    out[size_t(i)] = letter;
    return out;
}

QTextCursor cursor_at(LomDocument* d, int line, int column)
{
    QTextCursor c(d->edit()->document()->findBlockByNumber(line));
    c.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, column);
    return c;
}

void caret_to(LomDocument* d, int line, int column = 0)
{
    d->edit()->setTextCursor(cursor_at(d, line, column));
}

// A Zolt document of the given number of lines, all but the first "#GD 1,2,3,4".
LomDocument* open_drawing(LomFixture& fx, int lines)
{
    std::string text = "ZOLT436-D <Demo>\r\n";
    for (int i = 1; i < lines; ++i)
        text += "#GD 1,2,3,4\r\n";
    fx.frame->ide_doc_open(fx.dir.write("s/long.lmc", text));
    return fx.frame->active_document();
}

}  // namespace

TEST(LomSyntax, ColoursFollowTheFamilyOfTheCompileTarget)
{
    LomFixture fx;
    ASSERT_TRUE(fx.start());
    LomFrame& f = *fx.frame;
    f.ide_doc_open(fx.dir.write("s/part.lmi", "#G 1,2,3,4\r\n"));
    LomDocument* part = f.active_document();
    f.ide_doc_open(fx.dir.write("s/a.lmc", "ZOLT436-D <Demo>\r\n#GD 1,2,3,4 ; line\r\n"
                                           "#G 1,2,3,4\r\nMAKRO 1\r\nPICTURE 1,0,0 <a.bmp>\r\n"
                                           "N = \"txt\" ; c\r\n"));
    LomDocument* a = f.active_document();
    ASSERT_EQ(f.command_help().family, 3);  // ZOLT
    EXPECT_EQ(colours(a, 0), "KKKKKKKKK.FFFFFF");
    EXPECT_EQ(colours(a, 1), "XXX.N.N.N.N.CCCCCC");
    EXPECT_EQ(colours(a, 2), "...N.N.N.N");  // "#G" alone is no Zolt command
    EXPECT_EQ(colours(a, 3), "MMMMM.N");
    EXPECT_EQ(colours(a, 4), "KKKKKKK.N.N.N.FFFFFFF");
    EXPECT_EQ(colours(a, 5), "....SSSSS.CCC");
    EXPECT_EQ(colours(part, 0), "...N.N.N.N");
    // Colours never enter the undo history: one undo takes back one typed character.
    EXPECT_FALSE(a->edit()->document()->isUndoAvailable());
    caret_to(a, 3, 7);
    a->edit()->insertPlainText("0");
    EXPECT_EQ(colours(a, 3), "MMMMM.NN");
    a->edit()->undo();
    EXPECT_FALSE(a->modified());
    EXPECT_FALSE(a->edit()->document()->isUndoAvailable());

    // Another family: every document is coloured again with its commands.
    QTextCursor first(a->edit()->document()->findBlockByNumber(0));
    first.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    first.insertText("LOM436-D <Demo>");
    EXPECT_EQ(f.command_help().family, 7);  // LOM
    EXPECT_EQ(colours(a, 2), "XX.N.N.N.N");
    EXPECT_EQ(colours(part, 0), "XX.N.N.N.N");
}

TEST(LomSyntax, EachDocumentKeepsTheColoursOfItsOwnFamily)
{
    LomFixture fx;
    ASSERT_TRUE(fx.start());
    LomFrame& f = *fx.frame;
    f.ide_doc_open(fx.dir.write("s/z.lmc", "ZOLT436-D <Demo>\r\n#GD 1,2,3,4\r\n#G 1,2,3,4\r\n"));
    LomDocument* z = f.active_document();
    f.ide_doc_open(fx.dir.write("s/w.lmc", "WEXO32 <Demo>\r\n#AA 1\r\n"));
    LomDocument* w = f.active_document();
    // Activating each in turn makes it the compile target; the other keeps its colours.
    for (LomDocument* active : {w, z, w}) {
        f.mdi()->setActiveSubWindow(active);
        f.ide_update_ui();
        EXPECT_EQ(f.command_help().family, active == w ? 5 : 3);  // WEXO, ZOLT
        EXPECT_EQ(colours(z, 0), "KKKKKKKKK.FFFFFF");
        EXPECT_EQ(colours(z, 1), "XXX.N.N.N.N");
        EXPECT_EQ(colours(z, 2), "...N.N.N.N");  // "#G" alone is no Zolt command
        EXPECT_EQ(colours(w, 1), "XXX.N");
    }
    // A line typed into a document takes its own family's colours too.
    QTextCursor end(z->edit()->document());
    end.movePosition(QTextCursor::End);
    z->edit()->setTextCursor(end);
    z->edit()->insertPlainText("#G 5");
    EXPECT_EQ(colours(z, 3), "...N");
}

TEST(LomSyntax, LinesAreColouredWhenTheyComeIntoView)
{
    LomFixture fx;
    ASSERT_TRUE(fx.start());
    LomDocument* d = open_drawing(fx, 3000);
    QPlainTextEdit* edit = d->edit();
    // The lines in view are coloured at once, the others only when they show.
    EXPECT_EQ(colours(d, 1), "XXX.N.N.N.N");
    EXPECT_EQ(colours(d, 2999), "...........");
    edit->verticalScrollBar()->setValue(edit->verticalScrollBar()->maximum());
    EXPECT_TRUE(lom_pump_until([&] { return colours(d, 2999) == "XXX.N.N.N.N"; }))
        << colours(d, 2999);
    EXPECT_EQ(colours(d, 1500), "...........");
    // A line changed out of view is coloured with the change.
    QTextCursor far(edit->document()->findBlockByNumber(1500));
    far.insertText("; ");
    EXPECT_EQ(colours(d, 1500), "CCCCCCCCCCCCC");
    // Undo takes back the text, never the colours.
    edit->undo();
    EXPECT_EQ(colours(d, 1500), "XXX.N.N.N.N");
    EXPECT_FALSE(d->modified());
}

TEST(LomSyntax, LinesChangedAllAtOnceAreColouredAnew)
{
    LomFixture fx;
    ASSERT_TRUE(fx.start());
    LomFrame& f = *fx.frame;
    LomDocument* d = open_drawing(fx, 300);
    ASSERT_EQ(colours(d, 2), "XXX.N.N.N.N");
    // Every line in one step, the lines in view included: a Replace All and its undo. The lines
    // at the top show again once the view is back there.
    QScrollBar* bar = d->edit()->verticalScrollBar();
    fx.prompts.dialog_scripts.push_back([](QDialog& dialog) {
        dialog.findChild<QComboBox*>("4010")->setEditText("#GD");
        dialog.findChild<QComboBox*>("4020")->setEditText(";GD");
        dialog.findChild<QCheckBox*>("4030")->setChecked(false);
        dialog.findChild<QPushButton*>("4040")->click();
    });
    f.ide_command(1340);
    ASSERT_EQ(fx.prompts.messages.back().text, "replaced 299 of 299 occurences");
    bar->setValue(0);
    EXPECT_TRUE(lom_pump_until([&] { return colours(d, 2) == "CCCCCCCCCCC"; })) << colours(d, 2);
    d->edit()->undo();
    bar->setValue(0);
    EXPECT_TRUE(lom_pump_until([&] { return colours(d, 2) == "XXX.N.N.N.N"; })) << colours(d, 2);
}

TEST(LomSyntax, StatusHelpAndF1ForTheCaretsLine)
{
    LomFixture fx;
    ASSERT_TRUE(fx.start());
    LomFrame& f = *fx.frame;
    f.ide_doc_open(fx.dir.write("s/a.lmc", "ZOLT436-D <Demo>\r\n#GD 1,2,3,4\r\n; note\r\n"
                                           "#QQ 1\r\nCOM3\r\n"));
    LomDocument* a = f.active_document();
    caret_to(a, 1, 2);
    EXPECT_EQ(f.status()->text(0).toStdString(),
              f.command_help().texts[size_t(ide_help_index('G', 'D'))]);
    EXPECT_FALSE(f.status()->text(0).isEmpty());
    // F1: no compiler help is installed, which the editor says.
    f.ide_command(1615);
    ASSERT_EQ(fx.prompts.messages.size(), 1u);
    EXPECT_TRUE(fx.prompts.messages[0].text.startsWith("No help installed:"));
    EXPECT_TRUE(fx.prompts.help_shown.empty());
    fx.dir.write("bin/Zoltcompiler.chm", "help");
    f.ide_command(1615);
    ASSERT_EQ(fx.prompts.help_shown.size(), 1u);
    EXPECT_EQ(fx.prompts.help_shown[0].first.toStdString(), fx.bin() + "Zoltcompiler.chm");
    EXPECT_EQ(fx.prompts.help_shown[0].second, "#GD");
    // A viewer that cannot be told the keyword: the status bar tells it.
    EXPECT_EQ(f.status()->text(0), "Help: look up \"#GD\" in the index");
    fx.prompts.help_takes_keyword = true;
    caret_to(a, 1, 2);
    f.ide_command(1615);
    EXPECT_EQ(fx.prompts.help_shown.back().second, "#GD");
    EXPECT_EQ(f.status()->text(0).toStdString(),
              f.command_help().texts[size_t(ide_help_index('G', 'D'))]);

    caret_to(a, 2);
    EXPECT_EQ(f.status()->text(0), "this is a comment line");
    caret_to(a, 3);
    EXPECT_EQ(f.status()->text(0), "#QQ is not a valid command");
    caret_to(a, 4);
    f.ide_command(1615);
    EXPECT_EQ(fx.prompts.help_shown.back().second, "COM");
    // Menu help replaces the command help until the caret moves again.
    QStatusTipEvent tip("Saves the active document");
    QApplication::sendEvent(&f, &tip);
    caret_to(a, 2);
    EXPECT_EQ(f.status()->text(0), "this is a comment line");
}

TEST(LomSyntax, InsertKeyAndRightClick)
{
    LomFixture fx;
    ASSERT_TRUE(fx.start());
    LomFrame& f = *fx.frame;
    f.ide_doc_open(fx.dir.write("s/b.lmc", "b\r\n"));
    LomDocument* b = f.active_document();
    f.ide_doc_open(fx.dir.write("s/a.lmc", "#ZL 1,2,\"word\"\r\nWINFONT 1 \"Sans\"\r\nabc\r\n"));
    LomDocument* a = f.active_document();
    a->edit()->setFocus();
    QTest::keyClick(a->edit(), Qt::Key_Insert);
    EXPECT_EQ(f.status()->text(1), "Overwrite");
    EXPECT_TRUE(a->edit()->overwriteMode());
    EXPECT_TRUE(b->edit()->overwriteMode());
    f.mdi()->setActiveSubWindow(b);
    QTest::keyClick(b->edit(), Qt::Key_Insert);
    EXPECT_EQ(f.status()->text(1), "Insert");
    EXPECT_FALSE(a->edit()->overwriteMode());

    f.mdi()->setActiveSubWindow(a);
    QWidget* view = a->edit()->viewport();
    auto point_at = [&](int line, int column) {
        return a->edit()->cursorRect(cursor_at(a, line, column)).center();
    };
    // With a selection, a right click on an ordinary line keeps it.
    QPoint on_abc = point_at(2, 1);
    QTextCursor sel(a->edit()->document());
    sel.setPosition(4);
    sel.setPosition(9, QTextCursor::KeepAnchor);
    a->edit()->setTextCursor(sel);
    QTest::mousePress(view, Qt::RightButton, {}, on_abc);
    QTest::mouseRelease(view, Qt::RightButton, {}, on_abc);
    EXPECT_EQ(a->edit()->textCursor().selectedText(), "1,2,\"");
    QContextMenuEvent menu(QContextMenuEvent::Mouse, on_abc, view->mapToGlobal(on_abc));
    QApplication::sendEvent(view, &menu);
    EXPECT_FALSE(f.popup()->actions().back()->isEnabled());
    f.popup()->hide();
    // On a font line the caret goes to the click, and the font item is offered.
    QPoint on_font = point_at(1, 3);
    a->edit()->setTextCursor(sel);
    QTest::mousePress(view, Qt::RightButton, {}, on_font);
    EXPECT_FALSE(a->edit()->textCursor().hasSelection());
    EXPECT_EQ(a->edit()->textCursor().blockNumber(), 1);
    QContextMenuEvent menu2(QContextMenuEvent::Mouse, on_font, view->mapToGlobal(on_font));
    QApplication::sendEvent(view, &menu2);
    EXPECT_EQ(f.popup()->actions().back()->objectName(), "1700");
    EXPECT_TRUE(f.popup()->actions().back()->isEnabled());
    f.popup()->hide();
}

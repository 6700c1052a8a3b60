// Compiling from the editor with the real Zoltcompiler of build/bin: the lines arrive over
// the link in the messages window, errors are stepped through and open their source lines,
// the download port is claimed while the compile runs.
#include "lom_fixture.h"

#include "applink/pipe_post.h"
#include "common/qt/status_parts.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStatusTipEvent>
#include <QMenu>
#include <QToolBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>

#include <atomic>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

namespace {

// The ini is written before start(), so the frame that comes up already has its ExePath. A test
// can pass another folder to leave the editor without a compiler.
struct CompileFixture : LomFixture {
    explicit CompileFixture(std::string exe_dir = DMS_BIN_DIR)
    {
        dir.write("bin/LomEditor.ini", "[LomEditor]\r\nExePath=" + exe_dir + "/\r\n");
        // A constructor cannot use a fatal ASSERT, so a failed start is only recorded here and the
        // test body still runs.
        EXPECT_TRUE(start());
    }
    // Compiles the active document and waits for the end of the run.
    void compile()
    {
        // The command returns while the compiler is still at work. Its lines and its end arrive
        // through the event loop, so the wait has to pump instead of sleeping. If the command
        // starts nothing, the wait is over at once.
        frame->ide_command(1410);
        EXPECT_TRUE(lom_pump_until([&] { return !frame->compile_running(); }));
    }
    std::string shown() const
    {
        // There is no window object before the first compile or after the window has closed; that
        // reads as empty text instead of a null access.
        return frame->messages() ? frame->messages()->text()->toPlainText().toStdString()
                                 : std::string();
    }
};

const char* ERRORS =
    "; three errors\r\nZOLT418-C <T>\r\nBAD 1\r\nMAKRO 1\r\nBAD 2\r\n#DL\r\nBAD 3\r\n";

// Asks the editor for a port from a thread of its own, as a terminal would.
class ClaimAsker {
public:
    // The directory is captured by value, because callers pass a temporary string that is gone
    // while the thread still runs. The link is opened inside the thread, so it is used by that
    // thread alone.
    ClaimAsker(const std::string& link_dir, uint32_t editor, uint32_t port)
        : thread_([this, link_dir, editor, port] {
              LinkPtr link = link_open(link_dir);
              link_create(*link, "Tf_main", "Zolt Terminal - COM3", nullptr);
              while (!stop_) {
                  bool ok = false;
                  // The result alone cannot tell a refusal from a missing reply; ok does. Only
                  // answered requests are counted, and an unanswered one sets last_ to -1.
                  int32_t a = link_send(*link, editor, PORT_MSG_CLAIM, port, 0, 1000, &ok);
                  if (ok)
                      (a == 1 ? ones_ : zeros_)++;
                  last_ = ok ? a : -1;
                  std::this_thread::sleep_for(std::chrono::milliseconds(5));
              }
          })
    {
    }
    // The flag is set before the join, or the loop would never end. The destructor waits for the
    // request and the short sleep in progress. It also runs when an ASSERT leaves the test early,
    // where destroying a thread that was not joined would terminate the program.
    ~ClaimAsker()
    {
        stop_ = true;
        thread_.join();
    }
    int ones() const { return ones_; }
    // The newest result: 1 for a claimed port, 0 for a free one, -1 for no reply, -2 before the
    // first request has finished. Waiting for 0 therefore needs a real answer from the editor.
    int last() const { return last_; }

private:
    std::atomic<bool> stop_{false};
    std::atomic<int> ones_{0}, zeros_{0}, last_{-2};
    // Declared last on purpose: members are initialised in this order, and the thread uses the
    // atomics above as soon as it starts.
    std::thread thread_;
};

}  // namespace

TEST(LomCompile, ErrorsAreSteppedThroughAndOpenTheirLines)
{
    CompileFixture fx;
    std::string src = fx.dir.write("src/err.lmc", ERRORS);
    // This document is opened last and so is the active one, but without a family it cannot be
    // compiled. The target has to fall to err.lmc behind it.
    std::string other = fx.dir.write("src/other.lmc", "; no family\r\n");
    fx.frame->ide_doc_open(src);
    fx.frame->ide_doc_open(other);
    // The target is the first document in window order with a family and a path.
    ASSERT_EQ(fx.frame->ide_compile_target(), fx.frame->ide_doc_find(src));
    EXPECT_EQ(fx.frame->action(1410)->toolTip(), "compile 'err.lmc'");
    fx.compile();
    LomMessages* m = fx.frame->messages();
    ASSERT_NE(m, nullptr);
    EXPECT_NE(fx.shown().find("--->LINE 3: Unknown Command !"), std::string::npos) << fx.shown();
    // The end of the run has already selected the first error, without any key. At the first of
    // three there is nothing above, so only the way down is enabled.
    EXPECT_EQ(m->label()->text(), "Error 1/3");
    EXPECT_FALSE(m->up()->isEnabled());
    EXPECT_TRUE(m->down()->isEnabled());
    // Qt puts U+2029 between the blocks of a selection, not a newline. The selection covers both
    // lines of the error: the one with the file and the one with the line number.
    EXPECT_EQ(m->text()->textCursor().selectedText(),
              QString("--->ERROR in file <%1>").arg(QString::fromStdString(src)) + QChar(0x2029) +
                  "--->LINE 3: Unknown Command !");
    // The source is active with the error's line selected.
    LomDocument* d = fx.frame->active_document();
    ASSERT_EQ(d->path(), src);
    EXPECT_EQ(d->edit()->textCursor().blockNumber(), 2);
    EXPECT_EQ(d->edit()->textCursor().selectedText(), "BAD 1");

    // Two steps lead from error 1 to error 3. Each step also moves the selection in the source,
    // although the key goes to the messages window.
    QTest::keyClick(m->text(), Qt::Key_Down);
    QTest::keyClick(m->text(), Qt::Key_Down);
    EXPECT_EQ(m->label()->text(), "Error 3/3");
    EXPECT_FALSE(m->down()->isEnabled());
    EXPECT_TRUE(m->up()->isEnabled());
    EXPECT_EQ(fx.frame->active_document()->edit()->textCursor().selectedText(), "BAD 3");
    // The letter U steps up as the button does, here from 3 to 2.
    QTest::keyClick(m->text(), Qt::Key_U);
    EXPECT_EQ(m->label()->text(), "Error 2/3");
    // The source names no COM port, and 0 stands for no claim.
    EXPECT_EQ(fx.frame->claimed_port(), 0);
    // Typing "a" flips the AutoClose box; Escape closes the window.
    bool was = m->auto_close()->isChecked();
    QTest::keyClick(m->text(), Qt::Key_A);
    EXPECT_NE(m->auto_close()->isChecked(), was);
    QTest::keyClick(m->text(), Qt::Key_Escape);
    // The window goes away through the event loop, so messages() may still return it right after
    // the key.
    EXPECT_TRUE(lom_pump_until([&] { return fx.frame->messages() == nullptr; }));
}

// The same good source is compiled twice, first with AutoClose off and then on. The first run
// shows that the window stays without it, so the closing after the second run can only come from
// the setting.
TEST(LomCompile, AutoCloseAfterASuccessfulCompile)
{
    CompileFixture fx;
    fx.frame->ide_doc_open(fx.dir.write("src/ok.lmc", "ZOLT418-C <T>\r\nMAKRO 1\r\n#DL\r\n"));
    fx.frame->settings().auto_close = 0;
    fx.compile();
    ASSERT_NE(fx.frame->messages(), nullptr);
    EXPECT_TRUE(fx.frame->messages()->isVisible());
    // Without errors there is nothing to count or step through: the label is empty and the step
    // button is hidden.
    EXPECT_EQ(fx.frame->messages()->label()->text(), "");
    EXPECT_FALSE(fx.frame->messages()->up()->isVisible());
    EXPECT_EQ(fx.shown().find("R E A D Y"), std::string::npos);
    fx.frame->settings().auto_close = 1;
    fx.compile();  // the open window is emptied and reused, then closed by the end line
    EXPECT_TRUE(lom_pump_until([&] { return fx.frame->messages() == nullptr; }));
}

TEST(LomCompile, ThePortIsClaimedWhileTheCompileRunsAlsoWhenKilled)
{
    CompileFixture fx;
    // A good source with a port: started by the editor, the compiler waits a second before
    // it programs the module.
    fx.frame->ide_doc_open(
        fx.dir.write("src/port.lmc", "ZOLT418-C <T>\r\nCOM3\r\nMAKRO 1\r\n#DL\r\n"));
    {
        // The asker opens the same link directory as the fixture and asks for port 3, the COM3 of
        // the source. Its block ends before the next one starts, so the second asker begins with
        // fresh counts.
        ClaimAsker asker(fx.dir / "link", fx.frame->link_handle(), 3);
        fx.frame->ide_command(1410);
        // Checked without pumping: the claim already stands when the command returns.
        EXPECT_EQ(fx.frame->claimed_port(), 3);
        // At least one granted answer must arrive before the run ends, which shows that other
        // programs see the claim during the compile. The compiler's waiting second leaves time for
        // it.
        ASSERT_TRUE(lom_pump_until([&] { return asker.ones() > 0; }));
        ASSERT_TRUE(lom_pump_until([&] { return !fx.frame->compile_running(); }));
        // ones() never goes down, so the release can only be read from the newest answer.
        ASSERT_TRUE(lom_pump_until([&] { return asker.last() == 0; }));
    }
    EXPECT_EQ(fx.shown().find("compiler ended without result"), std::string::npos) << fx.shown();

    // Killed in its waiting second: the claim goes, and the window says so.
    {
        ClaimAsker asker(fx.dir / "link", fx.frame->link_handle(), 3);
        fx.frame->ide_command(1410);
        // A granted answer proves that the compile is under way, so the kill below hits a running
        // process.
        ASSERT_TRUE(lom_pump_until([&] { return asker.ones() > 0; }));
        // The compiler's QProcess is a descendant of the frame, which lets the test reach it
        // without an accessor.
        QList<QProcess*> running = fx.frame->findChildren<QProcess*>();
        ASSERT_FALSE(running.isEmpty());
        for (QProcess* p : running)
            p->kill();
        ASSERT_TRUE(lom_pump_until([&] { return !fx.frame->compile_running(); }));
        ASSERT_TRUE(lom_pump_until([&] { return asker.last() == 0; }));
    }
    EXPECT_EQ(fx.frame->claimed_port(), 0);
    // The failure is told in two places, as a line in the messages window and in part 0 of the
    // status bar.
    EXPECT_NE(fx.shown().find("compiler ended without result"), std::string::npos) << fx.shown();
    EXPECT_EQ(fx.frame->status()->text(0), "compiler ended without result");
}

// The source names COM4, so a claim made before the compiler was looked for would show as port 4.
// The report comes within the command itself, hence no pumping.
TEST(LomCompile, AMissingCompilerIsReportedAndClaimsNothing)
{
    CompileFixture fx(std::string(DMS_BIN_DIR) + "/nowhere");
    fx.frame->ide_doc_open(fx.dir.write("src/p.lmc", "ZOLT418-C\r\nCOM4\r\n"));
    fx.frame->ide_command(1410);
    // Fatal, because the next check reads the first message.
    ASSERT_EQ(fx.prompts.messages.size(), 1u);
    EXPECT_EQ(fx.prompts.messages[0].text,
              QString("Compiler not found\n\"%1/nowhere/Zoltcompiler\"").arg(DMS_BIN_DIR));
    EXPECT_EQ(fx.frame->claimed_port(), 0);
    EXPECT_FALSE(fx.frame->compile_running());
    EXPECT_EQ(fx.frame->messages(), nullptr);
}

TEST(LomCompile, ChangedDocumentsAreOfferedForSavingFirst)
{
    CompileFixture fx;
    // The file on disk lacks its last line, and the edit below supplies it. The disk content at
    // the end thus shows whether the save took place.
    std::string src = fx.dir.write("src/ok.lmc", "ZOLT418-C <T>\r\nMAKRO 1\r\n");
    fx.frame->ide_doc_open(src);
    fx.frame->active_document()->edit()->moveCursor(QTextCursor::End);
    fx.frame->active_document()->edit()->insertPlainText("#DL\r\n");
    // The scripted answer for the next question. Cancel stops the whole command, so no compile
    // starts; Yes further down saves and goes on.
    fx.prompts.answers = {IdeAnswer::CANCEL};
    fx.frame->ide_command(1410);
    EXPECT_EQ(fx.prompts.questions.size(), 1u);
    EXPECT_FALSE(fx.frame->compile_running());
    fx.prompts.answers = {IdeAnswer::YES};
    fx.compile();
    // The typed line break was one block end in the editor and is CR LF in the file.
    EXPECT_EQ(fx.dir.read(src), "ZOLT418-C <T>\r\nMAKRO 1\r\n#DL\r\n");
}

TEST(LomLink, InsertLinesInKeyOrderAboveTheCaret)
{
    LomFixture fx;
    ASSERT_TRUE(fx.start());
    // Key 2 is empty and gives no line, so the range 1 to 3 inserts two lines. The byte C4 is not
    // ASCII and must come through unchanged.
    fx.dir.write("bin/tools.ini", "[Line]\r\n1=first\r\n2=\r\n3=third \xC4\r\n");
    fx.frame->ide_doc_open(fx.dir.write("d/a.lmc", "one\r\ntwo\r\n"));
    LomDocument* d = fx.frame->active_document();
    QTextCursor c = d->edit()->textCursor();
    // A line end counts as one position in the document, whatever the file holds: "one" takes 0 to
    // 2, its end 3, and "two" starts at 4. Position 6 is thus inside the second line, and the new
    // lines go above it whole.
    c.setPosition(6);  // in "two"
    d->edit()->setTextCursor(c);
    // A second link on the same directory plays the part of another program.
    LinkPtr other = link_open(fx.dir / "link");
    link_create(*other, "Tool", "tool", nullptr);
    uint32_t editor = fx.frame->link_handle();
    // refused: not a bare name
    ASSERT_TRUE(link_post_batch(*other, editor, pipe_text_messages("../tools", PIPE_TEXT_NAME)));
    // Sent after the refused name, so the base name "tools" found below comes from this batch. It
    // has to precede the insert message, which carries only key numbers and no file name.
    ASSERT_TRUE(link_post_batch(*other, editor, pipe_text_messages("tools", PIPE_TEXT_NAME)));
    ASSERT_TRUE(link_post(*other, editor, PIPE_MSG_INSERT_LINES, 1, 3));
    // Posting only queues the messages; the document changes once the event loop has delivered
    // them.
    ASSERT_TRUE(lom_pump_until([&] { return d->bytes() != "one\r\ntwo\r\n"; }));
    EXPECT_EQ(fx.frame->base_name(), "tools");
    EXPECT_EQ(d->bytes(), "one\r\nfirst\r\nthird \xC4\r\ntwo\r\n");
    d->edit()->undo();  // one undoable change
    EXPECT_EQ(d->bytes(), "one\r\ntwo\r\n");
    // A claim with no compile running answers 0, also for port 0.
    EXPECT_EQ(link_send(*other, editor, PORT_MSG_CLAIM, 0, 0, 10), 0);
}

// The checks build on each other: no document, then an untitled one, then two with files. Each
// step enables a little more, so their order matters.
TEST(LomCommands, TargetToolbarAndEnableStateFollowTheDocuments)
{
    LomFixture fx;
    ASSERT_TRUE(fx.start());
    LomFrame& f = *fx.frame;
    // No document: only what needs none.
    EXPECT_FALSE(f.action(1140)->isEnabled());
    EXPECT_FALSE(f.action(1130)->isEnabled());
    EXPECT_FALSE(f.action(1410)->isEnabled());
    EXPECT_TRUE(f.action(1110)->isEnabled());
    EXPECT_EQ(f.action(1410)->toolTip(), "Compile the actual Makrofile");
    LomDocument* untitled = f.ide_doc_new();
    untitled->edit()->insertPlainText("ZOLT418-C\n");
    EXPECT_EQ(untitled->family, 3);  // the ZOLT section: ZOLTTFT and ZOLT450 stand before it
    EXPECT_EQ(f.ide_compile_target(), nullptr);  // never saved: no target
    EXPECT_FALSE(f.action(1410)->isEnabled());
    EXPECT_TRUE(f.action(1140)->isEnabled());
    // 1140 works for a document that was never saved, 1135 does not; it comes on below, once a
    // document with a file is active.
    EXPECT_FALSE(f.action(1135)->isEnabled());
    // Both first lines name a family and both documents have a path, so either can be the target.
    // Only the active window decides.
    std::string a = fx.dir.write("s/a.lmc", "LOM436-D\r\n"),
                b = fx.dir.write("s/b.lmc", "ZOLT436-D\r\n");
    f.ide_doc_open(a);
    f.ide_doc_open(b);
    EXPECT_EQ(f.ide_compile_target()->path(), b);  // the active one of two
    f.mdi()->setActiveSubWindow(f.ide_doc_find(a));
    EXPECT_EQ(f.ide_compile_target()->path(), a);
    EXPECT_TRUE(f.action(1410)->isEnabled());
    EXPECT_EQ(f.action(1410)->toolTip(), "compile 'a.lmc'");
    EXPECT_TRUE(f.action(1135)->isEnabled());
    // 1220 and 1260 are opposites: the first needs a selection, the second is off while there is
    // one.
    EXPECT_FALSE(f.action(1220)->isEnabled());  // no selection
    EXPECT_TRUE(f.action(1260)->isEnabled());
    f.active_document()->edit()->selectAll();
    EXPECT_TRUE(f.action(1220)->isEnabled());
    EXPECT_FALSE(f.action(1260)->isEnabled());
    // The toolbar carries the same commands, compile last.
    QList<QAction*> tools = f.toolbar()->actions();
    ASSERT_FALSE(tools.isEmpty());
    // An action's object name is its command number as text.
    EXPECT_EQ(tools.front()->objectName(), "1110");
    EXPECT_EQ(tools.back()->objectName(), "1410");
    // Menu help goes to part 0 of the status bar.
    QStatusTipEvent tip("Saves the active document");
    QApplication::sendEvent(&f, &tip);
    EXPECT_EQ(f.status()->text(0), "Saves the active document");
    // Case changes touch ASCII letters only; Delete Line removes the caret's line.
    LomDocument* d = f.active_document();
    d->edit()->selectAll();
    // Only the letters change: "LOM436-D" becomes "lom436-d", with the digits and the dash left as
    // they were.
    f.ide_command(1270);
    EXPECT_EQ(d->bytes(), "lom436-d\r\n");
    // Moving the caret drops the selection, and with a selection 1260 would be disabled. The
    // document has one line, so deleting it with its end leaves nothing.
    d->edit()->moveCursor(QTextCursor::Start);
    f.ide_command(1260);
    EXPECT_EQ(d->bytes(), "");
    f.ide_command(1620);
    EXPECT_EQ(fx.prompts.about_shown, 1);
}

// The editor's Help item is greyed while its help file is missing (looked for at the start,
// as PixelForge's Help), and opens the file once it is there. F1 with a missing compiler help
// says so (LomSyntax).
TEST(LomCommands, EditorHelpIsGreyedWithoutItsFile)
{
    LomFixture fx;
    ASSERT_TRUE(fx.start());
    EXPECT_FALSE(fx.frame->action(1610)->isEnabled());
    // A disabled QAction ignores trigger(), so no help is shown.
    fx.frame->action(1610)->trigger();
    EXPECT_TRUE(fx.prompts.help_shown.empty());
    fx.dir.write("bin/LomEditor.chm", "help");
    ASSERT_TRUE(fx.start());
    EXPECT_TRUE(fx.frame->action(1610)->isEnabled());
    fx.frame->action(1610)->trigger();
    ASSERT_EQ(fx.prompts.help_shown.size(), 1u);
    EXPECT_EQ(fx.prompts.help_shown[0].first.toStdString(), fx.bin() + "LomEditor.chm");
}

TEST(LomCommands, ATerminalThatRunsIsRaisedElseStarted)
{
    LomFixture fx;
    std::string marker = fx.dir / "started";
    std::string tool = fx.dir.write("bin/Zoltterminal", "#!/bin/sh\ntouch '" + marker + "'\n");
    // The execute right has to be set before the start, since the frame gives a menu item only to
    // tools it finds then.
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    ASSERT_TRUE(fx.start());
    ASSERT_NE(fx.frame->action(1195), nullptr);

    LinkPtr other = link_open(fx.dir / "link");
    std::atomic<int> raised{0};
    // A link window with the terminal's class stands for a running terminal. It counts the
    // LINK_CTRL messages it gets and answers 0.
    uint32_t term = link_create(*other, "Tf_main", "Zolt Terminal - COM3: 9600 baud",
                                [&](const LinkMessage& m) {
                                    if (m.kind == LINK_CTRL)
                                        ++raised;
                                    return 0;
                                });
    ASSERT_NE(term, 0u);
    fx.frame->ide_command(1195);
    // It is the other link that is pumped here, since the message waits there and not in the
    // editor.
    EXPECT_TRUE(eventually([&] { return raised != 0; }, EVENTUALLY_DEADLINE,
                           [&] { link_pump(*other, 10); }));
    EXPECT_EQ(raised, 1);
    // With its window gone no terminal is found, and the same command now starts the program.
    link_destroy(*other, term);
    fx.frame->ide_command(1195);
    EXPECT_TRUE(lom_pump_until([&] { return std::filesystem::exists(marker); }));
}

TEST(LomCommands, PopupMenuAndCtrlYOnTheDocument)
{
    LomFixture fx;
    ASSERT_TRUE(fx.start());
    fx.frame->ide_doc_open(fx.dir.write("s/a.lmc", "one\r\ntwo\r\nthree\r\n"));
    LomDocument* d = fx.frame->active_document();
    QStringList labels;
    for (QAction* a : fx.frame->popup()->actions())
        if (!a->isSeparator())
            labels << a->text();
    EXPECT_EQ(labels, (QStringList{"&Undo", "Cu&t", "&Copy", "&Paste", "&Delete", "Lowercase",
                                   "Uppercase", "Select Font for EditBox"}));
    QTextCursor c = d->edit()->textCursor();
    // "two" starts at position 4, after three letters and one line end, so 5 lies inside it.
    c.setPosition(5);  // in "two"
    d->edit()->setTextCursor(c);
    d->edit()->setFocus();
    // Ctrl+Y deletes the caret's line together with its end; it is not redo here. One undo brings
    // the line back.
    QTest::keyClick(d->edit(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(d->bytes(), "one\r\nthree\r\n");
    d->edit()->undo();
    EXPECT_EQ(d->bytes(), "one\r\ntwo\r\nthree\r\n");
}

TEST(LomMessagesWindow, LayoutClicksAndLimits)
{
    LomFixture fx;
    ASSERT_TRUE(fx.start());
    fx.frame->ide_open_messages();
    LomMessages* m = fx.frame->messages();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->windowTitle(), "Compiler Messages");
    EXPECT_EQ(m->minimumSize().height(), 300);
    EXPECT_GE(m->minimumSize().width(), 400);
    // Widening by 100 widens the text by 100 and moves Close by 50.
    m->resize(500, 400);
    QApplication::processEvents();
    // Measured after the events have run, so the layout has settled. The differences below then
    // come from the widening alone.
    int text_w = m->text()->width(), close_x = m->close_button()->x(),
        box_gap = m->auto_close()->x() - close_x;
    m->resize(600, 400);
    QApplication::processEvents();
    EXPECT_EQ(m->text()->width(), text_w + 100);
    EXPECT_EQ(m->close_button()->x(), close_x + 50);
    EXPECT_EQ(m->auto_close()->x() - m->close_button()->x(), box_gap);
    // The setting follows the window while it is open and holds edges, not a size: right minus
    // left gives the width.
    EXPECT_EQ(fx.frame->settings().comp_msg_pos.right - fx.frame->settings().comp_msg_pos.left,
              600);

    // Three errors without files: the click on the second error's second line selects it.
    m->add_line("Open File <x>\r\n");
    for (int i = 1; i <= 3; ++i) {
        m->add_line("\r\n");
        m->add_line("--->ERROR in file <missing" + std::to_string(i) + ".lmc>\r\n");
        m->add_line("--->LINE " + std::to_string(i) + ": bad\r\n");
    }
    // Errors are counted as their lines arrive. Until the closing line comes, the label shows a
    // plain total; that line switches it to stepping and selects the first error.
    EXPECT_EQ(m->label()->text(), "3 Errors !");
    m->add_line("\r\n---> found 3 Errors !\r\n");
    EXPECT_EQ(m->label()->text(), "Error 1/3");
    QApplication::processEvents();
    QTextBlock second = m->text()->document()->findBlockByNumber(5);  // "--->LINE 2: bad"
    // cursorRect() gives viewport coordinates, which is why the click goes to the viewport and not
    // to the text widget.
    QRect r = m->text()->cursorRect(QTextCursor(second));
    QTest::mouseClick(m->text()->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(m->label()->text(), "Error 2/3");
    EXPECT_TRUE(
        m->text()->textCursor().selectedText().startsWith("--->ERROR in file <missing2.lmc>"));
    // Missing files are reported, the window goes on.
    EXPECT_FALSE(fx.prompts.messages.empty());
}

TEST(LomMessagesWindow, AJumpShowsTheLinesStartsAndTheRowFits)
{
    LomFixture fx;
    ASSERT_TRUE(fx.start());
    fx.frame->ide_open_messages();
    LomMessages* m = fx.frame->messages();
    ASSERT_NE(m, nullptr);
    // A name of 300 letters makes each error line wider than the window, so selecting it could
    // scroll the view sideways.
    const std::string name(300, 'n');
    for (int i = 1; i <= 12; ++i) {
        m->add_line("\r\n");
        m->add_line("--->ERROR in file <" + name + std::to_string(i) + ".lmc>\r\n");
        m->add_line("--->LINE " + std::to_string(i) + ": bad\r\n");
    }
    m->add_line("\r\n---> found 12 Errors !\r\n");
    // The index counts from 0, the label from 1: index 1 shows as "Error 2/12".
    m->goto_error(1, true);
    EXPECT_EQ(m->label()->text(), "Error 2/12");
    QApplication::processEvents();
    // Makes sure that the lines really overflow; otherwise a scroll position of 0 would prove
    // nothing.
    EXPECT_GT(m->text()->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(m->text()->horizontalScrollBar()->value(), 0);
    // At its narrowest the row still holds the count, Close and the box side by side.
    m->resize(10, 300);
    QApplication::processEvents();
    // The minimum size wins over the 10 asked for.
    EXPECT_GE(m->width(), 400);
    // right() is the last column inside a widget, so being smaller than the neighbour's x means
    // that the two do not overlap.
    EXPECT_LT(m->label()->geometry().right(), m->close_button()->x());
    EXPECT_LT(m->close_button()->geometry().right(), m->auto_close()->x());
    EXPECT_LE(m->auto_close()->geometry().right(), m->width());
    // The label has at least its preferred width, so the count is not cut off.
    EXPECT_GE(m->label()->width(), m->label()->sizeHint().width());
}

TEST(LomCommands, PasteFollowsTheClipboard)
{
    LomFixture fx;
    ASSERT_TRUE(fx.start());
    fx.frame->ide_doc_new();
    QGuiApplication::clipboard()->clear();
    // The action follows the clipboard through the event loop, hence the waits. Starting from an
    // empty clipboard makes the later enabling a visible change.
    EXPECT_TRUE(lom_pump_until([&] { return !fx.frame->action(1240)->isEnabled(); }));
    QGuiApplication::clipboard()->setText("#TA");
    EXPECT_TRUE(lom_pump_until([&] { return fx.frame->action(1240)->isEnabled(); }));
    fx.frame->ide_command(1240);
    EXPECT_EQ(fx.frame->active_document()->bytes(), "#TA");
}

TEST(LomCommands, TheFamilyFollowsEdits)
{
    LomFixture fx;
    ASSERT_TRUE(fx.start());
    const auto& fam = fx.frame->families();
    // Looks the number up by section name, so the test does not depend on the order of the
    // families. A missing name gives -1, which matches no document.
    auto index = [&](const char* name) {
        for (size_t i = 0; i < fam.size(); ++i)
            if (fam[i].name == name)
                return int(i);
        return -1;
    };
    // The family line is the third one; the comment and the setting before it are passed over.
    fx.frame->ide_doc_open(fx.dir.write("s/a.lmc", "; c\r\nWIDTH = 4\r\nZOLT436-D\r\n#DL\r\n"));
    LomDocument* d = fx.frame->active_document();
    EXPECT_EQ(d->family, index("ZOLT"));
    // A cursor of its own on the document: these edits bypass the widget's caret, and the family
    // has to follow them too.
    QTextCursor c(d->edit()->document());
    c.movePosition(QTextCursor::End);
    c.insertText("LOM436-D\n");  // below the family line: no change
    EXPECT_EQ(d->family, index("ZOLT"));
    c.setPosition(0);
    c.insertText("LOM436-D\n");  // above it: this one counts now
    EXPECT_EQ(d->family, index("LOM"));
    c.setPosition(0);
    // The selection runs to the start of the next block and so includes the line end. Removing it
    // takes the whole LOM line away, and ZOLT436-D counts again.
    c.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
    c.removeSelectedText();
    EXPECT_EQ(d->family, index("ZOLT"));
    d->edit()->selectAll();
    d->edit()->textCursor().removeSelectedText();
    // 0 is the family without a name, the state of a text that names none.
    EXPECT_EQ(d->family, 0);
    c = QTextCursor(d->edit()->document());
    c.insertText("; x\n\n");
    // Written in lower case below a comment and an empty line, the name is still recognised.
    c.insertText("gryfon34-R\n");
    EXPECT_EQ(d->family, index("GRYFON"));
}

// The frame offscreen: start, documents, byte-exact files, workspaces, prompts, drops,
// settings.
#include "lom_fixture.h"

#include "applink/pipe_post.h"
#include "common/qt/status_parts.h"
#include "platform/ini.h"

#include <QAction>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

#include <filesystem>

#include <gtest/gtest.h>

namespace {

void type(LomDocument* d, const QString& text)
{
    d->edit()->moveCursor(QTextCursor::End);
    d->edit()->insertPlainText(text);
}

}  // namespace

TEST(LomStart, WithoutCommandsIniShowsTheFatalMessageAndWritesNothing)
{
    LomFixture fx(false);
    EXPECT_FALSE(fx.start());
    ASSERT_EQ(fx.prompts.messages.size(), 1u);
    EXPECT_EQ(fx.prompts.messages[0].caption, "Error");
    EXPECT_EQ(fx.prompts.messages[0].text,
              "A fatal error has occured.\nFile command.ini not found");
    EXPECT_FALSE(std::filesystem::exists(fx.bin() + "LomEditor.ini"));
}

TEST(LomStart, FrameStatusFamiliesAndSettingsAtClose)
{
    LomFixture fx;
    ASSERT_TRUE(fx.start());
    LomFrame& f = *fx.frame;
    EXPECT_EQ(f.windowTitle(), "LomEditor");
    EXPECT_EQ(f.status()->text(0), "Ready");
    EXPECT_EQ(f.status()->text(1), "Insert");
    ASSERT_GT(f.families().size(), 3u);
    EXPECT_TRUE(f.families()[0].name.empty());
    // No tool lies in the scratch folder: none has a menu item.
    EXPECT_EQ(f.action(1190), nullptr);
    EXPECT_EQ(f.action(1195), nullptr);
    ASSERT_NE(f.action(1180), nullptr);
    EXPECT_EQ(f.action(1180)->text(), "&1 --- not used ---");
    EXPECT_FALSE(f.action(1180)->isEnabled());
    EXPECT_EQ(f.action(1189)->text(), "&0 --- not used ---");

    // Eleven files opened: the first one drops out of the recent list.
    for (int i = 0; i < 11; ++i)
        f.ide_doc_open(fx.dir.write("data/f" + std::to_string(i) + ".lmc", "x\r\n"));
    EXPECT_EQ(f.settings().files.paths[0], "../data/f10.lmc");
    EXPECT_EQ(f.settings().files.paths[9], "../data/f1.lmc");
    EXPECT_EQ(f.action(1180)->text(), "&1 ../data/f10.lmc");
    f.close();
    EXPECT_FALSE(f.isVisible());
    IniFile ini;
    ASSERT_TRUE(ini_load(ini, fx.bin() + "LomEditor.ini"));
    EXPECT_EQ(ini_get_string(ini, "LomEditor", "File0", ""), "../data/f10.lmc");
    EXPECT_EQ(ini_get_string(ini, "LomEditor", "Font", ""), "\"Courier New\",-11,0,0");
    EXPECT_EQ(ini_get_string(ini, "LomEditor", "CompMsgPos", ""), "50,50,500,500");
    EXPECT_EQ(ini_key_names(ini, "LomEditor").front(), "WindowPos");
}

TEST(LomStart, ToolsBesideTheEditorGetMenuItems)
{
    LomFixture fx;
    std::string tool = fx.dir.write("bin/Hardcopy", "#!/bin/sh\n");
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    ASSERT_TRUE(fx.start());
    ASSERT_NE(fx.frame->action(1192), nullptr);
    EXPECT_EQ(fx.frame->action(1192)->text(), "&Hardcopy Tool");
    EXPECT_EQ(fx.frame->action(1191), nullptr);
}

TEST(LomDocuments, AllByteValuesRoundTripWithCrLf)
{
    LomFixture fx;
    ASSERT_TRUE(fx.start());
    // Every byte value, lines ended CR LF; one CR that ends no line.
    std::string bytes;
    for (int b = 0; b < 256; ++b) {
        if (b == '\n' || b == '\r')
            continue;
        bytes += char(b);
        if (b % 32 == 31)
            bytes += "\r\n";
    }
    bytes += "lone\rCR\r\n\r\nlast";
    std::string path = fx.dir.write("data/all.lmc", bytes);
    fx.frame->ide_doc_open(path);
    LomDocument* d = fx.frame->active_document();
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->modified());
    EXPECT_EQ(d->bytes(), bytes);
    type(d, "!");
    ASSERT_TRUE(fx.frame->ide_doc_save(d));
    EXPECT_EQ(fx.dir.read(path), bytes + "!");

    // LF line ends are saved as CR LF.
    std::string lf = fx.dir.write("data/lf.lmc", "a\nb\n");
    fx.frame->ide_doc_open(lf);
    ASSERT_TRUE(fx.frame->ide_doc_save(fx.frame->active_document()));
    EXPECT_EQ(fx.dir.read(lf), "a\r\nb\r\n");
}

TEST(LomDocuments, ALongFileShowsAtOnceAndTheRestFollows)
{
    LomFixture fx;
    ASSERT_TRUE(fx.start());
    LomFrame& f = *fx.frame;
    std::string bytes = "ZOLT436-D <Long>\r\n";
    for (int i = 0; bytes.size() < (3u << 19); ++i)
        bytes += "#GD 1,2,3," + std::to_string(i % 100) + " ; line " + std::to_string(i) + "\r\n";
    bytes += "lone\rCR\r\nlast";
    const std::string path = fx.dir.write("data/long.lmc", bytes);

    // The first lines show at once; the rest comes while the event loop runs, the document
    // read-only and unchanged meanwhile.
    f.ide_doc_open(path);
    LomDocument* d = f.active_document();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->loading());
    EXPECT_TRUE(d->edit()->isReadOnly());
    EXPECT_FALSE(d->modified());
    EXPECT_EQ(d->family, 3);  // ZOLT, from the first line
    ASSERT_TRUE(lom_pump_until([&] { return !d->loading(); }));
    EXPECT_FALSE(d->edit()->isReadOnly());
    EXPECT_FALSE(d->modified());
    EXPECT_FALSE(d->edit()->document()->isUndoAvailable());
    EXPECT_EQ(d->bytes(), bytes);
    type(d, "!");
    d->edit()->undo();
    EXPECT_FALSE(d->modified());

    // Whatever reads the whole text gets all of it at once: saving, a command, a line jump.
    f.ide_doc_reload(d);
    EXPECT_TRUE(d->loading());
    EXPECT_EQ(d->bytes(), bytes);
    EXPECT_FALSE(d->loading());
    f.ide_doc_reload(d);
    f.ide_command(1146);  // Save All: nothing is changed, nothing written
    EXPECT_FALSE(d->loading());
    EXPECT_EQ(fx.dir.read(path), bytes);
    f.ide_doc_reload(d);
    f.ide_goto_line_select(d, 40000);
    EXPECT_EQ(d->edit()->textCursor().block().blockNumber(), 40000);
    // Closed while it loads: nothing is left to load.
    f.ide_doc_reload(d);
    d->close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.documents().empty());
}

TEST(LomDocuments, OpenActivatesAnOpenDocumentAndComparesCanonicalPaths)
{
    LomFixture fx;
    ASSERT_TRUE(fx.start());
    std::string a = fx.dir.write("data/a.lmc", "a"), upper = fx.dir.write("data/A.lmc", "A");
    fx.frame->ide_doc_open(a);
    fx.frame->ide_doc_open(upper);
    ASSERT_EQ(fx.frame->documents().size(), 2u);  // names differing in case are two files
    fx.frame->ide_doc_open(fx.dir / "data/../data/a.lmc");
    ASSERT_EQ(fx.frame->documents().size(), 2u);
    EXPECT_EQ(fx.frame->active_document()->path(), a);
    fx.frame->ide_doc_open(fx.dir / "data/missing.lmc");
    ASSERT_EQ(fx.prompts.messages.size(), 1u);
    EXPECT_EQ(fx.prompts.messages[0].caption, "Error: LomEditor");
    EXPECT_EQ(fx.prompts.messages[0].text,
              QString::fromStdString("An error has occured while loading the file:\n'" +
                                     fx.dir / "data/missing.lmc" + "'"));
}

TEST(LomDocuments, ModifiedFollowsTheSavedStateNotTheUndoStack)
{
    LomFixture fx;
    ASSERT_TRUE(fx.start());
    std::string p = fx.dir.write("data/m.lmc", "one\r\n");
    fx.frame->ide_doc_open(p);
    LomDocument* d = fx.frame->active_document();
    type(d, "a");
    EXPECT_EQ(d->windowTitle(), QString::fromStdString(p + " *"));
    ASSERT_TRUE(fx.frame->ide_doc_save(d));
    EXPECT_EQ(d->windowTitle(), QString::fromStdString(p));
    // Undoing past the save is a change against the file.
    d->edit()->undo();
    EXPECT_TRUE(d->modified());
    EXPECT_EQ(d->windowTitle(), QString::fromStdString(p + " *"));
    d->edit()->redo();
    EXPECT_FALSE(d->modified());
    // More than a hundred changes all undo.
    for (int i = 0; i < 150; ++i) {
        d->edit()->moveCursor(QTextCursor::End);
        QTest::keyClick(d->edit(), Qt::Key_Return);
        QTest::keyClick(d->edit(), Qt::Key_X);
    }
    while (d->edit()->document()->isUndoAvailable())
        d->edit()->undo();
    EXPECT_EQ(d->bytes(), "one\r\n");
    // Closing a modified document asks; Cancel keeps it open.
    type(d, "b");
    fx.prompts.answers = {IdeAnswer::CANCEL};
    d->close();
    ASSERT_EQ(fx.prompts.questions.size(), 1u);
    EXPECT_EQ(fx.prompts.questions[0].text,
              "The text in 'm.lmc' has changed.\nWould you like to save it?");
    EXPECT_EQ(fx.frame->documents().size(), 1u);
}

TEST(LomDocuments, AFailedSaveIsReportedAndKeepsTheDocumentModified)
{
    LomFixture fx;
    ASSERT_TRUE(fx.start());
    std::string p = fx.dir.write("data/keep.lmc", "old\r\n");
    fx.frame->ide_doc_open(p);
    LomDocument* d = fx.frame->active_document();
    type(d, "new");
    std::filesystem::remove_all(fx.dir / "data");  // the folder is gone: the save cannot be written
    EXPECT_FALSE(fx.frame->ide_doc_save(d));
    ASSERT_EQ(fx.prompts.messages.size(), 1u);
    EXPECT_EQ(
        fx.prompts.messages[0].text,
        "An error has occured while saving a file.  Please validate you have access to the file.");
    EXPECT_TRUE(d->modified());
}

TEST(LomDocuments, NewSaveAsAndTheUntitledCounter)
{
    LomFixture fx;
    ASSERT_TRUE(fx.start());
    LomDocument* one = fx.frame->ide_doc_new();
    LomDocument* two = fx.frame->ide_doc_new();
    EXPECT_EQ(one->windowTitle(), "Untitled1");
    EXPECT_EQ(two->windowTitle(), "Untitled2");
    type(two, "text");
    EXPECT_EQ(two->windowTitle(), "Untitled2 *");
    // Saving an untitled document asks for a name; a cancel saves nothing.
    EXPECT_FALSE(fx.frame->ide_doc_save(two));
    fx.frame->ide_command(1140);
    EXPECT_EQ(two->windowTitle(), "Untitled2 *");
    std::filesystem::create_directories(fx.dir / "data");
    fx.prompts.save_names = {QString::fromStdString(fx.dir / "data/two.lmc")};
    fx.frame->ide_command(1140);
    EXPECT_EQ(fx.dir.read("data/two.lmc"), "text");
    EXPECT_EQ(two->windowTitle(), QString::fromStdString(fx.dir / "data/two.lmc"));
    EXPECT_EQ(fx.frame->settings().files.paths[0], "../data/two.lmc");
}

TEST(LomDocuments, CloseAllWithTwoModifiedAnswersForget)
{
    LomFixture fx;
    ASSERT_TRUE(fx.start());
    std::string a = fx.dir.write("data/a.lmc", "a"), b = fx.dir.write("data/b.lmc", "b");
    fx.frame->ide_doc_open(a);
    type(fx.frame->active_document(), "1");
    fx.frame->ide_doc_open(b);
    type(fx.frame->active_document(), "2");
    fx.prompts.changed_choices = {CLOSE_CANCEL};
    EXPECT_FALSE(fx.frame->ide_close_all());
    EXPECT_EQ(fx.frame->documents().size(), 2u);
    fx.prompts.changed_choices = {CLOSE_FORGET};
    EXPECT_TRUE(fx.frame->ide_close_all());
    EXPECT_EQ(fx.prompts.changed_asked, 2);
    EXPECT_TRUE(fx.prompts.questions.empty());
    EXPECT_TRUE(fx.frame->documents().empty());
    EXPECT_EQ(fx.dir.read(a), "a");
    EXPECT_EQ(fx.dir.read(b), "b");
}

// The close nobody can be asked about (the end by a signal): nothing is asked or shown and the
// frame closes whatever becomes of the documents. Changed documents go to their files; an
// untitled one, or one whose file cannot be written, is left.
TEST(LomDocuments, TheCloseWithoutQuestionsKeepsWhatHasAFileAndAsksNothing)
{
    LomFixture fx;
    ASSERT_TRUE(fx.start());
    const std::string a = fx.dir.write("data/a.lmc", "a"), b = fx.dir.write("data/b.lmc", "b"),
                      c = fx.dir.write("gone/c.lmc", "c");
    for (const std::string& p : {a, b, c}) {
        fx.frame->ide_doc_open(p);
        type(fx.frame->active_document(), "+");
    }
    type(fx.frame->ide_doc_new(), "new");
    std::filesystem::remove_all(fx.dir / "gone");
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(fx.frame->close_unasked());
    // What is lost is said on standard error, each line naming the program once.
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("LomEditor: '"), std::string::npos) << said;
    EXPECT_NE(said.find("has no file: its changes are lost\n"), std::string::npos) << said;
    EXPECT_EQ(said.find("LomEditor: LomEditor"), std::string::npos) << said;
    EXPECT_EQ(said.find("LomEditor: Error: LomEditor"), std::string::npos) << said;
    EXPECT_FALSE(fx.frame->isVisible());
    EXPECT_TRUE(fx.prompts.questions.empty());
    EXPECT_TRUE(fx.prompts.messages.empty());
    EXPECT_EQ(fx.prompts.changed_asked, 0);
    EXPECT_EQ(fx.dir.read(a), "a+");
    EXPECT_EQ(fx.dir.read(b), "b+");
    EXPECT_FALSE(std::filesystem::exists(c));
    EXPECT_TRUE(std::filesystem::exists(fx.bin() + "LomEditor.ini"));
}

TEST(LomDocuments, SaveAllSkipsUntitledAndConfirmAsksEach)
{
    LomFixture fx;
    ASSERT_TRUE(fx.start());
    std::string a = fx.dir.write("data/a.lmc", "a"), b = fx.dir.write("data/b.lmc", "b");
    fx.frame->ide_doc_open(a);
    type(fx.frame->active_document(), "1");
    fx.frame->ide_doc_open(b);
    type(fx.frame->active_document(), "2");
    type(fx.frame->ide_doc_new(), "new");
    // Confirm: dialog 5000, then one question per titled document; No, Yes saves only b... in
    // window order (b is above a).
    fx.prompts.changed_choices = {CLOSE_CONFIRM};
    fx.prompts.answers = {IdeAnswer::YES, IdeAnswer::NO};
    EXPECT_TRUE(fx.frame->ide_save_changed(CLOSE_CONFIRM));
    EXPECT_EQ(fx.prompts.questions.size(), 2u);
    EXPECT_EQ(fx.dir.read(b), "b2");
    EXPECT_EQ(fx.dir.read(a), "a");
    fx.frame->ide_command(1146);  // Save All
    EXPECT_EQ(fx.dir.read(a), "a1");
    EXPECT_TRUE(fx.frame->documents().front()->modified());  // the untitled one
}

TEST(LomWorkspace, ThreeDocumentsComeBackInOrderWithTheFirstActive)
{
    LomFixture fx;
    ASSERT_TRUE(fx.start());
    std::string a = fx.dir.write("ws/a.lmc", "a"), b = fx.dir.write("ws/b.lmc", "b"),
                c = fx.dir.write("other/c.lmc", "c");
    fx.frame->ide_doc_open(a);
    fx.frame->ide_doc_open(b);
    fx.frame->ide_doc_open(c);
    fx.frame->mdi()->setActiveSubWindow(fx.frame->ide_doc_find(b));
    ASSERT_TRUE(fx.frame->ide_workspace_write(fx.dir / "ws/all.lws"));
    std::string file = fx.dir.read("ws/all.lws");
    EXPECT_NE(file.find(",\"b.lmc\"\r\n"), std::string::npos) << file;
    EXPECT_NE(file.find(",\"" + c + "\"\r\n"), std::string::npos) << file;
    EXPECT_EQ(file.find("\"b.lmc\""), file.find('"'));  // the active document stands first

    ASSERT_TRUE(fx.frame->ide_close_all());
    fx.frame->ide_workspace_read(fx.dir / "ws/all.lws");
    std::vector<LomDocument*> docs = fx.frame->documents();
    ASSERT_EQ(docs.size(), 3u);
    EXPECT_EQ(fx.frame->active_document()->path(), b);
    EXPECT_EQ(fx.frame->workspace_path(), fx.dir / "ws/all.lws");
    EXPECT_EQ(fx.frame->settings().workspaces.paths[0], "../ws/all.lws");
    // Written again, the workspace has the same lines.
    ASSERT_TRUE(fx.frame->ide_workspace_write(fx.dir / "ws/again.lws"));
    EXPECT_EQ(fx.dir.read("ws/again.lws"), file);
    // A missing workspace is reported.
    fx.frame->ide_workspace_read(fx.dir / "ws/none.lws");
    ASSERT_FALSE(fx.prompts.messages.empty());
    EXPECT_EQ(
        fx.prompts.messages.back().text,
        "An error has occured while loading a file.  Please validate you have access to the file.");
}

TEST(LomDrops, HandledFromTheLastToTheFirst)
{
    LomFixture fx;
    ASSERT_TRUE(fx.start());
    std::string a = fx.dir.write("d/a.lmc", "a"), pic = fx.dir.write("d/p.BMP", "BM"),
                png = fx.dir.write("d/p.png", "png"), c = fx.dir.write("d/c.lmc", "c");
    fx.frame->ide_drop_files({QString::fromStdString(a), QString::fromStdString(pic),
                              QString::fromStdString(png), QString::fromStdString(c)});
    std::vector<LomDocument*> docs = fx.frame->documents();
    ASSERT_EQ(docs.size(), 3u);
    // c opened first, the PNG opened as text, the picture's path went into the PNG document,
    // a opened last and is active.
    EXPECT_EQ(docs[0]->path(), a);
    EXPECT_EQ(docs[1]->path(), png);
    EXPECT_EQ(docs[1]->bytes(), pic + "png");
    EXPECT_EQ(docs[2]->path(), c);
}

TEST(LomLink, AStartWithFilesHandsThemToTheRunningEditor)
{
    LomFixture fx;
    ASSERT_TRUE(fx.start());
    std::string a = fx.dir.write("x/with blank.lmc", "a"), b = fx.dir.write("x/b.lmc", "b");
    LinkPtr other = link_open(fx.dir / "link");
    uint32_t me = link_create(*other, "Other", "other", nullptr);
    ASSERT_NE(me, 0u);
    uint32_t editor = link_find_class(*other, "LomEditorWndClass");
    ASSERT_EQ(editor, fx.frame->link_handle());
    std::vector<LinkPost> msgs = pipe_text_messages("\"" + a + "\" " + b, PIPE_TEXT_DROP);
    ASSERT_TRUE(link_post_batch(*other, editor, msgs));
    ASSERT_TRUE(lom_pump_until([&] { return fx.frame->documents().size() == 2; }));
    EXPECT_EQ(fx.frame->active_document()->path(), b);
}

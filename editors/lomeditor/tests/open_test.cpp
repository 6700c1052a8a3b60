// The double click: files named in angle brackets open in their tool or as documents, strings
// ask for the Editbox font, identifiers are selected, and a WINFONT face opens the font
// dialog whose choice the real Zoltcompiler then compiles to the glyphs the dialog showed.
#include "lom_fixture.h"

#include "lom_editbox.h"
#include "common/qt/font_import_dialog.h"

#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextBlock>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

namespace {

// A stand-in tool that writes its arguments, one a line, beside itself.
void fake_tool(const std::string& path)
{
    std::ofstream(path)
        << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args.tmp\" && mv \"$0.args.tmp\" "
           "\"$0.args\"\n";
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

struct OpenFixture : LomFixture {
    explicit OpenFixture(const std::string& exe_dir = "")
    {
        dir.write("bin/LomEditor.ini",
                  "[LomEditor]\r\nExePath=" + (exe_dir.empty() ? bin() : exe_dir) + "\r\n");
    }
    QPlainTextEdit* edit() { return frame->active_document()->edit(); }
    // Puts the caret in the document's line at the column and double-clicks there.
    bool click(int line, int column)
    {
        QTextCursor c(edit()->document()->findBlockByNumber(line));
        c.setPosition(c.position() + column);
        edit()->setTextCursor(c);
        return frame->ide_open_under_caret(frame->active_document());
    }
    std::string selected() { return edit()->textCursor().selectedText().toStdString(); }
};

TEST(LomOpen, FilesOpenInTheirToolOrAsDocuments)
{
    OpenFixture fx;
    fake_tool(fx.bin() + "PixelForge");
    fake_tool(fx.bin() + "GaugeMaker");
    ASSERT_TRUE(fx.start());
    const std::string pic = fx.dir.write("proj/pics/Logo.bmp", "BM");
    const std::string gauge = fx.dir.write("proj/pics/gauge.i16", "x");
    const std::string g24 = fx.dir.write("proj/pics/big.g24", "picture text");
    fx.frame->ide_doc_open(fx.dir.write("proj/demo.lmc", "ZOLT436-D <Demo>\r\n"
                                                         "PICTURE 1,<pics\\logo.bmp>\r\n"
                                                         "PATH <pics>\r\n"
                                                         "PICTURE 1,<LOGO.BMP>\r\n"
                                                         "INSTRUMENT <gauge.i16>\r\n"
                                                         "INCLUDE <big.g24>\r\n"
                                                         "PICTURE 2,<missing.bmp>\r\n"
                                                         "#ZL 1,2,\"Hello\" ; my_word\r\n"));
    // Above the PATH line the name is the document's folder's; below it, the PATH's.
    for (int line : {1, 3}) {
        std::filesystem::remove(fx.bin() + "PixelForge.args");
        ASSERT_TRUE(fx.click(line, 14));
        EXPECT_EQ(fx.selected(), line == 1 ? "pics\\logo.bmp" : "LOGO.BMP");
        ASSERT_TRUE(
            lom_pump_until([&] { return std::filesystem::exists(fx.bin() + "PixelForge.args"); }));
        EXPECT_EQ(fx.dir.read(fx.bin() + "PixelForge.args"), pic + "\n");
    }
    // The instrument designer gets the frame's client origin too.
    ASSERT_TRUE(fx.click(4, 15));
    ASSERT_TRUE(
        lom_pump_until([&] { return std::filesystem::exists(fx.bin() + "GaugeMaker.args"); }));
    const QPoint origin = fx.frame->geometry().topLeft();
    EXPECT_EQ(fx.dir.read(fx.bin() + "GaugeMaker.args"),
              gauge + "\n" + std::to_string(origin.x()) + "\n" + std::to_string(origin.y()) + "\n");
    // Other kinds open as documents.
    ASSERT_TRUE(fx.click(5, 10));
    ASSERT_NE(fx.frame->ide_doc_find(g24), nullptr);
    EXPECT_EQ(fx.frame->active_document()->path(), g24);
    EXPECT_TRUE(fx.prompts.messages.empty());
}

TEST(LomOpen, MissingFilesStringsAndWords)
{
    OpenFixture fx;
    ASSERT_TRUE(fx.start());
    fx.frame->ide_doc_open(fx.dir.write("proj/demo.lmc", "ZOLT436-D <Demo>\r\n"
                                                         "PATH <pics>\r\n"
                                                         "PICTURE 2,<missing.bmp>\r\n"
                                                         "#ZL 1,2,\"Hello\" ; my_word2 x\r\n"));
    ASSERT_TRUE(fx.click(2, 14));
    ASSERT_EQ(fx.prompts.messages.size(), 1u);
    EXPECT_EQ(fx.prompts.messages[0].caption, "Error: LomEditor");
    EXPECT_EQ(fx.prompts.messages[0].text.toStdString(),
              "Cannot open file:\n'" + fx.dir.path() + "/proj/pics/missing.bmp'");
    EXPECT_EQ(fx.frame->documents().size(), 1u);
    // A string of a display command wants the Editbox font; its text stays selected.
    ASSERT_TRUE(fx.click(3, 11));
    ASSERT_EQ(fx.prompts.messages.size(), 2u);
    EXPECT_EQ(fx.prompts.messages[1].caption, "No Editbox-Font selected !");
    EXPECT_EQ(fx.selected(), "Hello");
    // An identifier is selected whole; a quote is left to the control.
    ASSERT_TRUE(fx.click(3, 20));
    EXPECT_EQ(fx.selected(), "my_word2");
    EXPECT_FALSE(fx.click(3, 8));
    // The real double click goes the same way.
    QPlainTextEdit* edit = fx.edit();
    QTextCursor c(edit->document()->findBlockByNumber(3));
    c.setPosition(c.position() + 21);
    const QPoint at = edit->cursorRect(c).center();
    QTest::mouseDClick(edit->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(fx.selected(), "my_word2");
}

// The path of the real programs (the compiler).
struct WinfontFixture : OpenFixture {
    WinfontFixture() : OpenFixture(std::string(DMS_BIN_DIR) + "/") {}
};

TEST(LomOpen, WinfontDialogWritesWhatTheCompilerRenders)
{
    if (!std::filesystem::exists("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))
        GTEST_SKIP() << "fonts-dejavu-core missing";
    WinfontFixture fx;
    ASSERT_TRUE(fx.start());
    fx.frame->ide_doc_open(fx.dir.write(
        "font.lmc", "ZOLT418-C <T>\r\nWINFONT 2 \"DejaVu Sans\",-32,0, 65-90, 16 ; capitals\r\n"));
    int previewed = 0;
    fx.prompts.dialog_scripts.push_back([&](QDialog& d) {
        auto& dialog = dynamic_cast<FontImportDialog&>(d);
        // Preset from the line.
        EXPECT_EQ(d.findChild<QComboBox*>("1136")->currentText(), "DejaVu Sans");
        EXPECT_EQ(d.findChild<QComboBox*>("1138")->currentText(), "16");
        EXPECT_TRUE(d.findChild<QRadioButton*>("6820")->isChecked());
        EXPECT_EQ(d.findChild<QLabel*>("6850")->text(), "65-90");
        EXPECT_EQ(d.findChild<QLabel*>("6860")->text(), "26 selected characters:");
        EXPECT_EQ(dialog.sample_height(), 16);
        // A bigger size and the small letters added with Shift and a drag in the overview.
        d.findChild<QComboBox*>("1138")->setCurrentText("20");
        FontOverviewWindow* ov = dialog.overview();
        // DejaVu Sans holds every printable ASCII code: they stand at their own list
        // positions, the grid's first row showing position 32.
        auto cell_of = [](int code) {
            const int i = code - 32;
            return QPoint(i % 16 * 21 + 10, i / 16 * 25 + 12);
        };
        QTest::mousePress(ov, Qt::LeftButton, Qt::ShiftModifier, cell_of('a'));
        QTest::mouseMove(ov, cell_of('z'));
        QTest::mouseRelease(ov, Qt::LeftButton, Qt::ShiftModifier, cell_of('z'));
        EXPECT_EQ(d.findChild<QLabel*>("6850")->text(), "65-90 + 97-122");
        previewed = dialog.sample_height();
        d.findChild<QPushButton*>("1")->click();
    });
    ASSERT_TRUE(fx.click(1, 14));
    EXPECT_EQ(fx.edit()->document()->findBlockByNumber(1).text().toStdString(),
              "WINFONT 2 \"DejaVu Sans\",-32,0, 65-90 + 97-122, 20 ; capitals");
    EXPECT_EQ(previewed, 20);
    ASSERT_TRUE(fx.frame->ide_doc_save(fx.frame->active_document()));
    fx.frame->settings().auto_close = 0;  // keep the report after a good compile
    fx.frame->ide_command(1410);          // compile
    ASSERT_TRUE(fx.frame->compile_running());
    ASSERT_TRUE(lom_pump_until([&] { return !fx.frame->compile_running(); }));
    ASSERT_TRUE(fx.frame->messages());
    const std::string shown = fx.frame->messages()->text()->toPlainText().toStdString();
    EXPECT_NE(shown.find("height: " + std::to_string(previewed) + " dots, used codes: 32.."),
              std::string::npos)
        << shown;
}

}  // namespace

namespace {

// Types characters (any, not only those of a keyboard) into the string editor.
void type_text(QDialog& d, const QString& text)
{
    for (char32_t c : text.toStdU32String()) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromStdU32String({c}));
        QApplication::sendEvent(&d, &press);
    }
}

// Types into the string editor and ends it with a key.
void type_into(QDialog& d, const QString& text, Qt::Key end = Qt::Key_Return)
{
    type_text(d, text);
    QTest::keyClick(&d, end);
}

TEST(LomOpen, StringEditorDrawsWithTheFontOfAFontLine)
{
    if (!std::filesystem::exists("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))
        GTEST_SKIP() << "fonts-dejavu-core missing";
    OpenFixture fx;
    ASSERT_TRUE(fx.start());
    fx.dir.write("pic.bmp", "BM");
    fx.frame->ide_doc_open(fx.dir.write(
        "s.lmc", "ZOLT418-C <T>\r\nWINFONT 2 \"DejaVu Sans\",0,0, 32-127, 16 ; ASCII\r\n"
                 "#ZL 1,2,\"AB\"\r\n#SB {41 42}\r\n"
                 "WINFONT 3 \"DejaVu Sans\",-33,0, $3B1-$3C9, 16\r\nFONT 4,<pic.bmp>\r\n"));
    fx.click(1, 0);
    fx.frame->ide_command(1700);  // Select Font for EditBox
    ASSERT_TRUE(fx.frame->editbox_font().loaded());
    EXPECT_EQ(fx.frame->editbox_font().first, 32);

    fx.prompts.dialog_scripts.push_back([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "WINFONT 2 \"DejaVu Sans\"");
        auto& box = dynamic_cast<EditboxDialog&>(d);
        QTest::keyClick(&d, Qt::Key_Home);
        QTest::keyClick(&d, Qt::Key_Delete);  // A goes
        type_into(d, "x|", Qt::Key_End);
        EXPECT_EQ(editbox_text(box.codes(), false), "x|B");
        d.findChild<QPushButton*>("7050")->click();  // Copy
        EXPECT_EQ(QApplication::clipboard()->text(), "x|B");
        QTest::keyClick(&d, Qt::Key_Return);
    });
    ASSERT_TRUE(fx.click(2, 10));
    EXPECT_EQ(fx.edit()->document()->findBlockByNumber(2).text(), "#ZL 1,2,\"x|B\"");
    // Braces hold hexadecimal pairs: "41 42" is the one code $41.
    fx.prompts.dialog_scripts.push_back([](QDialog& d) {
        EXPECT_EQ(dynamic_cast<EditboxDialog&>(d).codes(), (std::vector<uint8_t>{0x41}));
        type_into(d, "Z");
    });
    ASSERT_TRUE(fx.click(3, 6));
    EXPECT_EQ(fx.edit()->document()->findBlockByNumber(3).text(), "#SB {415A}");
    // Escape leaves the string as it was.
    fx.prompts.dialog_scripts.push_back([](QDialog& d) { type_into(d, "QQ", Qt::Key_Escape); });
    ASSERT_TRUE(fx.click(3, 6));
    EXPECT_EQ(fx.edit()->document()->findBlockByNumber(3).text(), "#SB {415A}");

    // A font rendered in Unicode mode from slot 33: typed Greek letters are its codes, Copy
    // gives them back as Unicode, Ctrl+C as the codes' bytes; a letter it lacks is refused.
    fx.click(4, 0);
    fx.frame->ide_command(1700);
    EXPECT_EQ(fx.frame->editbox_font().first, 33);
    fx.prompts.dialog_scripts.push_back([](QDialog& d) {
        auto& box = dynamic_cast<EditboxDialog&>(d);
        QTest::keyClick(&d, Qt::Key_Backspace);
        QTest::keyClick(&d, Qt::Key_Backspace);
        QTest::keyClick(&d, Qt::Key_Backspace);
        type_text(d, QString::fromUtf8("βAγ"));
        EXPECT_EQ(box.codes(), (std::vector<uint8_t>{34, 35}));
        d.findChild<QPushButton*>("7050")->click();
        EXPECT_EQ(QApplication::clipboard()->text(), QString::fromUtf8("βγ"));
        QTest::keyClick(&d, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QApplication::clipboard()->text(), "\"#");
        QTest::keyClick(&d, Qt::Key_Return);
    });
    ASSERT_TRUE(fx.click(2, 10));
    EXPECT_EQ(fx.edit()->document()->findBlockByNumber(2).text(), "#ZL 1,2,\"\"#\"");
    // A FONT line of a picture file keeps the font.
    fx.click(5, 0);
    fx.frame->ide_command(1700);
    EXPECT_EQ(fx.frame->editbox_font().first, 33);
}

}  // namespace

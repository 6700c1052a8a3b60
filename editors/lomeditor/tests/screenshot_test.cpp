// What a person sees: the frame with two documents side by side. The picture is kept as an
// artefact (build/artefacts/screenshots); under a real X server (the xvfb-run test
// "lomeditor_screenshots_xvfb") it is also compared with the golden in tests/golden.
#include "screen_golden.h"
#include "lom_fixture.h"
#include "lom_editbox.h"
#include "common/qt/font_import_dialog.h"
#include "lom_search_dialogs.h"

#include <QImage>
#include <QPainter>

#include <filesystem>

#include <gtest/gtest.h>

namespace {

void keep_screenshot(const QImage& shot, const QString& name)
{
    // Something was drawn: more than one colour.
    QImage small = shot.scaled(64, 64);
    QRgb first = small.pixel(0, 0);
    bool varied = false;
    for (int y = 0; y < small.height() && !varied; ++y)
        for (int x = 0; x < small.width() && !varied; ++x)
            varied = small.pixel(x, y) != first;
    EXPECT_TRUE(varied);
    EXPECT_TRUE(screen_keep_and_compare(shot, name));
}

}  // namespace

TEST(LomScreenshot, FrameWithTwoDocuments)
{
    LomFixture fx;
    fx.dir.write("bin/LomEditor.ini",
                 "[LomEditor]\r\nWindowPos=1,0,0,900,600\r\nFont=\"DejaVu Sans Mono\",-13,0,0\r\n");
    ASSERT_TRUE(fx.start());
    fx.frame->ide_doc_open(fx.dir.write(
        "demo.lmc", "; the demo\r\nZOLT436-D <Demo>\r\nCOM3\r\n\r\nMAKRO 1\r\n#TA\r\n"));
    fx.frame->ide_doc_open(fx.dir.write("part.lmi", "; a part\r\nFRAME = 4\r\n"));
    fx.frame->mdi()->tileSubWindows();
    eventually_qt_settle();
    keep_screenshot(fx.frame->grab().toImage(), "lomeditor-two-documents");
}

TEST(LomScreenshot, MessagesWindowAfterAFailedCompile)
{
    LomFixture fx;
    // Only the compiler lies in the tool folder, so the toolbar does not depend on what else
    // has been built.
    std::filesystem::create_directories(fx.dir / "exe");
    std::filesystem::create_symlink(std::string(DMS_BIN_DIR) + "/Zoltcompiler",
                                    fx.dir / "exe/Zoltcompiler");
    fx.dir.write("bin/LomEditor.ini",
                 "[LomEditor]\r\nWindowPos=1,0,0,900,600\r\nFont=\"DejaVu Sans Mono\",-13,0,0\r\n"
                 "CompMsgPos=380,240,880,580\r\nExePath=" +
                     (fx.dir / "exe/") + "\r\n");
    ASSERT_TRUE(fx.start());
    fx.frame->ide_doc_open(fx.dir.write("src/err.lmc",
                                        "; two errors\r\nZOLT418-C <Demo>\r\nMAKRO 1\r\nBAD 1\r\n"
                                        "#DL\r\nBAD 2\r\n"));
    fx.frame->ide_command(1410);
    ASSERT_TRUE(lom_pump_until([&] { return !fx.frame->compile_running(); }));
    ASSERT_NE(fx.frame->messages(), nullptr);
    eventually_qt_settle();
    // The frame with the messages window where it stands over it.
    QImage shot = fx.frame->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QPainter p(&shot);
    p.drawImage(fx.frame->messages()->geometry().topLeft() - fx.frame->geometry().topLeft(),
                fx.frame->messages()->grab().toImage());
    p.end();
    keep_screenshot(shot, "lomeditor-compile-errors");
}

TEST(LomScreenshot, ColouredDocumentWithTheSearchDialog)
{
    LomFixture fx;
    fx.dir.write("bin/LomEditor.ini",
                 "[LomEditor]\r\nWindowPos=1,0,0,900,600\r\nFont=\"DejaVu Sans Mono\",-13,0,0\r\n"
                 "Find1=Again\r\nFind2=FRAME\r\n");
    ASSERT_TRUE(fx.start());
    fx.frame->ide_doc_open(fx.dir.write(
        "demo.lmc",
        "; colours of every class\r\nZOLT436-D <Demo #1>\r\nPATH <parts>\r\nINCLUDE <frame.lmi>\r\n"
        "WIDTH = 240\r\nLIGHT = $0F\r\nPATTERN = %0101\r\n!GREETING! = \"Hello, Zolt\"\r\n"
        "\r\nPOWERONMAKRO\r\n#DL                     ; clear the display\r\n#YH LIGHT\r\n"
        "#ZL 4, 4, !GREETING!\r\n#XY 1                   ; no Zolt command\r\n\r\n"
        "TOUCHMAKRO 1\r\n#AT 4, 100, 235, 123, 1, 0, \"Again\"\r\n#SB {1B 44 4C}\r\n"));
    fx.frame->active_document()->showMaximized();
    FindDialog dialog(fx.frame.get(), fx.prompts, fx.frame->settings().find, FindOptions{}, "Again",
                      fx.frame->mapToGlobal(QPoint(430, 250)));
    dialog.show();
    lom_pump_until([] { return false; }, 300);
    QImage shot = fx.frame->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QPainter p(&shot);
    p.drawImage(dialog.geometry().topLeft() - fx.frame->geometry().topLeft(),
                dialog.grab().toImage());
    p.end();
    keep_screenshot(shot, "lomeditor-colours-search");
}

// The font import dialog with its character overview beside it, as a WINFONT line of the
// capitals at 16 pixels opens them (the overview in Unicode mode, capitals chosen).
TEST(LomScreenshot, FontImportWithTheCharacterOverview)
{
    LomFixture fx;
    ASSERT_TRUE(fx.start());
    WinFontImport imp;
    imp.face = "DejaVu Sans";
    imp.charset = -32;
    imp.size = 16;
    imp.range_count = 1;
    imp.ranges[0] = CodeRange{.first_code = 65, .last_code = 90};
    FontImportDialog dialog(fx.frame.get(), imp,
                            {.overview_name = "LomEditorFontOverview", .editbox_box = true});
    dialog.show();
    lom_pump_until([&] { return dialog.overview()->isVisible(); });
    const QImage left = dialog.grab().toImage();
    const QImage right = dialog.overview()->grab().toImage();
    QImage shot(left.width() + right.width() + 8, std::max(left.height(), right.height()),
                QImage::Format_RGB32);
    shot.fill(Qt::darkGray);
    QPainter p(&shot);
    p.drawImage(0, 0, left);
    p.drawImage(left.width() + 8, 0, right);
    p.end();
    keep_screenshot(shot, "lomeditor-font-import");
}

// The character overview of the face fontconfig gives for Times, whose typographic ascent
// lies below the accents of its capitals, in ASCII mode and in Unicode mode (both drawn as
// FreeType renders the characters): every capital keeps its accent inside its cell, clear of
// the frame.
TEST(LomScreenshot, CharacterOverviewKeepsTheAccentsOfCapitals)
{
    if (!std::filesystem::exists("/usr/share/fonts/opentype/urw-base35/NimbusRoman-Regular.otf"))
        GTEST_SKIP() << "fonts-urw-base35 missing";
    LomFixture fx;
    ASSERT_TRUE(fx.start());
    const struct {
        int32_t charset;
        const char* name;
    } modes[] = {{0, "lomeditor-font-overview-ascii"}, {-32, "lomeditor-font-overview-unicode"}};
    for (const auto& mode : modes) {
        WinFontImport imp;
        imp.face = "Times";
        imp.charset = mode.charset;
        imp.size = 20;
        imp.range_count = 1;
        imp.ranges[0] = CodeRange{.first_code = 192, .last_code = 221};
        FontImportDialog dialog(fx.frame.get(), imp,
                                {.overview_name = "LomEditorFontOverview", .editbox_box = true});
        dialog.show();
        lom_pump_until([&] { return dialog.overview()->isVisible(); });
        keep_screenshot(dialog.overview()->grab().toImage().convertToFormat(QImage::Format_RGB32),
                        mode.name);
    }
}

// The string editor on a font of the printable ASCII codes at 16 pixels, its string holding a
// line break.
TEST(LomScreenshot, StringEditor)
{
    LomFixture fx;
    ASSERT_TRUE(fx.start());
    WinFontImport imp;
    imp.face = "DejaVu Sans";
    imp.size = 16;
    imp.range_count = 1;
    imp.ranges[0] = CodeRange{.first_code = 32, .last_code = 126};
    ImageList list;
    ASSERT_TRUE(winfont_render(imp, list));
    int mirror = 0;
    EditboxDialog dialog(fx.frame.get(), fx.prompts, list, editbox_font(list),
                         "WINFONT 2 \"DejaVu Sans\"", editbox_codes("Hello|Zolt", false), mirror,
                         QPoint());
    dialog.show();
    lom_pump_until([&] { return dialog.isVisible(); });
    keep_screenshot(dialog.grab().toImage().convertToFormat(QImage::Format_RGB32),
                    "lomeditor-string-editor");
}

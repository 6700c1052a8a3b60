// The main window offscreen: start, commands, files, drops and settings.
#include "pf_fixture.h"

#include "common/qt/status_parts.h"
#include "pf_canvas.h"
#include "pf_colours.h"
#include "pf_multi.h"

#include <QLineEdit>
#include <QPushButton>

#include <QAction>
#include <QMimeData>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

TEST(PfStart, WhiteMonochromePictureUntitled)
{
    PfFixture fx;
    PfMainWindow& w = fx.start();
    EXPECT_EQ(w.windowTitle(), "PixelForge - Untitled");
    EXPECT_EQ(w.status()->text(1), "32 x 32, 1-bit");
    EXPECT_EQ(w.state().work_bitmap.at(31, 31), RASTER_WHITE);
    EXPECT_EQ(w.state().tool, TOOL_DOTS);
    EXPECT_EQ(w.state().colour_mode, COLOUR_INVERSE);
    EXPECT_TRUE(w.action(351)->isChecked());
    EXPECT_TRUE(w.action(313)->isChecked());
    EXPECT_FALSE(w.action(140)->isEnabled());
    EXPECT_TRUE(w.action(160)->isEnabled());
    EXPECT_EQ(w.colour_window(), nullptr);
    // The window cannot be made smaller than 220 x 120.
    w.resize(100, 50);
    EXPECT_GE(w.width(), 220);
    EXPECT_GE(w.height(), 120);
    // The shortcut texts and the mnemonics that would clash with Alt accelerators.
    EXPECT_EQ(w.action(321)->shortcut(), QKeySequence("Alt+B"));
    EXPECT_EQ(w.action(150)->shortcut(), QKeySequence("Shift+Ctrl+S"));
}

TEST(PfStart, SettingsAreReadAndWrittenBackAtClose)
{
    PfFixture fx;
    fx.dir.write("bin/PixelForge.ini", "[PixelForge]\r\nWindowPos=1,10,20,610,420\r\n"
                                       "MaxSize=100,50\r\nFilterNr=10,3\r\n");
    PfMainWindow& w = fx.start();
    EXPECT_EQ(w.shell().settings.max_size, (std::array<int, 2>{100, 50}));
    EXPECT_EQ(w.shell().mirror_flag, 1);
    EXPECT_FALSE(w.action(510)->isEnabled());  // no help file
    w.close();
    IniFile ini;
    ASSERT_TRUE(ini_load(ini, fx.bin() + "PixelForge.ini"));
    EXPECT_EQ(ini_get_string(ini, "PixelForge", "FilterNr", ""), "10,3");
    EXPECT_EQ(ini_get_string(ini, "PixelForge", "HelpPath", ""), "../Help/");
    EXPECT_EQ(ini_get_string(ini, "PixelForge", "MaxSize", ""), "100,50");
}

TEST(PfStart, SettingsGoToTheUserFolderWhereTheProgramFolderCannotBeWritten)
{
    PfFixture fx;
    // A program folder that cannot be written (here: one that is not there, which binds root
    // too) and the user's settings folder in the scratch folder.
    const char* old = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = old ? old : "";
    setenv("XDG_CONFIG_HOME", (fx.dir / "cfg").c_str(), 1);
    {
        PfOptions o;
        o.program_dir = fx.dir / "no-such-bin/";
        o.link = fx.link.get();
        o.dialogs = &fx.dialogs;
        std::unique_ptr<PfMainWindow> w = PfMainWindow::start(std::move(o));
        w->close();
    }
    if (old)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    EXPECT_TRUE(fx.dialogs.messages.empty());
    IniFile ini;
    ASSERT_TRUE(ini_load(ini, fx.dir / "cfg/dmsuite/PixelForge.ini"));
    EXPECT_EQ(ini_get_string(ini, "PixelForge", "MaxSize", ""), "800,800");
}

TEST(PfCommands, NewPictureWithinMaxSize)
{
    PfFixture fx;
    fx.dir.write("bin/PixelForge.ini", "[PixelForge]\r\nMaxSize=100,50\r\n");
    PfMainWindow& w = fx.start();
    fx.dialogs.new_answers = {{40, 30, 8}};
    w.command(110);
    EXPECT_EQ(w.status()->text(1), "40 x 30, 8-bit");
    EXPECT_EQ(w.shell().untitled, 1);
    ASSERT_NE(w.colour_window(), nullptr);
    EXPECT_EQ(w.colour_window()->windowTitle(), "Colors");
    EXPECT_EQ(w.colour_window()->size(), QSize(225, 225));

    // A changed picture: asked first; Yes with a cancelled Save As keeps it and shows no
    // New dialog, No goes on.
    EXPECT_EQ(fx.dialogs.asked, 0);
    w.state().changes = 1;
    fx.dialogs.answers = {true};
    fx.dialogs.new_answers = {{20, 10, 1}};
    w.command(110);
    EXPECT_EQ(fx.dialogs.asked, 1);
    EXPECT_EQ(w.status()->text(1), "40 x 30, 8-bit");
    fx.dialogs.answers = {false};
    w.command(110);
    EXPECT_EQ(fx.dialogs.asked, 2);
    EXPECT_EQ(w.status()->text(1), "20 x 10, 1-bit");

    // The dialog's "&Ok" waits for sizes within 1..MaxSize.
    PfNewDialog d(&w, w.shell().settings, 1);
    EXPECT_EQ(d.chosen_bpp(), 1);
    EXPECT_FALSE(d.ok_button()->isEnabled());
    for (auto [width, height, ok] : {std::tuple{"10", "", false},
                                     {"0", "5", false},
                                     {"101", "5", false},
                                     {"100", "51", false},
                                     {"100", "50", true},
                                     {"1", "1", true}}) {
        d.width_edit()->setText(width);
        d.height_edit()->setText(height);
        EXPECT_EQ(d.ok_button()->isEnabled(), ok) << width << " x " << height;
    }
}

TEST(PfCommands, RectanglesTwiceTurnSolidAndUndoAfterSaveMarksTheTitle)
{
    PfFixture fx;
    const std::string bmp = fx.mono_file("pics/a.bmp", {"....", "...."});
    PfMainWindow& w = fx.start({bmp});
    EXPECT_EQ(w.windowTitle(), "PixelForge - a.bmp");
    w.command(354);
    EXPECT_EQ(w.toolbar_image(344), 8);
    w.command(354);
    EXPECT_EQ(w.toolbar_image(344), 9);
    EXPECT_EQ(w.state().rect_solid, 1);
    w.command(344);
    EXPECT_EQ(w.toolbar_image(344), 8);

    w.command(421);  // invert: a change
    EXPECT_EQ(w.windowTitle(), "PixelForge - a.bmp *");
    EXPECT_TRUE(w.action(140)->isEnabled());
    w.command(140);  // Save writes back to the BMP without asking
    EXPECT_TRUE(fx.dialogs.offered.empty());
    EXPECT_EQ(w.windowTitle(), "PixelForge - a.bmp");
    w.command(210);  // Undo after the save
    EXPECT_EQ(w.state().changes, -1);
    EXPECT_EQ(w.windowTitle(), "PixelForge - a.bmp *");
    EXPECT_FALSE(w.action(140)->isEnabled());
    EXPECT_TRUE(w.action(150)->isEnabled());
    EXPECT_TRUE(w.action(215)->isEnabled());
}

TEST(PfCommands, PlaceTextOpensItsDialogEveryTime)
{
    PfFixture fx;
    PfMainWindow& w = fx.start();
    w.command(357);
    w.command(347);
    EXPECT_EQ(fx.dialogs.place_text_shown, 2);
    EXPECT_EQ(w.state().tool, TOOL_TEXT);
    EXPECT_EQ(w.state().text_font.text, "Text");  // cancelled: kept
}

TEST(PfFiles, JpegAsksForANameAndAYesWithACancelledSaveKeepsTheWindowOpen)
{
    PfFixture fx;
    PfMainWindow& w = fx.start();
    const std::string bmp = fx.mono_file("b.bmp", {"##"});
    w.command(421);
    // Open asks to save; Yes and a cancelled Save As: nothing is opened.
    fx.dialogs.answers = {true};
    fx.dialogs.open_answers = {{bmp}};
    w.command(120);
    EXPECT_EQ(w.shell().current_path, "");
    EXPECT_EQ(fx.dialogs.offered.size(), 1u);  // the Save As dialog only
    // Closing with Yes and a cancelled save keeps the window and the picture.
    fx.dialogs.answers = {true};
    w.close();
    EXPECT_TRUE(w.isVisible());
    fx.dialogs.answers = {false};
    w.close();
    EXPECT_FALSE(w.isVisible());
}

namespace {

std::string file_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

// The close nobody can be asked about (the end by a signal): nothing is asked or shown and the
// window closes whatever becomes of the picture. A changed picture with a file of its own goes
// to it; an untitled one, or one whose file cannot be written, is left.
TEST(PfFiles, TheCloseWithoutQuestionsKeepsAChangedPictureInItsOwnFileOnly)
{
    const struct {
        const char* name;
        bool with_file;
        bool folder_gone;  // the file's folder removed before the close
        bool kept;
    } cases[] = {{"own file", true, false, true},
                 {"untitled", false, false, false},
                 {"folder gone", true, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PfFixture fx;
        const std::string file = fx.mono_file("pics/a.bmp", {"#.", ".#"});
        const std::string before = file_bytes(file);
        PfMainWindow& w = c.with_file ? fx.start({file}) : fx.start();
        w.command(421);  // Invert
        ASSERT_NE(w.state().changes, 0);
        const ColorRef corner = w.state().work_bitmap.at(0, 0);
        if (c.folder_gone)
            std::filesystem::remove_all(fx.dir / "pics");
        w.close_unasked();
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(fx.dialogs.asked, 0);
        EXPECT_TRUE(fx.dialogs.messages.empty());
        EXPECT_TRUE(std::filesystem::exists(fx.bin() + "PixelForge.ini"));
        if (c.kept) {
            PfMainWindow& again = fx.start({file});
            EXPECT_EQ(again.state().work_bitmap.at(0, 0), corner);
            EXPECT_EQ(again.state().changes, 0);
        } else if (!c.folder_gone) {
            EXPECT_EQ(file_bytes(file), before);
        }
    }
}

namespace {

void drop(PfMainWindow& w, const std::vector<std::string>& files, Qt::KeyboardModifiers mods)
{
    QMimeData data;
    QList<QUrl> urls;
    for (const std::string& f : files)
        urls << QUrl::fromLocalFile(QString::fromStdString(f));
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, mods);
    QCoreApplication::sendEvent(&w, &enter);
    QDropEvent e(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, mods);
    QCoreApplication::sendEvent(&w, &e);
}

}  // namespace

TEST(PfFiles, DropsWithAndWithoutCtrl)
{
    PfFixture fx;
    PfMainWindow& w = fx.start();
    std::vector<std::string> files = {fx.mono_file("d/a.bmp", {"#."}),
                                      fx.mono_file("d/b.bmp", {".#"}),
                                      fx.mono_file("d/c.bmp", {"##"})};
    drop(w, files, Qt::NoModifier);
    EXPECT_EQ(w.shell().current_path, files[0]);
    EXPECT_EQ(w.state().pictures.count, 3);
    EXPECT_EQ(w.state().pictures.delay[1], 1);
    ASSERT_NE(w.multi(), nullptr);
    EXPECT_EQ(w.multi()->windowTitle(), "Multi Bitmap [1..3]");
    drop(w, files, Qt::ControlModifier);
    EXPECT_EQ(w.shell().current_path, files[0]);
    EXPECT_EQ(w.state().pictures.count, 6);
    // A list that already reaches slot 255 says so and keeps its 255 pictures.
    ImageList& l = w.state().pictures;
    for (int s = 7; s <= 255; ++s)
        l.images[size_t(s)] = l.images[1];
    l.count = 255;
    drop(w, {files[2]}, Qt::ControlModifier);
    ASSERT_EQ(fx.dialogs.messages.size(), 1u);
    EXPECT_EQ(fx.dialogs.messages[0].text, "No much Bitmaps, allowed are max. 255!\n");
    EXPECT_EQ(l.count, 255);
    EXPECT_EQ(w.multi()->windowTitle(), "Multi Bitmap [1..255]");
}

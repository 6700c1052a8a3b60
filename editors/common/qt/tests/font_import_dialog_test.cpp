// The font import dialog both editors show, offscreen: the sample follows the chosen range
// and every change, the sample's own effects and colour, the overview beside the dialog, and
// what OK hands back. The editors' own tests run it through their commands.
#include "common/qt/font_import_dialog.h"
#include "common_qt_test_app.h"
#include "eventually_qt.h"
#include "imaging/fonts/font_codes.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QtTest/QTest>

#include <filesystem>
#include <map>

#include <gtest/gtest.h>

namespace {

bool have_dejavu()
{
    return std::filesystem::exists("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
}

// A WINFONT line's choice: DejaVu Sans, ANSI, the digits at 20 pixels.
WinFontImport digits()
{
    WinFontImport imp;
    imp.face = "DejaVu Sans";
    imp.charset = 0;
    imp.size = 20;
    imp.range_count = 1;
    imp.ranges[0] = CodeRange{48, 57, 48, 57};
    return imp;
}

int ink_pixels(const QImage& img, QRgb ink)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += img.pixel(x, y) == ink;
    return n;
}

class FontImportDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        common_qt_test_app();
        if (!have_dejavu())
            GTEST_SKIP() << "fonts-dejavu-core missing";
    }
};

}  // namespace

TEST_F(FontImportDialogTest, SampleShowsTheChosenRangeAtOnceAndFollowsEveryChange)
{
    FontImportDialog d(nullptr, digits());
    EXPECT_EQ(d.findChild<QLabel*>("6860")->text(), "10 selected characters:");
    EXPECT_EQ(d.findChild<QLabel*>("6850")->text(), "48-57");
    // The ten digits at once, as the import renders them.
    ASSERT_FALSE(d.sample().isNull());
    EXPECT_EQ(d.sample_height(), 20);
    const QImage dejavu = d.sample();
    EXPECT_GT(ink_pixels(dejavu, qRgb(0, 0, 0)), 0);

    // Another face, style and size: each changes the sample.
    auto* face = d.findChild<QComboBox*>("1136");
    ASSERT_GE(face->findText("DejaVu Serif"), 0);
    face->setCurrentText("DejaVu Serif");
    EXPECT_EQ(d.choice().face, "DejaVu Serif");
    EXPECT_NE(d.sample(), dejavu);
    const QImage serif = d.sample();
    d.findChild<QComboBox*>("1137")->setCurrentIndex(1);
    EXPECT_NE(d.sample(), serif);
    d.findChild<QComboBox*>("1138")->setCurrentText("30");
    EXPECT_EQ(d.sample_height(), 30);

    // The sample's colour and effects: red ink, a line under the glyphs.
    auto* colour = d.findChild<QComboBox*>("1139");
    colour->setCurrentIndex(colour->findText("Red"));
    EXPECT_EQ(ink_pixels(d.sample(), qRgb(0, 0, 0)), 0);
    EXPECT_GT(ink_pixels(d.sample(), qRgb(255, 0, 0)), 0);
    d.findChild<QCheckBox*>("1041")->setChecked(true);
    const QImage underlined = d.sample();
    for (int x = 0; x < underlined.width(); ++x)
        ASSERT_EQ(underlined.pixel(x, underlined.height() - 1), qRgb(255, 0, 0)) << x;
    d.findChild<QCheckBox*>("1040")->setChecked(true);
    EXPECT_EQ(underlined.pixel(0, underlined.height() / 2), qRgb(255, 255, 255));
    EXPECT_EQ(d.sample().pixel(0, d.sample().height() / 2), qRgb(255, 0, 0));
    // Neither goes into the choice: the choice is what the import renders.
    d.findChild<QPushButton*>("1")->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.choice().face, "DejaVu Serif");
    EXPECT_EQ(d.choice().bold, 1);
    EXPECT_EQ(d.choice().size, 30);
}

TEST_F(FontImportDialogTest, ApplyTakesTheTypedFaceAndSize)
{
    FontImportDialog d(nullptr, digits());
    auto* size = d.findChild<QComboBox*>("1138");
    // A size typed but not yet taken (as when the box has no valid number yet) is taken by
    // Apply; the same for a face typed in full.
    size->blockSignals(true);
    size->setCurrentText("24");
    size->blockSignals(false);
    EXPECT_EQ(d.choice().size, 20);
    d.findChild<QPushButton*>("1026")->click();
    EXPECT_EQ(d.choice().size, 24);
    EXPECT_EQ(d.sample_height(), 24);
    // Help explains the dialog in a message box of its own.
    bool helped = false;
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            helped = box->text().contains("Effects and colour change the sample only");
            box->accept();
        }
    });
    d.findChild<QPushButton*>("1038")->click();
    EXPECT_TRUE(helped);
}

TEST_F(FontImportDialogTest, FacesAreListedByTheirOwnNamesAndATypedFaceIsKept)
{
    FontImportDialog d(nullptr, digits());
    auto* face = d.findChild<QComboBox*>("1136");
    // Families that several foundries make are listed once, without the foundry.
    for (const QString& f : QFontDatabase::families()) {
        const qsizetype open = f.lastIndexOf(" [");
        if (open > 0 && f.endsWith(']') && QFontDatabase::isSmoothlyScalable(f)) {
            EXPECT_EQ(face->findText(f, Qt::MatchExactly), -1) << f.toStdString();
            EXPECT_GE(face->findText(f.left(open), Qt::MatchExactly), 0) << f.toStdString();
        }
    }
    for (int i = 0; i < face->count(); ++i)
        EXPECT_FALSE(face->itemText(i).endsWith(']')) << face->itemText(i).toStdString();
    // A face that is not installed goes back as typed (put into the box here, not typed: OK
    // takes it).
    face->setCurrentText("DejaVu Serif");
    face->setEditText("No Such Face");
    EXPECT_EQ(d.choice().face, "DejaVu Serif");
    d.findChild<QPushButton*>("1")->click();
    EXPECT_EQ(d.choice().face, "No Such Face");
}

TEST_F(FontImportDialogTest, ATypedFaceThatIsNotInstalledShowsTheFaceTheImportRenders)
{
    // The import (and the compilers' WINFONT) render a face that is not installed with
    // fontconfig's substitute; the sample and the overview show that face once the name is
    // typed, not the face the dialog had before (here a typewriter face).
    const std::string missing = "Nosuchface Xyz";
    WinFontFace substitute;
    ASSERT_TRUE(winfont_face(missing, false, substitute));
    if (substitute.family == "DejaVu Sans Mono")
        GTEST_SKIP() << "fontconfig substitutes the typewriter face itself";
    for (int32_t charset : {0, -32}) {
        WinFontImport rendered = digits();
        rendered.face = missing;
        rendered.charset = charset;
        ImageList list;
        ASSERT_TRUE(winfont_render(rendered, list));
        imglist_free(list);
        EXPECT_EQ(rendered.used_face, substitute.family);

        WinFontImport start = digits();
        start.charset = charset;
        start.ranges[0] = CodeRange{65, 90, 65, 90};
        start.face = substitute.family;
        FontImportDialog want(nullptr, start);
        start.face = "DejaVu Sans Mono";
        FontImportDialog d(nullptr, start);
        ASSERT_NE(d.sample(), want.sample()) << charset;
        // Typed into the box as a person does.
        d.show();
        d.activateWindow();
        auto* face = d.findChild<QComboBox*>("1136");
        face->setFocus();
        ASSERT_TRUE(eventually_qt([&] { return face->lineEdit()->hasFocus(); }));
        face->lineEdit()->selectAll();
        QTest::keyClicks(face->lineEdit(), QString::fromStdString(missing));
        EXPECT_TRUE(eventually_qt([&] { return d.sample() == want.sample(); })) << charset;
        EXPECT_EQ(d.overview()->family(), QString::fromStdString(substitute.family));
        EXPECT_EQ(d.overview()->grab().toImage(), want.overview()->grab().toImage()) << charset;
        d.accept();
        EXPECT_EQ(d.choice().face, missing);
    }
}

TEST_F(FontImportDialogTest, UnicodeDestinationAndTheProgramsOwnParts)
{
    WinFontImport imp = digits();
    imp.charset = -33;
    imp.ranges[0] = CodeRange{0x410, 0x42F, 0x410, 0x42F};  // the Cyrillic capitals
    FontImportDialog plain(nullptr, imp, {.overview_name = "PixelForgeFontOverview"});
    EXPECT_TRUE(plain.findChild<QRadioButton*>("6820")->isChecked());
    EXPECT_EQ(plain.findChild<QLineEdit*>("6830")->text(), "33");
    EXPECT_EQ(plain.overview()->objectName(), "PixelForgeFontOverview");
    EXPECT_EQ(plain.findChild<QCheckBox*>("6870"), nullptr);
    EXPECT_FALSE(plain.use_for_editbox());
    EXPECT_EQ(plain.sample_height(), 20);
    plain.findChild<QLineEdit*>("6830")->setText("40");
    plain.accept();
    EXPECT_EQ(plain.choice().charset, -40);

    FontImportDialog lom(nullptr, digits(),
                         {.overview_name = "LomEditorFontOverview", .editbox_box = true});
    ASSERT_NE(lom.findChild<QCheckBox*>("6870"), nullptr);
    EXPECT_TRUE(lom.use_for_editbox());
    lom.findChild<QCheckBox*>("6870")->setChecked(false);
    EXPECT_FALSE(lom.use_for_editbox());
}

TEST_F(FontImportDialogTest, OverviewOpensBesideTheDialogOnTheScreen)
{
    FontImportDialog d(nullptr, digits());
    const QRect area = d.screen()->availableGeometry();
    d.move(area.left(), area.top() + 10);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    const auto room = [&] {
        return d.frameGeometry().width() + d.overview()->frameGeometry().width() + 1 <=
               area.width();
    };
    auto beside = [&] {
        return d.overview()->frameGeometry().left() == d.frameGeometry().right() + 2 &&
               d.overview()->frameGeometry().top() == d.frameGeometry().top();
    };
    // Shown once the dialog is, then placed with its frame.
    EXPECT_TRUE(eventually_qt([&] {
        return d.overview()->isVisible() && area.contains(d.overview()->frameGeometry()) &&
               beside() == room();
    }));
    // At the right edge the dialog makes room (as much as the screen has), so the overview
    // stays on the screen.
    d.move(area.right() - d.frameGeometry().width(), area.top() + 10);
    ASSERT_TRUE(eventually_qt([&] { return area.contains(d.overview()->frameGeometry()); }));
    EXPECT_EQ(beside(), room());
    d.reject();
    EXPECT_FALSE(d.overview()->isVisible());
}

// FreeType's own 1-bit rendering of every character of a face at a pixel size, or at the
// largest smaller one where its box at that size is larger than a cell's inside: its ink pixels.
std::map<char32_t, int> freetype_ink_pixels(const std::string& file,
                                            const std::vector<uint16_t>& codes, int em)
{
    std::map<char32_t, int> ink;
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&lib))
        return ink;
    if (!FT_New_Face(lib, file.c_str(), 0, &face)) {
        FT_Select_Charmap(face, FT_ENCODING_UNICODE);
        auto draw = [&](FT_UInt g, int pixels) {
            return !FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixels)) &&
                   !FT_Load_Glyph(face, g, FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) &&
                   !FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO);
        };
        const FT_Bitmap& bm = face->glyph->bitmap;
        for (const uint16_t code : codes) {
            const FT_UInt g = FT_Get_Char_Index(face, code);
            if (code < 32 || !g || !draw(g, em))
                continue;
            for (int pixels = em - 1; pixels > 0 && (int(bm.width) > FONT_OVERVIEW_CELL_W - 2 ||
                                                     int(bm.rows) > FONT_OVERVIEW_CELL_H - 2);
                 --pixels)
                draw(g, pixels);
            int n = 0;
            for (unsigned r = 0; r < bm.rows; ++r)
                for (unsigned c = 0; c < bm.width; ++c)
                    n += (bm.buffer[int64_t(r) * bm.pitch + c / 8] >> (7 - c % 8)) & 1;
            ink[code] = n;
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(lib);
    return ink;
}

// Every character the Unicode overview shows keeps all its ink inside its cell, whatever its
// face's metrics say: the black pixels inside each cell's frame are the ink FreeType draws for
// the cell's character at the size whose cell is 20 pixels. Page by page through every face's
// characters, the accented capitals of DejaVu among them.
TEST_F(FontImportDialogTest, UnicodeOverviewKeepsAllTheInkOfEveryCharacterInItsCell)
{
    const std::string dejavu = "/usr/share/fonts/truetype/dejavu/";
    const struct {
        const char* face;
        std::string file;
    } faces[] = {
        {"DejaVu Sans", dejavu + "DejaVuSans.ttf"},
        {"DejaVu Sans Mono", dejavu + "DejaVuSansMono.ttf"},
        {"DejaVu Serif", dejavu + "DejaVuSerif.ttf"},
        {"Times", "/usr/share/fonts/opentype/urw-base35/NimbusRoman-Regular.otf"},
        {"Liberation Sans", "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"},
    };
    for (const auto& f : faces) {
        SCOPED_TRACE(f.face);
        if (!std::filesystem::exists(f.file))
            continue;
        WinFontFace found;
        if (!winfont_face(f.face, false, found) || found.file != f.file)
            continue;  // fontconfig gives another face for the name here
        WinFontImport imp = digits();
        imp.face = f.face;
        imp.charset = -32;
        imp.ranges[0] = CodeRange{0, 0, 0xC0, 0xDD};
        FontImportDialog d(nullptr, imp);
        FontOverviewWindow* view = d.overview();
        LabelFont cell;
        ASSERT_TRUE(cell.open(f.face, 20));
        // The overview's list: the control codes, then every character of the face.
        std::vector<uint16_t> list(32);
        for (uint16_t c = 0; c < 32; ++c)
            list[c] = c;
        const std::vector<uint16_t> codes = font_unicode_codes(f.file);
        list.insert(list.end(), codes.begin(), codes.end());
        const std::map<char32_t, int> ink = freetype_ink_pixels(f.file, codes, cell.em_pixels());
        QScrollBar* scroll = view->scroll_bar();
        int checked = 0;
        for (int page = scroll->minimum(); page <= scroll->maximum();
             page = std::min(page + FONT_OVERVIEW_ROWS, scroll->maximum() + 1)) {
            scroll->setValue(page);
            const QImage shot = view->grab().toImage();
            for (int i = 0; i < FONT_OVERVIEW_COLUMNS * FONT_OVERVIEW_ROWS; ++i) {
                const size_t pos = size_t(FONT_OVERVIEW_COLUMNS * (page + 1) + i);
                if (pos >= list.size())
                    break;
                const auto want = ink.find(list[pos]);
                if (want == ink.end())
                    continue;
                const QRect inside = QRect(i % FONT_OVERVIEW_COLUMNS * FONT_OVERVIEW_CELL_W,
                                           i / FONT_OVERVIEW_COLUMNS * FONT_OVERVIEW_CELL_H,
                                           FONT_OVERVIEW_CELL_W, FONT_OVERVIEW_CELL_H)
                                         .adjusted(1, 1, -1, -1);
                EXPECT_EQ(ink_pixels(shot.copy(inside), qRgb(0, 0, 0)), want->second)
                    << "U+" << std::hex << list[pos];
                ++checked;
            }
        }
        EXPECT_GT(checked, 200);
    }
}

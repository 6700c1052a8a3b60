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

#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>

#include <iconv.h>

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

// Types a face into the dialog's face box as a person does (the dialog shown and active, the
// box's text selected first); the box.
QComboBox* type_face(FontImportDialog& d, const QString& typed)
{
    d.show();
    d.activateWindow();
    auto* face = d.findChild<QComboBox*>("1136");
    face->setFocus();
    EXPECT_TRUE(eventually_qt([&] { return face->lineEdit()->hasFocus(); }));
    face->lineEdit()->selectAll();
    QTest::keyClicks(face->lineEdit(), typed);
    return face;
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

// Enter is the dialog's OK, also in the face box: the face typed there is imported and the
// dialog ends (Apply takes a typed face and stays).
TEST_F(FontImportDialogTest, EnterInTheFaceBoxEndsTheDialogWithTheTypedFace)
{
    for (const char* typed : {"DejaVu Serif", "Nosuchface Xyz"}) {
        FontImportDialog d(nullptr, digits());
        QComboBox* face = type_face(d, typed);
        QTest::keyClick(face->lineEdit(), Qt::Key_Return);
        EXPECT_EQ(d.result(), QDialog::Accepted) << typed;
        EXPECT_FALSE(d.isVisible()) << typed;
        EXPECT_EQ(d.choice().face, typed);
    }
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
        type_face(d, QString::fromStdString(missing));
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

namespace {

// The room a character's ink has in a grid cell: the inside of its frame less a blank column
// or row on each side, so that no ink touches the frame (where it would look like the frame).
constexpr int ROOM_W = FONT_OVERVIEW_CELL_W - 4;
constexpr int ROOM_H = FONT_OVERVIEW_CELL_H - 4;

// A 1-bit picture cut down to its ink: the columns and rows from the first inked one to the
// last, and where they stood in the picture.
struct InkBox {
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<bool> on;  // width x height, row by row

    bool blank() const { return width == 0; }
    // The same shape, wherever it stands.
    bool same_shape(const InkBox& o) const
    {
        return width == o.width && height == o.height && on == o.on;
    }
    std::string text() const
    {
        std::string s;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                s += on[size_t(y * width + x)] ? '#' : '.';
            s += '\n';
        }
        return s;
    }
};

template <class Inked> InkBox ink_box(int width, int height, Inked inked)
{
    int left = width, right = -1, top = height, bottom = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (inked(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    InkBox box;
    if (right < 0)
        return box;
    box.left = left;
    box.top = top;
    box.width = right - left + 1;
    box.height = bottom - top + 1;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            box.on.push_back(inked(x, y));
    return box;
}

// FreeType's own 1-bit rendering (hinted for monochrome) of a face's characters, each on its
// own: the glyph's whole bitmap at a pixel size, or where that bitmap is wider or higher than
// a cell's room, at the largest smaller size at which it is not.
class FreeTypeGlyphs {
public:
    explicit FreeTypeGlyphs(const std::string& file)
    {
        if (!FT_Init_FreeType(&lib_) && !FT_New_Face(lib_, file.c_str(), 0, &face_))
            FT_Select_Charmap(face_, FT_ENCODING_UNICODE);
    }
    ~FreeTypeGlyphs()
    {
        if (face_)
            FT_Done_Face(face_);
        if (lib_)
            FT_Done_FreeType(lib_);
    }
    FreeTypeGlyphs(const FreeTypeGlyphs&) = delete;
    FreeTypeGlyphs& operator=(const FreeTypeGlyphs&) = delete;

    // The ink of a code point's glyph (blank for a glyph without ink, such as a space);
    // nullopt where the face has no glyph for it.
    std::optional<InkBox> ink(char32_t code, int em)
    {
        const FT_UInt g = face_ ? FT_Get_Char_Index(face_, code) : 0;
        if (!g)
            return std::nullopt;
        const FT_Bitmap& bm = face_->glyph->bitmap;
        bool drawn = draw(g, em);
        for (int pixels = em - 1;
             drawn && pixels > 0 && (int(bm.width) > ROOM_W || int(bm.rows) > ROOM_H); --pixels)
            drawn = draw(g, pixels);
        if (!drawn)
            return std::nullopt;
        return ink_box(int(bm.width), int(bm.rows), [&](int x, int y) {
            return (bm.buffer[int64_t(y) * bm.pitch + x / 8] >> (7 - x % 8)) & 1;
        });
    }

private:
    bool draw(FT_UInt g, int pixels)
    {
        return !FT_Set_Pixel_Sizes(face_, 0, FT_UInt(pixels)) &&
               !FT_Load_Glyph(face_, g, FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) &&
               !FT_Render_Glyph(face_->glyph, FT_RENDER_MODE_MONO);
    }
    FT_Library lib_ = nullptr;
    FT_Face face_ = nullptr;
};

// The Unicode code point of a byte of Windows code page 1252 (ANSI), 0 where it has none.
char32_t ansi_code_point(uint8_t byte)
{
    iconv_t cd = iconv_open("UTF-32LE", "CP1252");
    if (cd == iconv_t(-1))
        return 0;
    char in = char(byte);
    char out[8];
    char* ip = &in;
    char* op = out;
    size_t il = 1, ol = sizeof out;
    char32_t cp = 0;
    if (iconv(cd, &ip, &il, &op, &ol) != size_t(-1) && ol == sizeof out - 4)
        std::memcpy(&cp, out, 4);
    iconv_close(cd);
    return cp;
}

// The faces the overview is looked at in, where fontconfig finds them under their names.
struct OverviewFace {
    const char* face;
    std::string file;
};
std::vector<OverviewFace> overview_faces()
{
    const std::string dejavu = "/usr/share/fonts/truetype/dejavu/";
    const OverviewFace faces[] = {
        {"DejaVu Sans", dejavu + "DejaVuSans.ttf"},
        {"DejaVu Sans Mono", dejavu + "DejaVuSansMono.ttf"},
        {"DejaVu Serif", dejavu + "DejaVuSerif.ttf"},
        {"Times", "/usr/share/fonts/opentype/urw-base35/NimbusRoman-Regular.otf"},
        {"Liberation Sans", "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"},
    };
    std::vector<OverviewFace> found;
    for (const OverviewFace& f : faces) {
        WinFontFace face;
        if (std::filesystem::exists(f.file) && winfont_face(f.face, false, face) &&
            face.file == f.file)
            found.push_back(f);
    }
    return found;
}

// Checks the cells of one screenful of the overview: each cell shows FreeType's whole glyph of
// its character (code_at: the code point of a grid index, 0 for none) at the pixel size em,
// all of its ink inside the frame with a blank column or row between them. Faults are
// collected into `faults`.
void check_cells(const QImage& shot, const std::function<char32_t(int)>& code_at,
                 FreeTypeGlyphs& freetype, int em, std::vector<std::string>& faults, int& checked)
{
    for (int i = 0; i < FONT_OVERVIEW_COLUMNS * FONT_OVERVIEW_ROWS; ++i) {
        const QPoint at(i % FONT_OVERVIEW_COLUMNS * FONT_OVERVIEW_CELL_W,
                        i / FONT_OVERVIEW_COLUMNS * FONT_OVERVIEW_CELL_H);
        // Black inside the frame: the cell's ink.
        const InkBox got = ink_box(FONT_OVERVIEW_CELL_W, FONT_OVERVIEW_CELL_H, [&](int x, int y) {
            return x > 0 && y > 0 && x < FONT_OVERVIEW_CELL_W - 1 && y < FONT_OVERVIEW_CELL_H - 1 &&
                   shot.pixel(at + QPoint(x, y)) == qRgb(0, 0, 0);
        });
        const char32_t code = code_at(i);
        const std::optional<InkBox> want = code ? freetype.ink(code, em) : std::optional<InkBox>();
        ++checked;
        std::ostringstream fault;
        if (!want || want->blank()) {
            if (!got.blank())
                fault << "ink where FreeType draws none:\n" << got.text();
        } else if (!got.same_shape(*want)) {
            fault << "not FreeType's glyph; shown:\n"
                  << got.text() << "FreeType:\n"
                  << want->text();
        } else if (got.left < 2 || got.top < 2 || got.left + got.width > FONT_OVERVIEW_CELL_W - 2 ||
                   got.top + got.height > FONT_OVERVIEW_CELL_H - 2) {
            fault << "ink against the frame (columns " << got.left << ".."
                  << got.left + got.width - 1 << ", rows " << got.top << ".."
                  << got.top + got.height - 1 << " of 0.." << FONT_OVERVIEW_CELL_W - 1 << ", 0.."
                  << FONT_OVERVIEW_CELL_H - 1 << ")";
        }
        if (!fault.str().empty()) {
            char name[16];
            std::snprintf(name, sizeof name, "U+%04X", unsigned(code));
            faults.push_back(std::string(name) + ": " + fault.str());
        }
    }
}

void report_faults(const std::vector<std::string>& faults, const std::string& view)
{
    EXPECT_TRUE(faults.empty()) << view << ": " << faults.size() << " cells wrong, the first:\n"
                                << (faults.empty() ? "" : faults.front())
                                << (faults.size() > 1 ? "\n" + faults[1] : "")
                                << (faults.size() > 2 ? "\n" + faults[2] : "");
}

}  // namespace

// What each view of the overview paints, grabbed from the window: every character is FreeType's
// whole glyph at the size whose cell is 20 pixels (smaller where it would not fit), all its ink
// inside its cell with a blank row or column to the frame: DejaVu's accented capitals and
// Sans Mono's dots and rings, the per mille sign and the OE ligature of the ANSI set among them.
// The ANSI set's one screen, and the Unicode view page by page through every character.
TEST_F(FontImportDialogTest, EveryCharacterEitherViewShowsIsTheWholeGlyphClearOfTheFrame)
{
    const std::vector<OverviewFace> faces = overview_faces();
    ASSERT_GE(faces.size(), 3U) << "the DejaVu faces are not found under their names";
    for (const OverviewFace& f : faces) {
        SCOPED_TRACE(f.face);
        LabelFont cell;
        ASSERT_TRUE(cell.open(f.face, 20));
        const int em = cell.em_pixels();
        FreeTypeGlyphs freetype(f.file);

        WinFontImport imp = digits();
        imp.face = f.face;
        imp.ranges[0] = CodeRange{0, 0, 32, 127};
        {
            FontImportDialog d(nullptr, imp);  // ANSI: the codes 32..255 on one screen
            std::vector<std::string> faults;
            int checked = 0;
            check_cells(
                d.overview()->grab().toImage(),
                [](int i) { return ansi_code_point(uint8_t(32 + i)); }, freetype, em, faults,
                checked);
            EXPECT_EQ(checked, 224);
            report_faults(faults, "ANSI");
        }

        imp.charset = -32;
        imp.ranges[0] = CodeRange{0, 0, 0xC0, 0xDD};
        FontImportDialog d(nullptr, imp);
        // The overview's list: the control codes, then every character of the face.
        std::vector<uint16_t> list(32);
        for (uint16_t c = 0; c < 32; ++c)
            list[c] = c;
        const std::vector<uint16_t> codes = font_unicode_codes(f.file);
        list.insert(list.end(), codes.begin(), codes.end());
        QScrollBar* scroll = d.overview()->scroll_bar();
        std::vector<std::string> faults;
        int checked = 0;
        for (int page = scroll->minimum(); page <= scroll->maximum();
             page = std::min(page + FONT_OVERVIEW_ROWS, scroll->maximum() + 1)) {
            scroll->setValue(page);
            check_cells(
                d.overview()->grab().toImage(),
                [&](int i) -> char32_t {
                    const size_t pos = size_t(FONT_OVERVIEW_COLUMNS * (page + 1) + i);
                    return pos < list.size() && list[pos] >= 32 ? list[pos] : 0;
                },
                freetype, em, faults, checked);
        }
        EXPECT_GT(checked, 500);
        report_faults(faults, "Unicode");
    }
}

// The designer's dialog on Qt's offscreen platform: start, controls, pictures, the preview's
// animation and outline, saving and loading.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QSlider>
#include <QTest>

#include "eventually_qt.h"
#include "gauge_controls.h"
#include "gauge_fixture.h"
#include "gauge_place.h"
#include "gauge_preview.h"
#include "imaging/codecs/png_write.h"
#include "imaging/formats/i16_block.h"
#include "imaging/picture/depth.h"
#include "instrument/ins_file.h"
#include "gaugemaker/core/ins_raster.h"
#include "gaugemaker/core/ins_save.h"
#include "hostile_lists.h"
#include "ins_fixture.h"
#include "platform/file_io.h"
#include "paint_count.h"

namespace {

QString label_text(const GaugeFixture& fx, int id)
{
    return static_cast<QLabel*>(fx.dialog->control(id))->text();
}

QSlider* slider(const GaugeFixture& fx, int id)
{
    return static_cast<QSlider*>(fx.dialog->control(id));
}

// An instrument file of the default instrument with one change.
std::string saved_instrument(const GaugeFixture& fx, const std::string& name, int32_t angle_begin)
{
    auto m = std::make_unique<InstrumentModel>();
    m->settings = ins_settings_defaults();
    m->settings.angle_begin = angle_begin;
    m->settings.resolution = INS_RES_MAIN_SCALE;
    m->font_file = GAUGE_TEST_FONT;
    const std::string path = fx.file(name);
    EXPECT_EQ(ins_save(*m, path, {}), InsError::NONE);
    return path;
}

TEST(GaugeDialog, MissingFileGivesTheDefaultsUnderItsNameMarked)
{
    GaugeFixture fx;
    fx.start({fx.file("new gauge.I16")});
    InsDesigner& d = fx.dialog->designer();
    EXPECT_EQ(d.model.settings, ins_settings_defaults());
    EXPECT_EQ(fx.dialog->windowTitle(), "Instrument Editor - new gauge.I16 *");
    EXPECT_TRUE(fx.prompts.messages.empty());
    EXPECT_EQ(label_text(fx, GID_IMAGES), "105 images");
    ASSERT_NE(fx.dialog->preview(), nullptr);
    EXPECT_EQ(fx.dialog->preview()->windowTitle(),
              QString::asprintf("%dx%d, RP:%d,%d", d.model.geo.w, d.model.geo.h, d.model.geo.rp_x,
                                d.model.geo.rp_y));
}

TEST(GaugeDialog, NumbersReadFromAFileStayWithinTheSlidersRanges)
{
    // What a file holds is clamped to the ranges of the sliders themselves (a circle's radius
    // to at least its slider's range, as it follows the indicator's length).
    for (int i = 0; i < GAUGE_SLIDER_COUNT; ++i) {
        const GaugeSlider& row = GAUGE_SLIDERS[i];
        for (const int32_t stored : {INT32_MIN, row.min, row.max, INT32_MAX}) {
            InstrumentSettings s = ins_settings_defaults();
            row.field(s) = stored;
            ins_settings_clamp(s);
            const int32_t taken = row.field(s);
            if (row.kind == GaugeSliderKind::CIRCLE && stored != row.min && stored != row.max)
                EXPECT_TRUE(stored < 0 ? taken <= row.min : taken >= row.max) << row.label;
            else
                EXPECT_EQ(taken, std::clamp(stored, int32_t(row.min), int32_t(row.max)))
                    << row.label << " " << stored;
        }
    }
}

TEST(GaugeDialog, SlidersShowTheirValuesAndAnglesMoveInFives)
{
    GaugeFixture fx;
    const std::string path = saved_instrument(fx, "a17.I16", 17);
    fx.start({path});
    InsDesigner& d = fx.dialog->designer();
    EXPECT_FALSE(d.modified);
    EXPECT_EQ(slider(fx, 7230)->value(), 3);
    EXPECT_EQ(label_text(fx, 7231), "17");
    slider(fx, 7230)->setValue(-4);
    EXPECT_EQ(d.model.settings.angle_begin, -20);
    EXPECT_EQ(label_text(fx, 7231), "-20");
    EXPECT_TRUE(d.modified);
    EXPECT_TRUE(fx.dialog->windowTitle().endsWith(" *"));
    // X and Y show half their value.
    slider(fx, 7441)->setValue(150);
    EXPECT_EQ(d.model.settings.static_x, 150);
    EXPECT_EQ(label_text(fx, 7442), "75");
}

TEST(GaugeDialog, CirclesFollowTheIndicatorWhenConnected)
{
    GaugeFixture fx;
    fx.start();
    InsDesigner& d = fx.dialog->designer();
    slider(fx, 7242)->setValue(110);  // no circle set: none moves
    EXPECT_EQ(d.model.settings.circle_size, (std::array<int32_t, 3>{0, 0, 0}));
    slider(fx, 7571)->setValue(40);
    slider(fx, 7242)->setValue(60);
    EXPECT_EQ(d.model.settings.circle_size[INS_CIRCLE_MIDDLE], -10);
    EXPECT_EQ(slider(fx, 7571)->value(), 0);  // the slider stops at its end
    slider(fx, 7242)->setValue(100);
    EXPECT_EQ(d.model.settings.circle_size[INS_CIRCLE_MIDDLE], 30);
    EXPECT_EQ(d.model.settings.circle_size[INS_CIRCLE_REAR], 0);
}

TEST(GaugeDialog, SubRingColourKeepsTheRingOffWhileItsBoxIsClear)
{
    GaugeFixture fx;
    fx.start();
    InstrumentSettings& s = fx.dialog->designer().model.settings;
    static_cast<QCheckBox*>(fx.dialog->control(7351))->click();
    EXPECT_TRUE(s.sub_ring & INS_RING_OFF);
    fx.prompts.colours.push_back(QColor(10, 20, 30));
    static_cast<QAbstractButton*>(fx.dialog->control(7350))->click();
    EXPECT_EQ(s.sub_ring, rgb_colorref(10, 20, 30) | INS_RING_OFF);
    EXPECT_FALSE(s.main_ring & INS_RING_OFF);
    // The transparent colour is in use after its chooser, even when cancelled.
    static_cast<QAbstractButton*>(fx.dialog->control(GID_TRANSPARENT))->click();
    EXPECT_TRUE(s.transparent & INS_TRANSPARENT_USED);
    EXPECT_TRUE(static_cast<QCheckBox*>(fx.dialog->control(GID_USE))->isChecked());
}

TEST(GaugeDialog, FramePictureWithAKeyTicksUse)
{
    GaugeFixture fx;
    fx.start();
    DibImage pic = gauge_test_picture();
    const BgrTriple key{0, 255, 0};
    ASSERT_TRUE(png_write(pic, &key, 1, fx.file("frame.png")));
    fx.prompts.files.push_back(QString::fromStdString(fx.file("frame.png")));
    fx.dialog->import_command(INS_PICTURE_FRAME);
    const InstrumentSettings& s = fx.dialog->designer().model.settings;
    EXPECT_EQ(s.transparent, rgb_colorref(0, 255, 0) | INS_TRANSPARENT_USED);
    EXPECT_TRUE(static_cast<QCheckBox*>(fx.dialog->control(GID_USE))->isChecked());
    EXPECT_EQ(label_text(fx, GID_FRAME_NAME), "frame.png");
    EXPECT_TRUE(fx.dialog->control(GID_FRAME_CLEAR)->isEnabled());
    EXPECT_EQ(fx.dialog->designer().folders.border, fx.dir + "/");
    fx.dialog->clear_command(INS_PICTURE_FRAME);
    EXPECT_EQ(label_text(fx, GID_FRAME_NAME), "");
    EXPECT_FALSE(fx.dialog->control(GID_FRAME_CLEAR)->isEnabled());
}

TEST(GaugeDialog, PreviewAnimatesBackAndForthAndTakesTheGaugesOutline)
{
    GaugeFixture fx;
    fx.start();
    InsDesigner& d = fx.dialog->designer();
    d.model.settings.transparent = rgb_colorref(255, 255, 255) | INS_TRANSPARENT_USED;
    d.model.settings.resolution = INS_RES_MAIN_SCALE;  // 7 frames
    ASSERT_TRUE(ins_apply_changes(d, 1, false));
    fx.dialog->refresh();
    GaugePreview* p = fx.dialog->preview();
    p->picture_changed();
    ASSERT_EQ(d.shown_frame, 1);
    ASSERT_TRUE(p->start_animation());
    EXPECT_EQ(p->period_ms(), 320);
    std::vector<int> seen;
    for (int i = 0; i < 14; ++i) {
        p->step();
        seen.push_back(d.shown_frame);
    }
    EXPECT_EQ(seen, (std::vector<int>{2, 3, 4, 5, 6, 7, 6, 5, 4, 3, 2, 1, 2, 3}));
    // The outline is every pixel that is not the transparent white.
    const QRegion outline = p->outline();
    const DibImage& pic = d.preview_picture;
    long differ = 0, kept = 0;
    for (int y = 0; y < pic.height(); ++y)
        for (int x = 0; x < pic.width(); ++x) {
            const bool in = outline.contains(QPoint(x, y));
            kept += in;
            differ += in != (dib_pixel(pic, x, y) != 0xFFFFFFu);
        }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(kept, 100);
    p->stop_animation();
    EXPECT_EQ(d.anim_mode, InsAnimMode::IDLE);
    EXPECT_EQ(d.shown_frame, 1);
    // Right after a drag, before its release, a click does not animate.
    d.shown_frame = 0;
    EXPECT_FALSE(p->start_animation());
    // Nor while a save runs.
    d.shown_frame = 1;
    d.saving = true;
    EXPECT_FALSE(p->start_animation());
    d.saving = false;
}

TEST(GaugeDialog, PreviewShowsTheWholePictureOnTheScreen)
{
    // Beside the dialog's frame on its right, else its left, level with its top; else below
    // it; with room on no side, where the dialog covers the least of it: on a 640 x 480
    // screen the far corner, against the right edge where the dialog covers all of the screen.
    const QRect area(0, 0, 1280, 1024), vga(0, 0, 640, 480);
    const QSize size(250, 170);
    EXPECT_EQ(gauge_preview_place(QRect(100, 50, 800, 700), size, area), QPoint(901, 50));
    EXPECT_EQ(gauge_preview_place(QRect(400, 50, 800, 700), size, area), QPoint(149, 50));
    EXPECT_EQ(gauge_preview_place(QRect(100, 50, 1100, 700), size, area), QPoint(100, 751));
    EXPECT_EQ(gauge_preview_place(QRect(100, 900, 800, 700), size, area), QPoint(901, 854));
    EXPECT_EQ(gauge_preview_place(QRect(0, 0, 500, 400), size, vga), QPoint(390, 310));
    EXPECT_EQ(gauge_preview_place(QRect(0, 0, 851, 760), size, vga), QPoint(390, 0));

    // The designer's own preview: the picture whole inside the screen, the window as large as
    // the picture (the outermost labels stand on its first and last columns).
    GaugeFixture fx;
    fx.start();
    GaugePreview* p = fx.dialog->preview();
    ASSERT_TRUE(eventually_qt([&] { return p->isVisible(); }));
    const DibImage& pic = fx.dialog->designer().preview_picture;
    EXPECT_EQ(p->size(), QSize(pic.width(), pic.height()));
    EXPECT_TRUE(p->screen()->availableGeometry().contains(p->frameGeometry()));
    // Moved partly off the screen, the next picture brings it back.
    p->move(p->screen()->availableGeometry().right() - 20, 10);
    p->picture_changed();
    EXPECT_TRUE(p->screen()->availableGeometry().contains(p->frameGeometry()));
}

TEST(GaugeDialog, SaveAndExitWritesAFileTheCoreReadsBack)
{
    GaugeFixture fx;
    const std::string path = fx.file("out.I16");
    fx.start({path});
    slider(fx, 7140)->setValue(9);
    fx.dialog->save_exit_command();
    EXPECT_TRUE(fx.dialog->saved_and_closed());
    EXPECT_FALSE(fx.dialog->isVisible());
    InstrumentFile f;
    ASSERT_EQ(ins_file_read(path, f), InsError::NONE);
    const InsSettingsIntake in = ins_settings_take(f.settings_block);
    EXPECT_EQ(in.settings.rp_size, 9);
    EXPECT_EQ(f.image_block[17], 105);
}

TEST(GaugeDialog, FailedSaveKeepsTheDesignerOpenAndMarked)
{
    GaugeFixture fx;
    fx.start({fx.file("missing-folder/out.I16")});
    fx.dialog->save_exit_command();
    EXPECT_FALSE(fx.dialog->saved_and_closed());
    EXPECT_TRUE(fx.dialog->isVisible());
    EXPECT_TRUE(fx.dialog->designer().modified);
    ASSERT_EQ(fx.prompts.messages.size(), 1u);
    EXPECT_TRUE(fx.prompts.messages[0].startsWith("Cannot save"));
}

TEST(GaugeDialog, ARefusedPictureKeepsTheOneInPlaceAndSaysWhy)
{
    GaugeFixture fx;
    const std::string path = saved_instrument(fx, "gauge.I16", 0);
    fx.start({path});
    ASSERT_TRUE(png_write(gauge_test_picture(), nullptr, 0, fx.file("back.png")));
    ASSERT_TRUE(file_write_replace(fx.file("long.gif"), hostile_lists::gif_frames(4, 4, 300)));
    fx.prompts.files.push_back(QString::fromStdString(fx.file("back.png")));
    fx.dialog->import_command(INS_PICTURE_BACKGROUND);
    // Saved with its picture: unchanged from here on.
    fx.prompts.files.push_back(QString::fromStdString(path));
    fx.dialog->save_as_command();
    InsDesigner& d = fx.dialog->designer();
    ASSERT_FALSE(d.modified);
    const DibBlock picture = d.model.pictures[INS_PICTURE_BACKGROUND].packed;
    ASSERT_FALSE(picture.empty());
    const QString title = fx.dialog->windowTitle();

    // Chosen in the dialog, and dropped on the background: refused, told why, nothing changed.
    fx.prompts.files.push_back(QString::fromStdString(fx.file("long.gif")));
    fx.dialog->import_command(INS_PICTURE_BACKGROUND);
    QWidget* bg = fx.dialog->control(GID_BACKGROUND);
    fx.dialog->drop_file(fx.file("long.gif"), bg->mapTo(fx.dialog.get(), QPoint(5, 5)));
    ASSERT_EQ(fx.prompts.messages.size(), 2u);
    for (const QString& m : fx.prompts.messages) {
        EXPECT_TRUE(m.startsWith("Cannot import the picture\n" +
                                 QString::fromStdString(fx.file("long.gif"))))
            << m.toStdString();
        EXPECT_TRUE(m.contains("300 images")) << m.toStdString();
    }
    EXPECT_EQ(d.model.pictures[INS_PICTURE_BACKGROUND].packed, picture);
    EXPECT_EQ(label_text(fx, GID_PICTURE_NAME), "back.png");
    EXPECT_EQ(fx.dialog->windowTitle(), title);
    // Save+Exit writes the picture that is in place under its own name.
    fx.dialog->save_exit_command();
    ASSERT_TRUE(fx.dialog->saved_and_closed());
    auto m = ins_test_model();
    ASSERT_EQ(ins_model_load(*m, path).error, InsError::NONE);
    EXPECT_EQ(m->settings.picture[INS_PICTURE_BACKGROUND].name, "back.png");
    EXPECT_EQ(m->pictures[INS_PICTURE_BACKGROUND].packed, picture);
}

TEST(GaugeDialog, AFileHandedOverThatDoesNotExistYetIsANewInstrumentAsAtTheStart)
{
    GaugeFixture fx;
    const std::string path = saved_instrument(fx, "gauge.I16", -90);
    fx.start({path});
    fx.dialog->load_file(fx.file("new gauge.I16"));  // what a second start hands over
    InsDesigner& d = fx.dialog->designer();
    EXPECT_TRUE(fx.prompts.messages.empty());
    EXPECT_EQ(d.model.settings, ins_settings_defaults());
    EXPECT_EQ(fx.dialog->windowTitle(), "Instrument Editor - new gauge.I16 *");
    EXPECT_EQ(label_text(fx, GID_IMAGES), "105 images");
    EXPECT_EQ(slider(fx, 7230)->value(), -60 / 5);
    fx.dialog->save_exit_command();
    ASSERT_TRUE(fx.dialog->saved_and_closed());
    EXPECT_TRUE(std::filesystem::exists(fx.file("new gauge.I16")));
}

TEST(GaugeDialog, AnOlderLayoutWithARefusedPictureIsToldAtTheStartAsWhenHandedOver)
{
    GaugeFixture fx;
    ASSERT_TRUE(file_write_replace(fx.file("empty.gif"), hostile_lists::gif_frames(4, 4, 3, 1)));
    const std::string path = fx.file("old.I16");
    ASSERT_TRUE(file_write_replace(path, ins_old_layout_file("empty.gif", "")));
    fx.start({path});
    ASSERT_EQ(fx.prompts.messages.size(), 1u);
    EXPECT_TRUE(fx.prompts.messages[0].contains("image 2 is 0 x 0 dots"))
        << fx.prompts.messages[0].toStdString();
    EXPECT_EQ(label_text(fx, GID_PICTURE_NAME), "empty.gif");
    GaugeFixture running;
    running.start();
    running.dialog->load_file(path);
    ASSERT_EQ(running.prompts.messages.size(), 1u);
    EXPECT_EQ(running.prompts.messages[0], fx.prompts.messages[0]);
}

TEST(GaugeDialog, StartedNearTheScreensEdgesTheDialogStaysOnTheScreen)
{
    // The macro editor passes its client origin: low on the screen the dialog would run past
    // the bottom edge, and its buttons could not be reached. Each way the dialog fits it stays
    // inside the screen; where it does not (Qt's offscreen screen is 800 x 600) its left or top
    // edge stays on the screen. (Also run under a real X server, 1280 x 1024.)
    GaugeFixture probe;
    probe.start();
    const QRect area = probe.dialog->screen()->availableGeometry();
    const QSize size = probe.dialog->frameGeometry().size();
    const bool fits_x = size.width() <= area.width(), fits_y = size.height() <= area.height();
    const struct {
        int x, y;
    } starts[] = {{area.right() - size.width() / 2, area.bottom() - size.height() / 2},
                  {area.left() + 10, area.bottom() - 40},
                  {area.left() - 300, area.top() - 300}};
    // Once the window manager's frame is known.
    const auto placed = [&](const QRect& frame) {
        return (fits_x ? frame.left() >= area.left() && frame.right() <= area.right()
                       : frame.left() == area.left()) &&
               (fits_y ? frame.top() >= area.top() && frame.bottom() <= area.bottom()
                       : frame.top() == area.top());
    };
    for (const auto& c : starts) {
        GaugeFixture fx;
        fx.start({fx.file("g.I16"), std::to_string(c.x), std::to_string(c.y)});
        EXPECT_TRUE(eventually_qt([&] { return placed(fx.dialog->frameGeometry()); }))
            << c.x << "," << c.y << ": " << fx.dialog->frameGeometry().x() << ","
            << fx.dialog->frameGeometry().y() << " on " << area.width() << "x" << area.height();
        QWidget* button = fx.dialog->control(GID_SAVE_EXIT);
        if (fits_y) {
            EXPECT_TRUE(area.contains(QRect(button->mapToGlobal(QPoint(0, 0)), button->size())));
        }
    }
    // Where it fits, the dialog opens where it was asked to.
    if (fits_x && fits_y) {
        GaugeFixture fx;
        fx.start(
            {fx.file("g.I16"), std::to_string(area.left() + 20), std::to_string(area.top() + 10)});
        EXPECT_EQ(fx.dialog->pos(), QPoint(area.left() + 25, area.top() + 20));
    }
}

TEST(GaugeDialog, UnreadableFileKeepsTheSettingsAndTheName)
{
    GaugeFixture fx;
    const std::string good = saved_instrument(fx, "good.I16", -90);
    fx.start({good});
    ASSERT_TRUE(file_write_replace(fx.file("bad.I16"), std::vector<uint8_t>{1, 2, 3, 4, 5}));
    fx.prompts.files.push_back(QString::fromStdString(fx.file("bad.I16")));
    fx.dialog->load_command();
    InsDesigner& d = fx.dialog->designer();
    EXPECT_EQ(d.current_file, good);
    EXPECT_EQ(d.model.settings.angle_begin, -90);
    EXPECT_FALSE(d.modified);
    ASSERT_EQ(fx.prompts.messages.size(), 1u);
    // A start with a file that is there but no instrument file: defaults, untitled, told.
    GaugeFixture other;
    ASSERT_TRUE(file_write_replace(other.file("bad.I16"), std::vector<uint8_t>{1, 2, 3}));
    other.start({other.file("bad.I16")});
    EXPECT_EQ(other.dialog->windowTitle(), "Instrument Editor - Untitled *");
    EXPECT_EQ(other.prompts.messages.size(), 1u);
}

TEST(GaugeDialog, SaveAsOfAnUnchangedInstrumentCopiesItsFile)
{
    GaugeFixture fx;
    const std::string path = saved_instrument(fx, "orig.I16", 0);
    fx.start({path});
    ASSERT_FALSE(fx.dialog->designer().modified);
    fx.prompts.files.push_back(QString::fromStdString(fx.file("copy.I16")));
    fx.dialog->save_as_command();
    std::vector<uint8_t> a, b;
    ASSERT_TRUE(file_read_all(path, a, 1 << 24));
    ASSERT_TRUE(file_read_all(fx.file("copy.I16"), b, 1 << 24));
    EXPECT_EQ(a, b);
    EXPECT_EQ(fx.dialog->windowTitle(), "Instrument Editor - copy.I16");
}

TEST(GaugeDialog, DroppedFilesGoByTheirKindAndPlace)
{
    GaugeFixture fx;
    const std::string gauge = saved_instrument(fx, "DROP.i16", 30);
    fx.start();
    DibImage pic = gauge_test_picture();
    ASSERT_TRUE(png_write(pic, nullptr, 0, fx.file("back.png")));
    QWidget* bg = fx.dialog->control(GID_BACKGROUND);
    fx.dialog->drop_file(fx.file("back.png"), fx.dialog->control(GID_LOAD)->pos());
    EXPECT_TRUE(fx.dialog->designer().model.pictures[0].empty());  // the button row: nothing
    fx.dialog->drop_file(fx.file("back.png"), bg->mapTo(fx.dialog.get(), QPoint(5, 5)));
    EXPECT_FALSE(fx.dialog->designer().model.pictures[0].empty());
    fx.dialog->drop_file(gauge, QPoint(0, 0));  // lower-case extension
    EXPECT_EQ(fx.dialog->designer().model.settings.angle_begin, 30);
    EXPECT_EQ(fx.dialog->designer().current_file, gauge);
}

TEST(GaugeDialog, ChosenFontNamesItsFamilyStyleAndSize)
{
    GaugeFixture fx;
    fx.start();
    InstrumentSettings& s = fx.dialog->designer().model.settings;
    s.scale_font.charset = 238;
    QFont chosen("Nimbus Sans [URW ]");  // one foundry's face among several of the family
    chosen.setPointSize(14);
    chosen.setWeight(QFont::Bold);
    chosen.setItalic(true);
    fx.prompts.fonts.push_back(chosen);
    static_cast<QAbstractButton*>(fx.dialog->control(GID_SCALE_FONT))->click();
    EXPECT_EQ(s.scale_font,
              (InstrumentFont{
                  .face = "Nimbus Sans", .size = 14, .weight = 700, .italic = 1, .charset = 238}));
    EXPECT_EQ(static_cast<QAbstractButton*>(fx.dialog->control(GID_SCALE_FONT))->text(),
              "Nimbus Sans 14");
    EXPECT_TRUE(fx.dialog->designer().modified);
    // Cancelled: nothing changes.
    const InstrumentFont before = s.static_font;
    static_cast<QAbstractButton*>(fx.dialog->control(GID_STATIC_FONT))->click();
    EXPECT_EQ(s.static_font, before);
}

TEST(GaugeDialog, TypedLabelsAreTakenAndEnterOrEscapeEndNothing)
{
    GaugeFixture fx;
    fx.start();
    auto* edit = static_cast<QLineEdit*>(fx.dialog->control(GID_SCALE_TEXT));
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, "0;50;100");
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Escape);
    InsDesigner& d = fx.dialog->designer();
    EXPECT_EQ(d.model.settings.scale_text, "0;50;100");
    EXPECT_EQ(d.model.geo.label_count, 3);
    EXPECT_TRUE(fx.dialog->isVisible());
    EXPECT_TRUE(fx.prompts.messages.empty());
    // The close box of the preview is not the designer's end either.
    ASSERT_TRUE(eventually_qt([&] { return fx.dialog->preview()->isVisible(); }));
    fx.dialog->preview()->close();
    EXPECT_TRUE(fx.dialog->preview()->isVisible());
}

// Every pixel of a frame the file holds (RGB565, widened as the compiler's charts widen it).
DibImage widened(const DibImage& frame)
{
    DibImage out;
    EXPECT_TRUE(dib_duplicate(frame, out));
    EXPECT_TRUE(dib_to_24(out));
    return out;
}

TEST(GaugeDialog, PreviewShowsTheFramesTheFileHolds)
{
    GaugeFixture fx;
    const std::string path = fx.file("scale.I16");
    fx.start({path});
    auto* edit = static_cast<QLineEdit*>(fx.dialog->control(GID_SCALE_TEXT));
    edit->selectAll();
    QTest::keyClicks(edit, "0;10;20;30;40;50;60");
    InsDesigner& d = fx.dialog->designer();
    ASSERT_EQ(d.model.geo.label_count, 7);
    DibImage shown;
    ASSERT_TRUE(dib_duplicate(d.preview_picture, shown));
    // The window paints that picture 1:1.
    GaugePreview* p = fx.dialog->preview();
    ASSERT_TRUE(eventually_qt([&] { return p->isVisible(); }));
    EXPECT_EQ(p->grab().toImage().convertToFormat(QImage::Format_RGB32),
              gauge_image(shown).convertToFormat(QImage::Format_RGB32));

    fx.dialog->save_exit_command();
    ASSERT_TRUE(fx.dialog->saved_and_closed());
    InstrumentFile f;
    ASSERT_EQ(ins_file_read(path, f), InsError::NONE);
    ImageList stored, module;
    ASSERT_TRUE(i16_decode(stored, f.image_block, false));
    ASSERT_TRUE(i16_decode(module, f.image_block, true));
    // Frame 1 as the module shows it is the preview, pixel for pixel.
    const DibImage frame1 = widened(module.images[1]);
    ASSERT_EQ(frame1.width(), shown.width());
    ASSERT_EQ(frame1.height(), shown.height());
    // Frame 0 (the labels, the scale, the texts) is the preview wherever frame 1 does not
    // change it: the box that the file stores for frame 1.
    const DibImage frame0 = widened(stored.images[0]);
    const DibImage& box = stored.images[1];
    const QRect indicator(box.x_ppm(), box.y_ppm(), box.width(), box.height());
    long differ1 = 0, differ0 = 0, compared0 = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            differ1 += dib_pixel(frame1, x, y) != dib_pixel(shown, x, y);
            if (indicator.contains(x, y))
                continue;
            ++compared0;
            differ0 += dib_pixel(frame0, x, y) != dib_pixel(shown, x, y);
        }
    EXPECT_EQ(differ1, 0);
    EXPECT_EQ(differ0, 0);
    // The label "0" stands left of the indicator's box: it is among the pixels compared.
    EXPECT_GT(indicator.left(), 10);
    EXPECT_GT(compared0, shown.width() * shown.height() / 2);
}

TEST(GaugeDialog, AGaugeOfOneFrameIsNotRedrawnWhileItAnimates)
{
    GaugeFixture fx;
    fx.start();
    InsDesigner& d = fx.dialog->designer();
    GaugePreview* p = fx.dialog->preview();
    ASSERT_TRUE(eventually_qt([&] { return p->isVisible(); }));
    PaintCount counter(p);
    // Ticks of the animation, then whatever they asked to be drawn.
    auto paints_over_ticks = [&](int ticks) {
        QCoreApplication::processEvents();
        counter.paints = 0;
        for (int i = 0; i < ticks; ++i) {
            p->step();
            QCoreApplication::processEvents();
        }
        return counter.paints;
    };
    // Seven frames: every tick shows another one.
    d.model.settings.resolution = INS_RES_MAIN_SCALE;
    ASSERT_TRUE(ins_apply_changes(d, 1, false));
    p->picture_changed();
    ASSERT_TRUE(p->start_animation());
    EXPECT_GE(paints_over_ticks(10), 10);
    p->stop_animation();
    // A single frame (no scale, the shortest indicator): the animation runs and draws nothing.
    d.model.settings.main_segments = 0;
    d.model.settings.length_begin = 1;
    ASSERT_TRUE(ins_apply_changes(d, 1, false));
    p->picture_changed();
    ASSERT_EQ(d.model.geo.frames, 1);
    ASSERT_TRUE(p->start_animation());
    EXPECT_EQ(paints_over_ticks(10), 0);
    EXPECT_TRUE(p->animating());
    EXPECT_EQ(d.shown_frame, 1);
}

}  // namespace

// PixelForge's dialogs as a user fills them in: Import Font through the font import dialog the
// macro editor shows too (with its character overview), the Resize fields, and several names
// typed into the Open dialog.
#include "pf_fixture.h"

#include "pixelforge/core/bme_files.h"
#include "common/qt/font_import_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <filesystem>

#include <gtest/gtest.h>

TEST(PfDialogs, ImportFontChoosesCharactersInTheSharedDialog)
{
    if (!std::filesystem::exists("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))
        GTEST_SKIP() << "fonts-dejavu-core missing";
    PfFixture fx;
    PfMainWindow& w = fx.start();
    // The import state the editor starts with: ARIAL, codes 32 to 127 at 24.
    EXPECT_EQ(w.font_import().face, "ARIAL");
    EXPECT_EQ(w.font_import().ranges[0].last_code, 127);
    bool shown = false;
    fx.dialogs.import_script = [&](QDialog& d) {
        auto& font = dynamic_cast<FontImportDialog&>(d);
        shown = true;
        EXPECT_EQ(font.overview()->objectName(), "PixelForgeFontOverview");
        EXPECT_TRUE(eventually_qt([&] { return font.overview()->isVisible(); }));
        EXPECT_EQ(d.findChild<QLabel*>("6850")->text(), "32-127");
        EXPECT_EQ(d.findChild<QComboBox*>("1140")->currentText(), "DEFAULT");
        EXPECT_EQ(d.findChild<QCheckBox*>("6870"), nullptr);  // the macro editor's own box
        d.findChild<QComboBox*>("1136")->setCurrentText("DejaVu Sans");
        d.findChild<QComboBox*>("1138")->setCurrentText("16");
        // The character set ANSI, then the capitals A to F dragged in the overview (the grid's
        // first row shows code 32).
        auto* script = d.findChild<QComboBox*>("1140");
        script->setCurrentIndex(script->findText("ANSI"));
        emit script->activated(script->currentIndex());
        auto cell = [](int code) {
            const int i = code - 32;
            return QPoint(i % 16 * 21 + 10, i / 16 * 25 + 12);
        };
        FontOverviewWindow* ov = font.overview();
        QTest::mousePress(ov, Qt::LeftButton, {}, cell('A'));
        QTest::mouseMove(ov, cell('F'));
        QTest::mouseRelease(ov, Qt::LeftButton, {}, cell('F'));
        EXPECT_EQ(d.findChild<QLabel*>("6850")->text(), "65-70");
        EXPECT_EQ(font.sample_height(), 16);
        d.findChild<QPushButton*>("1")->click();
    };
    w.command(130);
    ASSERT_TRUE(shown);
    EXPECT_EQ(w.shell().current_path, "DejaVu Sans_ANSI_N_65-70_16");
    EXPECT_EQ(w.windowTitle(), "PixelForge - DejaVu Sans_ANSI_N_65-70_16 *");
    EXPECT_EQ(w.state().pictures.first, 65);
    EXPECT_EQ(w.state().pictures.count, 6);
    EXPECT_EQ(w.state().height, 16);
    // The choice is kept for the next import.
    EXPECT_EQ(w.font_import().ranges[0].first_code, 65);
    EXPECT_EQ(w.font_import().charset, 0);
}

TEST(PfDialogs, ResizeStartsWithThePictureAndKeepsItsProportions)
{
    PfFixture fx;
    PfMainWindow& w = fx.start();
    PfResizeDialog d(&w, w.shell().settings, true, 40, 20);
    EXPECT_EQ(d.width_edit()->text(), "40");
    EXPECT_EQ(d.height_edit()->text(), "20");
    EXPECT_TRUE(d.ok_button()->isEnabled());
    d.show();
    // Typing a width fills in the height, and the other way round.
    d.width_edit()->selectAll();
    QTest::keyClicks(d.width_edit(), "90");
    EXPECT_EQ(d.height_edit()->text(), "45");
    d.height_edit()->selectAll();
    QTest::keyClicks(d.height_edit(), "7");
    EXPECT_EQ(d.width_edit()->text(), "14");
    // Emptied, the other side empties too; "&Ok" then waits for a size.
    d.height_edit()->selectAll();
    QTest::keyClick(d.height_edit(), Qt::Key_Backspace);
    EXPECT_EQ(d.width_edit()->text(), "");
    EXPECT_FALSE(d.ok_button()->isEnabled());
    // Without "&proportional" each side is its own.
    d.proportional()->setChecked(false);
    QTest::keyClicks(d.width_edit(), "30");
    QTest::keyClicks(d.height_edit(), "9");
    EXPECT_EQ(d.width_edit()->text(), "30");
    EXPECT_EQ(d.height_edit()->text(), "9");
    // Ticked again: the height follows the width.
    d.proportional()->setChecked(true);
    EXPECT_EQ(d.height_edit()->text(), "15");
}

TEST(PfDialogs, OpenTakesEveryTypedNameWhateverTheFilter)
{
    PfFixture fx;
    const std::string a = fx.mono_file("pics/a.bmp", {"#."});
    const std::string b = fx.mono_file("pics/b.png", {".#"});
    QFileDialog d(nullptr, "open Bitmap...", QString::fromStdString(fx.dir / "pics"));
    d.setOption(QFileDialog::DontUseNativeDialog);
    d.setFileMode(QFileDialog::ExistingFiles);
    d.setNameFilters({"Windows Bitmaps (*.BMP *.bmp)", "Portable Network Graphics (*.PNG *.png)"});
    d.show();
    d.activateWindow();
    auto* name = d.findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    name->setFocus();
    ASSERT_TRUE(eventually_qt([&] { return name->hasFocus(); }));
    // Typed as a user types them (the dialog's list shows a.bmp only).
    QTest::keyClicks(name, "\"a.bmp\" \"b.png\" \"missing.bmp\"");
    EXPECT_EQ(pf_dialog_files(d), (std::vector<std::string>{a, b, fx.dir / "pics/missing.bmp"}));
    // One name typed: the dialog's own choice.
    name->clear();
    QTest::keyClicks(name, "a.bmp");
    EXPECT_EQ(pf_dialog_files(d), std::vector<std::string>{a});
}

TEST(PfDialogs, SaveAsReportsTheChosenEntryWhenTheDialogHidesThePatterns)
{
    PfFixture fx;
    const std::vector<FileFilter> filters = bme_save_filters(SaveList::E);
    // The entries by their whole filter and by the text the dialog shows for them.
    EXPECT_EQ(pf_filter_entry(filters, pf_filter_text(filters[6])), 7);
    EXPECT_EQ(pf_filter_entry(filters, "LOM422-C mirror BLH Bitmaps (*.BLH)"), 7);
    EXPECT_EQ(pf_filter_entry(filters, "Zolt418/422/436,LOM436/422-D Bitmaps (*.BLH)"), 6);
    EXPECT_EQ(pf_filter_entry(filters, "Something else"), 0);

    // The real dialog, as a user picks the mirrored entry and types a name.
    for (const int want : {7, 6}) {
        bool driven = false;
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            auto* types = d->findChild<QComboBox*>("fileTypeCombo");
            ASSERT_NE(types, nullptr);
            types->setCurrentIndex(want - 1);
            emit types->activated(want - 1);
            d->findChild<QLineEdit*>("fileNameEdit")->setText("out.blh");
            driven = true;
            static_cast<QDialog*>(d)->accept();  // the dialog's own OK
        });
        int entry = 1;
        const std::string name = pf_real_dialogs().save_file(nullptr, "Bitmap sichern...", filters,
                                                             entry, fx.dir / "", "", "");
        EXPECT_TRUE(driven);
        EXPECT_EQ(name, fx.dir / "out.blh");
        EXPECT_EQ(entry, want);
    }
}

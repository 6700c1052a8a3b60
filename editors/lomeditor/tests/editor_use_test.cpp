// What a user meets first: the command help of a document that opens on a comment, the size
// documents open at, and the font dialog of a WINFONT line (its sample, its overview painted
// without complaints).
#include "lom_fixture.h"

#include "common/qt/font_import_dialog.h"
#include "common/qt/status_parts.h"

#include <QLabel>
#include <QMdiArea>
#include <QTextBlock>

#include <filesystem>

#include <gtest/gtest.h>

namespace {

void caret_to(LomDocument* d, int line)
{
    d->edit()->setTextCursor(QTextCursor(d->edit()->document()->findBlockByNumber(line)));
}

// Warnings Qt prints while a piece of code runs.
struct QtWarnings {
    static inline std::vector<QString>* seen = nullptr;
    std::vector<QString> list;
    QtMessageHandler before;
    QtWarnings() : before(qInstallMessageHandler(&QtWarnings::handle)) { seen = &list; }
    ~QtWarnings()
    {
        qInstallMessageHandler(before);
        seen = nullptr;
    }
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        if (seen && type != QtDebugMsg && type != QtInfoMsg)
            seen->push_back(text);
    }
};

}  // namespace

TEST(LomUse, CommandHelpOfADocumentOpeningOnACommentAndOfUnknownCommands)
{
    LomFixture fx;
    ASSERT_TRUE(fx.start());
    LomFrame& f = *fx.frame;
    // The caret starts on the comment: its help shows once the family's table is loaded.
    f.ide_doc_open(fx.dir.write("s/demo.lmc", "; the demo\r\nZOLT436-D <Demo>\r\n#GD 1,2,3,4\r\n"
                                              "#XQ 1\r\n#GD 1,2,3,4\r\n#QQ 2\r\n"));
    LomDocument* a = f.active_document();
    ASSERT_EQ(f.command_help().family, 3);
    EXPECT_EQ(f.status()->text(0), "this is a comment line");
    // Two unknown commands one after the other: each is named.
    caret_to(a, 3);
    EXPECT_EQ(f.status()->text(0), "#XQ is not a valid command");
    caret_to(a, 5);
    EXPECT_EQ(f.status()->text(0), "#QQ is not a valid command");
    caret_to(a, 3);
    EXPECT_EQ(f.status()->text(0), "#XQ is not a valid command");
}

TEST(LomUse, DocumentsOpenAtAUsefulSize)
{
    LomFixture fx;
    const std::string a = fx.dir.write("s/a.lmc", "ZOLT436-D <Demo>\r\n");
    const std::string b = fx.dir.write("s/b.lmc", "ZOLT436-D <Demo>\r\n");
    // Named on the command line: opened before the frame is shown and laid out.
    ASSERT_TRUE(fx.start({a, b}));
    LomFrame& f = *fx.frame;
    const QSize area = f.mdi()->viewport()->size();
    ASSERT_GT(area.width(), 600);
    std::vector<LomDocument*> docs = f.documents();
    ASSERT_EQ(docs.size(), 2u);
    ASSERT_TRUE(lom_pump_until([&] { return docs[1]->width() >= area.width() * 3 / 4; }));
    for (LomDocument* d : docs) {
        EXPECT_EQ(d->size(), QSize(area.width() * 3 / 4, area.height() * 3 / 4));
        EXPECT_TRUE(f.mdi()->viewport()->rect().contains(d->geometry()));
    }
    // Cascaded: one lower and to the right of the other by as much each way.
    const QPoint step = docs[1]->pos() - docs[0]->pos();
    EXPECT_NE(step.x(), 0);
    EXPECT_EQ(std::abs(step.x()), std::abs(step.y()));
    // Opened later from the running frame: the same size.
    f.ide_doc_new();
    EXPECT_EQ(f.active_document()->size(), docs[0]->size());
}

TEST(LomUse, FontDialogOfAWinfontLineShowsItsRangeAndPaintsQuietly)
{
    if (!std::filesystem::exists("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))
        GTEST_SKIP() << "fonts-dejavu-core missing";
    LomFixture fx;
    ASSERT_TRUE(fx.start());
    LomFrame& f = *fx.frame;
    f.ide_doc_open(fx.dir.write(
        "s/f.lmc", "ZOLT418-C <T>\r\nWINFONT 2 \"DejaVu Sans\",0,0,48-57,20 ; digits\r\n"));
    bool ran = false;
    fx.prompts.dialog_scripts.push_back([&](QDialog& dialog) {
        auto& font = dynamic_cast<FontImportDialog&>(dialog);
        EXPECT_EQ(dialog.findChild<QLabel*>("6860")->text(), "10 selected characters:");
        EXPECT_EQ(font.sample_height(), 20);
        EXPECT_FALSE(font.sample().isNull());
        EXPECT_EQ(font.overview()->objectName(), "LomEditorFontOverview");
        // The overview's glyphs of a character set paint without a warning.
        QtWarnings warnings;
        (void)font.overview()->grab();
        EXPECT_TRUE(warnings.list.empty()) << warnings.list.front().toStdString();
        ran = true;
    });
    EXPECT_TRUE(fx.double_click(1, 13));
    EXPECT_TRUE(ran);
}

// Printing to a PDF file through Qt's printer; the text of every page read back with
// pdftotext.
#include "lom_fixture.h"

#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>

#include <filesystem>

#include <gtest/gtest.h>

namespace {

// The pages of a PDF file as lists of their non-empty lines.
std::vector<std::vector<std::string>> pdf_pages(const std::string& pdf)
{
    // Runs pdftotext on the file and splits its output: a newline ends a line, a form feed ends a
    // page. A page with no text still counts, so output of a lone form feed gives one empty page,
    // while no output at all gives none.
    QProcess p;
    p.start("pdftotext", {"-layout", QString::fromStdString(pdf), "-"});
    p.waitForFinished(30000);
    std::string text = p.readAllStandardOutput().toStdString();
    std::vector<std::vector<std::string>> pages(1);
    std::string line;
    for (char c : text) {
        if (c == '\f') {
            if (!line.empty())
                pages.back().push_back(line);
            line.clear();
            pages.emplace_back();
        } else if (c == '\n') {
            // The -layout option keeps the page's indentation as spaces. They are cut off here so
            // that callers can compare from the first character; lines of spaces alone are
            // dropped.
            size_t b = line.find_first_not_of(' ');
            if (b != std::string::npos)
                pages.back().push_back(line.substr(b));
            line.clear();
        } else {
            line += c;
        }
    }
    if (pages.back().empty() && line.empty())
        pages.pop_back();  // the form feed after the last page
    return pages;
}

// Plays the part of the print dialog's choices. The fixed A4 size keeps the lines per page from
// depending on the machine's default paper.
bool to_pdf(QPrinter& printer, const std::string& file)
{
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(file));
    printer.setPageSize(QPageSize(QPageSize::A4));
    return true;
}

}  // namespace

TEST(LomPrint, PagesHoldTheLinesInOrderCutAtTheWidth)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "pdftotext missing (scripts/install-deps.sh installs poppler-utils)";
    LomFixture fx;
    ASSERT_TRUE(fx.start());
    std::string text;
    const int N = 150;
    for (int i = 1; i <= N; ++i) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "line%03d", i);
        text += buf;
        if (i == 7)
            text += " " + std::string(300, 'w') + "TAIL";
        text += "\r\n";
    }
    fx.frame->ide_doc_open(fx.dir.write("p/long.lmc", text));
    std::string pdf = fx.dir / "long.pdf";
    fx.prompts.printer_setup = [&](QPrinter& p) { return to_pdf(p, pdf); };
    fx.frame->ide_print(fx.frame->active_document());
    EXPECT_TRUE(fx.frame->active_document()->isEnabled());

    std::vector<std::vector<std::string>> pages = pdf_pages(pdf);
    ASSERT_GE(pages.size(), 2u);
    size_t per_page = pages[0].size();
    ASSERT_GT(per_page, 10u);
    // Rounds up: with 60 lines a page, (150 + 59) / 60 gives 3 pages, the last one part full.
    EXPECT_EQ(pages.size(), (N + per_page - 1) / per_page);
    int next = 1;
    for (size_t p = 0; p < pages.size(); ++p) {
        if (p + 1 < pages.size()) {
            EXPECT_EQ(pages[p].size(), per_page) << "page " << p;
        }
        for (const std::string& l : pages[p]) {
            char want[16];
            std::snprintf(want, sizeof want, "line%03d", next++);
            EXPECT_EQ(l.substr(0, 7), want);
        }
    }
    EXPECT_EQ(next, N + 1);
    // The long line is cut at the page width, not wrapped.
    std::string seventh = pages[0][6];
    EXPECT_EQ(seventh.find("TAIL"), std::string::npos);
    // More than the 7 characters of "line007" must remain, so the line was cut and its long part
    // not simply dropped.
    EXPECT_GT(seventh.size(), 40u);
}

TEST(LomPrint, AnEmptyDocumentPrintsOneBlankPage)
{
    if (QStandardPaths::findExecutable("pdfinfo").isEmpty())
        GTEST_SKIP() << "pdfinfo missing";
    LomFixture fx;
    ASSERT_TRUE(fx.start());
    fx.frame->ide_doc_new();
    std::string pdf = fx.dir / "empty.pdf";
    fx.prompts.printer_setup = [&](QPrinter& p) { return to_pdf(p, pdf); };
    fx.frame->ide_print(fx.frame->active_document());
    QProcess info;
    info.start("pdfinfo", {QString::fromStdString(pdf)});
    info.waitForFinished(30000);
    // simplified() turns each run of white space into one space. The space after the 1 keeps a
    // count such as 12 from matching.
    QString out = QString::fromLatin1(info.readAllStandardOutput()).simplified();
    EXPECT_TRUE(out.contains("Pages: 1 ")) << out.toStdString();
    // A cancelled dialog prints nothing.
    fx.prompts.printer_setup = nullptr;
    // The first print's file has to go, or the check below would find it.
    std::filesystem::remove(pdf);
    fx.frame->ide_print(fx.frame->active_document());
    EXPECT_FALSE(std::filesystem::exists(pdf));
}

// Printing a document and the editor font.
#include "lom_frame.h"

#include "lomeditor/core/print_layout.h"

#include <QFontDatabase>
#include <QPainter>
#include <QPrinter>
#include <QTextBlock>

// The printer is set to one collated copy before the dialog opens, so these are the values the
// user starts from. Cancelling returns before the document is touched.
void LomFrame::ide_print(LomDocument* doc)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setCollateCopies(true);
    printer.setCopyCount(1);
    if (!prompts().print_setup(doc, printer))
        return;
    print_document(doc, printer);
}

bool LomFrame::print_document(LomDocument* doc, QPrinter& printer)
{
    // Loading has to finish first, because lines is a snapshot of the blocks taken once and the
    // page count is worked out from it.
    doc->finish_loading();
    QTextDocument* text = doc->edit()->document();
    std::vector<std::u32string> lines;
    lines.reserve(size_t(text->blockCount()));
    for (QTextBlock b = text->begin(); b.isValid(); b = b.next())
        lines.push_back(b.text().toStdU32String());
    // A document's last line break leaves an empty last block that holds no line.
    if (lines.size() > 1 && lines.back().empty())
        lines.pop_back();
    // Qt gives even an empty document one block, so that single empty line is dropped and the
    // layout is asked for 0 lines.
    if (lines.size() == 1 && lines[0].empty())
        lines.clear();

    QString title = doc->windowTitle().left(323);
    printer.setDocName(title);
    // The document is disabled while its pages are drawn, so each way out below this line has to
    // enable it again.
    doc->setEnabled(false);
    QPainter painter;
    if (!painter.begin(&printer)) {
        doc->setEnabled(true);
        return false;
    }
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(10);
    painter.setFont(font);
    // The metrics are taken for the printer, not the screen, so that character width and line
    // height are in the same units as the viewport.
    QFontMetrics fm(painter.font(), painter.device());
    QRect page = painter.viewport();
    PrintLayout layout = print_layout(page.width(), page.height(), fm.averageCharWidth(),
                                      fm.lineSpacing(), int(lines.size()));

    // A printer that makes copies itself gets the document once.
    int copies = printer.supportsMultipleCopies() ? 1 : std::max(printer.copyCount(), 1);
    bool collate = printer.collateCopies();
    bool ok = true, first = true;
    auto draw_page = [&](int p) {
        // Beginning the painter already opened the first page, so newPage comes before each later
        // one only; its failure ends both loops through ok.
        if (!first && !printer.newPage())
            return false;
        first = false;
        int from = 0, to = 0;
        print_page_range(layout, int(lines.size()), p, &from, &to);
        for (int i = from; i < to; ++i) {
            std::u32string t = print_line_text(lines[size_t(i)], layout.chars_per_line);
            // Rows are counted from the top of their own page, and the ascent is added because
            // drawText takes the baseline.
            painter.drawText(PRINT_LEFT, PRINT_TOP + (i - from) * layout.line_height + fm.ascent(),
                             QString::fromStdU32String(t));
        }
        return true;
    };
    // Two copies of three pages come out as 1 2 3 1 2 3 when collated, else as 1 1 2 2 3 3.
    if (collate) {
        for (int c = 0; c < copies && ok; ++c)
            for (int p = 0; p < layout.pages && ok; ++p)
                ok = draw_page(p);
    } else {
        for (int p = 0; p < layout.pages && ok; ++p)
            for (int c = 0; c < copies && ok; ++c)
                ok = draw_page(p);
    }
    if (!ok)
        printer.abort();
    painter.end();
    doc->setEnabled(true);
    return ok;
}

void LomFrame::ide_editor_font()
{
    QFont font = editor_font();
    if (!prompts().choose_font(this, font))
        return;
    settings_.font.face = font.family().toStdString();
    // pixelSize is -1 for a font set in points, which is then converted at 96 dots per inch: 10
    // points give 13.33, rounded to 13 and stored as -13.
    int px = font.pixelSize() > 0 ? font.pixelSize() : int(font.pointSizeF() * 96.0 / 72.0 + 0.5);
    settings_.font.height = -px;
    settings_.font.bold = font.bold() ? 1 : 0;
    settings_.font.italic = font.italic() ? 1 : 0;
    // Face and size go to every document; changing the font marks nothing as modified.
    for (LomDocument* d : documents())
        d->edit()->setFont(editor_font());
}

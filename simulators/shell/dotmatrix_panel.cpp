/*
 * Shows the module's character display as one label per line. The display's change counter decides
 * whether refresh() has work to do; if so, the text is copied under the display's memory lock and
 * put into the labels afterwards.
 */
#include "dotmatrix_panel.h"

#include <QFont>
#include <QLabel>
#include <QVBoxLayout>

#include <mutex>

#include "engine/sim_module.h"

DotmatrixPanel::DotmatrixPanel(SimModule& module, const char* caption, QWidget* parent)
    : SimPanel(parent), module_(module)
{
    setWindowTitle(QString::fromLatin1(caption));
    QFont font("Courier");
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPointSize(10);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(2);
    for (int i = 0; i < HD44780_LINES; ++i) {
        auto* l = new QLabel("12345678901234567890");
        l->setObjectName(QString("line%1").arg(i + 1));
        l->setFont(font);
        l->setTextFormat(Qt::PlainText);
        // Room for a full line of the letter W keeps the width steady when shorter text arrives,
        // as the layout fixes the panel to its size hint.
        l->setMinimumWidth(QFontMetrics(font).horizontalAdvance(QString(HD44780_LINE_CHARS, 'W')));
        layout->addWidget(l);
        lines_[size_t(i)] = l;
    }
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void DotmatrixPanel::refresh()
{
    Display& d = module_.display;
    const uint32_t changes = d.chars.changes.load(std::memory_order_relaxed);
    if (changes == seen_)
        return;
    std::array<std::string, HD44780_LINES> text;
    {
        std::lock_guard hold(d.mem_lock);
        // Read again under the lock, so that the remembered count belongs to the text copied with
        // it.
        seen_ = d.chars.changes.load(std::memory_order_relaxed);
        text = hd44780_lines(d.chars);
    }
    // Latin-1: every byte is one character cell.
    for (int i = 0; i < HD44780_LINES; ++i)
        lines_[size_t(i)]->setText(QString::fromLatin1(text[size_t(i)]));
}

QString DotmatrixPanel::line(int i) const
{
    return lines_[size_t(i)]->text();
}

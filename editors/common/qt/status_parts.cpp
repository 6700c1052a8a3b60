/*
 * Lays out a status bar as a row of labels, the first stretching over the space the others leave.
 * A new text is measured before it is shown; if it needs more than the part's recorded width, that
 * record is raised and all fixed widths are set again. Records never shrink, so shorter texts
 * don't make the parts jump.
 */
#include "status_parts.h"

#include <QLabel>
#include <QResizeEvent>

#include <algorithm>

// gaps_ must stay declared before fit_, whose size is read from it.
StatusParts::StatusParts(std::vector<int> right_gaps, QWidget* parent)
    : QStatusBar(parent), gaps_(std::move(right_gaps)), fit_(gaps_.size() + 1, 0)
{
    setSizeGripEnabled(true);
    for (size_t i = 0; i <= gaps_.size(); ++i) {
        auto* label = new QLabel(this);
        label->setObjectName(QString("part%1").arg(i));
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        label->setTextFormat(Qt::PlainText);
        addWidget(label, i == 0 ? 1 : 0);
        labels_.push_back(label);
    }
    place();
}

void StatusParts::app_status_text(int part, const QString& text)
{
    // The same text again draws nothing (a caller may set a part's text on every tick).
    if (part < 0 || part >= int(labels_.size()) || labels_[size_t(part)]->text() == text)
        return;
    fit_text(part, text);
    labels_[size_t(part)]->setText(text);
}

void StatusParts::fit_text(int part, const QString& text)
{
    // Part 0 has no fixed width, so nothing is recorded for it.
    if (part < 1 || part >= int(labels_.size()))
        return;
    const QLabel* label = labels_[size_t(part)];
    const QMargins m = label->contentsMargins();
    const int need = label->fontMetrics().horizontalAdvance(text) + m.left() + m.right() +
                     2 * label->margin() + 4;
    if (need > fit_[size_t(part)]) {
        fit_[size_t(part)] = need;
        place();
    }
}

QString StatusParts::text(int part) const
{
    return part >= 0 && part < int(labels_.size()) ? labels_[size_t(part)]->text() : QString();
}

void StatusParts::resizeEvent(QResizeEvent* event)
{
    QStatusBar::resizeEvent(event);
    place();
}

// Sections after the first get the widths between their right edges; the first takes the rest.
void StatusParts::place()
{
    int previous = 0;
    for (size_t i = 1; i < labels_.size(); ++i) {
        int gap_left = gaps_[i - 1];
        int gap_right = i < gaps_.size() ? gaps_[i] : 0;
        // With gaps 130 and 70, part 1 gets 130 - 70 = 60 and part 2 gets 70 - 0 = 70, unless a
        // recorded text is wider.
        int w = std::max({gap_left - gap_right, 20, fit_[i]});
        labels_[i]->setFixedWidth(w);
        previous += w;
    }
    (void)previous;
}

/*
 * Builds the fixed-size progress window and maps byte counts onto a bar that takes only int
 * values. setRange picks the scale that later setPosition calls use, so it must come first for
 * each job.
 */
#include "progress_dialog.h"

#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

#include <climits>

Tf_progress::Tf_progress(QWidget* parent)
    : QDialog(parent,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
{
    setObjectName("f_progress");
    setWindowTitle("Please wait...");
    setFixedSize(394, 237);
    pgb_bar = new QProgressBar(this);
    pgb_bar->setObjectName("pgb_bar");
    pgb_bar->setGeometry(7, 16, 380, 25);
    pgb_bar->setRange(0, 255);
    mem_data = new QPlainTextEdit(this);
    mem_data->setObjectName("mem_data");
    mem_data->setGeometry(7, 56, 380, 113);
    mem_data->setReadOnly(true);
    btn_cancel = new QPushButton("&Stop", this);
    btn_cancel->setObjectName("btn_cancel");
    btn_cancel->setGeometry(155, 192, 84, 25);
    connect(btn_cancel, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function would throw, so without a handler the button does
        // nothing.
        if (on_stop)
            on_stop();
    });
}

void Tf_progress::setRange(qint64 total)
{
    // Halves the total until it fits an int: 3,000,000,000 exceeds 2,147,483,647, so shift_
    // becomes 1 and the bar's maximum 1,500,000,000.
    shift_ = 0;
    while ((total >> shift_) > INT_MAX)
        ++shift_;
    pgb_bar->setRange(0, int(total >> shift_));
    pgb_bar->setValue(0);
}

void Tf_progress::setPosition(qint64 done)
{
    pgb_bar->setValue(int(done >> shift_));
}

void Tf_progress::clearLines()
{
    mem_data->clear();
}

void Tf_progress::addLine(const QString& line)
{
    mem_data->appendPlainText(line);
}

/*
 * Saves the instrument on a worker thread while a modal dialog shows the progress. The worker
 * touches no widget: it posts calls that the dialog's own event loop carries out, and the last of
 * them stores the result and ends that loop.
 */
#include "gauge_save.h"

#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QShowEvent>
#include <QVBoxLayout>

#include "gaugemaker/core/ins_save.h"

GaugeSaveDialog::GaugeSaveDialog(InsDesigner& designer, std::string path, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint), d_(designer),
      path_(std::move(path)), text_(new QLabel(this)), bar_(new QProgressBar(this))
{
    setWindowTitle("Save Instrument");
    setModal(true);
    text_->setObjectName("c3010");
    bar_->setObjectName("c3020");
    text_->setMinimumWidth(260);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text_);
    layout->addWidget(bar_);
    adjustSize();
}

void GaugeSaveDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Centred on the main dialog, its bottom one pixel above the main dialog's (placed once
    // shown, when the window frame is known).
    if (QWidget* owner = parentWidget()) {
        const QRect o = owner->frameGeometry();
        const QRect own = frameGeometry();
        // With the owner's bottom at 699 and a height of 120, the top is 579 and the last row 698.
        move(o.center().x() - (own.width() + 1) / 2, o.bottom() - own.height());
    }
}

GaugeSaveDialog::~GaugeSaveDialog()
{
    // Destroying a std::thread that is still joinable would end the program.
    if (worker_.joinable())
        worker_.join();
}

void GaugeSaveDialog::progress(const QString& text, int position, int maximum)
{
    text_->setText(text);
    // A maximum of 0 becomes 1, so the range is never upside down.
    bar_->setRange(1, std::max(1, maximum));
    bar_->setValue(position);
}

InsError GaugeSaveDialog::run()
{
    d_.saving = true;
    worker_ = std::thread([this] {
        std::string why;
        const InsError e = ins_save(
            d_.model, path_,
            [this](const std::string& text, int position, int maximum) {
                // The text is copied into the call, which runs later, when the worker's string may
                // be gone.
                QMetaObject::invokeMethod(
                    this,
                    [this, t = QString::fromStdString(text), position, maximum] {
                        progress(t, position, maximum);
                    },
                    Qt::QueuedConnection);
            },
            &why);
        // Posted after every progress call and delivered in that order, so the dialog closes last.
        // It uses accept() because reject() does nothing here.
        QMetaObject::invokeMethod(
            this,
            [this, e, why] {
                result_ = e;
                why_ = why;
                accept();
            },
            Qt::QueuedConnection);
    });
    exec();
    // The worker reads the designer's model, so the saving flag is cleared only once the thread
    // has ended.
    worker_.join();
    d_.saving = false;
    return result_;
}

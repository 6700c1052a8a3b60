/*
 * Delays and limits progress display: due() checks the clock, show() takes over the first status
 * part and sets the wait cursor, and the destructor undoes both if anything was shown.
 */
#include "lom_progress.h"

#include "common/qt/status_parts.h"

#include <QApplication>
#include <QEventLoop>

namespace {
constexpr qint64 PROGRESS_AFTER_MS = 300;  // work that ends sooner shows nothing
constexpr qint64 PROGRESS_EVERY_MS = 100;
}  // namespace

LomProgress::LomProgress(StatusParts* status) : status_(status)
{
    clock_.start();
}

LomProgress::~LomProgress()
{
    if (!shown_)
        return;
    QApplication::restoreOverrideCursor();
    if (status_)
        status_->app_status_text(0, before_);
}

bool LomProgress::due() const
{
    const qint64 now = clock_.elapsed();
    // last_ starts at 0, so the first text is due at 300 ms; after one shown at 320 ms the next is
    // due at 420 ms.
    return now >= PROGRESS_AFTER_MS && now - last_ >= PROGRESS_EVERY_MS;
}

void LomProgress::show(const QString& text)
{
    last_ = clock_.elapsed();
    if (!shown_) {
        shown_ = true;
        // Saved on the first call only, since later the part holds progress text.
        if (status_)
            before_ = status_->text(0);
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    if (status_)
        status_->app_status_text(0, text);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                    QEventLoop::ExcludeSocketNotifiers);
}

#include "platform/qt/signal_end.h"

#include "platform/signals.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <csignal>
#include <utility>

namespace {

// Watches the signals' descriptor on the event loop and carries out the end.
class SignalEndDriver : public QObject {
public:
    SignalEndDriver(QObject* owner, std::function<bool()> end, QtNestedEnd nested)
        : QObject(owner), end_(std::move(end)), nested_(nested)
    {
        if (signal_fd() < 0)
            return;
        auto* notifier = new QSocketNotifier(signal_fd(), QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [this] {
            signal_clear();
            if (!ending_) {
                ending_ = true;
                attempt();
            }
        });
    }

private:
    void attempt()
    {
        // An end that ran inside a loop quits once that loop has returned.
        if (put_away_one() || !end_once() || nested()) {
            QTimer::singleShot(QT_SIGNAL_END_RETRY_MS, this, [this] { attempt(); });
            return;
        }
        QCoreApplication::quit();
    }

    static bool nested() { return QThread::currentThread()->loopLevel() > 1; }

    // Runs the end once it may run here; true once it has.
    bool end_once()
    {
        if (!ended_ && (!nested() || nested_ == QtNestedEnd::CLOSE_ENDS_IT))
            ended_ = end_();
        return ended_;
    }

    // Closes the open menu or question in front, if any: true when there was one (its loop
    // returns before the next attempt).
    static bool put_away_one()
    {
        QPointer<QWidget> open = QApplication::activePopupWidget();
        if (!open)
            open = QApplication::activeModalWidget();
        if (!open)
            return false;
        if (auto* dialog = qobject_cast<QDialog*>(open.data()))
            dialog->reject();
        else
            open->close();
        // One that will not be cancelled is hidden: its loop returns all the same.
        if (open && open->isVisible())
            open->hide();
        return true;
    }

    std::function<bool()> end_;
    QtNestedEnd nested_;
    bool ending_ = false;
    bool ended_ = false;  // the end ran
};

}  // namespace

QtSignalEnd::QtSignalEnd()
    : watch_(std::make_unique<SignalWatch>(std::initializer_list<int>{SIGTERM, SIGHUP, SIGINT}))
{
}

QtSignalEnd::~QtSignalEnd() = default;

void QtSignalEnd::attach(QObject* owner, std::function<bool()> end, QtNestedEnd nested)
{
    new SignalEndDriver(owner, std::move(end), nested);
}

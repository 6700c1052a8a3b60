/*
 * Reduces a process's end to one callback: the constructor arms either a notifier on the process
 * descriptor or a polling timer, and both lead to finish(), which silences them before calling
 * out.
 */
#include "hc_owner_watch.h"

#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

bool process_alive(pid_t pid)
{
    // Signal 0 delivers nothing and only tests the pid; EPERM still means the process exists.
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

}  // namespace

HcOwnerWatch::HcOwnerWatch(pid_t pid, std::function<void()> ended, QObject* parent)
    : QObject(parent), pid_(pid), ended_(std::move(ended))
{
#ifdef SYS_pidfd_open
    fd_ = int(::syscall(SYS_pidfd_open, pid_, 0));
#endif
    if (fd_ >= 0) {
        // Readable once the process has ended.
        notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, [this] { finish(); });
    } else {
        timer_ = new QTimer(this);
        connect(timer_, &QTimer::timeout, this, [this] {
            if (!process_alive(pid_))
                finish();
        });
        timer_->start(100);
    }
    // Deferred to the event loop, so the callback cannot run inside the constructor.
    if (!process_alive(pid_))
        QTimer::singleShot(0, this, [this] { finish(); });
}

HcOwnerWatch::~HcOwnerWatch()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void HcOwnerWatch::finish()
{
    if (notifier_)
        notifier_->setEnabled(false);
    if (timer_)
        timer_->stop();
    if (ended_) {
        // Emptied before the call, so a second finish(), even from within the callback, does
        // nothing.
        auto ended = std::move(ended_);
        ended_ = nullptr;
        ended();
    }
}

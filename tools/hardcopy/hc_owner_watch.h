// Waiting for another process to end without looking at a clock: the kernel wakes the
// watcher through a process file descriptor when the process ends. Where the kernel has
// none, the watcher looks every 100 ms instead.
#pragma once

#include <QObject>

#include <functional>
#include <sys/types.h>

class QSocketNotifier;
class QTimer;

class HcOwnerWatch : public QObject {
public:
    // Calls ended once, when the process pid has ended (also when it has already).
    HcOwnerWatch(pid_t pid, std::function<void()> ended, QObject* parent = nullptr);
    ~HcOwnerWatch() override;

    // Whether the kernel wakes the watcher (no clock runs).
    bool woken_by_kernel() const { return fd_ >= 0; }

private:
    void finish();

    pid_t pid_;
    std::function<void()> ended_;
    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    QTimer* timer_ = nullptr;
};

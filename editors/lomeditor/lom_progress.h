// Progress of a long piece of work on the window thread, in the first part of the status bar:
// nothing for the first moment, then a text refreshed a few times a second with the windows
// kept painted (typing, clicks and link messages wait until the work is done) and a busy
// cursor. The part's former text comes back at the end.
#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QString>

class StatusParts;

class LomProgress {
public:
    explicit LomProgress(StatusParts* status);
    ~LomProgress();
    LomProgress(const LomProgress&) = delete;
    LomProgress& operator=(const LomProgress&) = delete;

    // Whether it is time to show the state again (cheap: call it as often as convenient).
    bool due() const;
    // Shows the text and lets the windows paint.
    void show(const QString& text);
    bool shown() const { return shown_; }

private:
    QPointer<StatusParts> status_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    bool shown_ = false;
    QString before_;
};

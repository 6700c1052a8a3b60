// The text caret rests when the program is left alone: after a while without keys or mouse
// clicks it stops blinking and stays shown (as the desktop's own toolkits do), so an idle
// editor draws nothing; the next key, click, wheel turn or focus change sets it blinking again.
// The caret's blink rate is the application's, so one object serves every window.
#pragma once

#include <QObject>
#include <QTimer>

// The rest comes after this long without input (the desktops' usual ten seconds).
constexpr int CARET_REST_MS = 10000;

class CaretRest : public QObject {
public:
    explicit CaretRest(int rest_ms = CARET_REST_MS, QObject* parent = nullptr);
    // The caret blinks again as it did before.
    ~CaretRest() override;
    CaretRest(const CaretRest&) = delete;
    CaretRest& operator=(const CaretRest&) = delete;

    bool resting() const { return resting_; }
    // Runs out once the program is left alone (tests shorten it).
    QTimer& timer() { return timer_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rest();
    void wake();

    int blink_ms_;  // the blink rate to go back to (0: the platform's caret does not blink)
    bool resting_ = false;
    QTimer timer_;
};

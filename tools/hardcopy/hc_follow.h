// The console terminal's hardcopy window: a small window that follows a picture file the
// terminal rewrites while the rows of a module's screen arrive, shows it 1:1 (dragged
// anywhere to move it) and, when the terminal writes the ready message beside it, shows
// that message and closes. The terminal itself stays free of windows: it starts this
// window as the helper program hcwindow and ends it when the user stops the read-out.
//
// The files live in a folder of the terminal's own: HC_FOLLOW_PICTURE (a BMP file replaced
// as a whole each time) and HC_FOLLOW_READY (the message text). Once the message is shown
// the terminal has let go of the folder and the window removes both files and the folder.
#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

#include "hc_preview.h"

constexpr const char* HC_FOLLOW_PICTURE = "picture.bmp";
constexpr const char* HC_FOLLOW_READY = "ready.txt";
constexpr const char* HC_FOLLOW_TITLE = "Hardcopy";

class QTimer;

class HcFollowWindow : public HcPreview {
public:
    explicit HcFollowWindow(const QString& folder);

    // Shows the window, then looks at the files: the read-out may be over already, and its
    // ready message (which closes the window) comes from a window on the screen. False (and
    // nothing shown) when there is no picture.
    bool open();

    // Looks at the files once (the window's timer does so every 50 ms): a changed picture
    // is shown, the ready message is shown once. False when the picture is gone.
    bool check();

    // The message box stand-in for tests: gets the message; the window closes afterwards.
    std::function<void(const QString&)> show_ready;
    bool ready_shown() const { return ready_shown_; }
    std::function<void()> on_closed;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    QString folder_;
    QDateTime stamp_;
    qint64 size_ = -1;
    bool ready_shown_ = false;
    QTimer* timer_ = nullptr;
};

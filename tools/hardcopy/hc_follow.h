// The console terminal's hardcopy window: a small window that follows a picture file the
// terminal rewrites while the rows of a module's screen arrive, shows it 1:1 (dragged
// anywhere to move it) and, when the terminal writes the ready message beside it, puts the
// finished picture on the clipboard, shows that message and closes once it has been read.
// The terminal itself stays free of windows: it starts this window as the helper program
// hcwindow, waits until the message has been read, and ends the window when the user stops
// the read-out.
//
// The files live in a folder of the terminal's own: HC_FOLLOW_PICTURE (a BMP file replaced
// as a whole each time) and HC_FOLLOW_READY (the message text). The window removes both and
// the folder once the message has been read (the terminal waits for that) or when it is
// ended; a picture that vanishes (the terminal took its files back) closes the window.
#pragma once

#include <QString>

#include <sys/types.h>

#include <cstdint>
#include <functional>

#include "hc_preview.h"

constexpr const char* HC_FOLLOW_PICTURE = "picture.bmp";
constexpr const char* HC_FOLLOW_READY = "ready.txt";
constexpr const char* HC_FOLLOW_TITLE = "Hardcopy";
// How often the files are looked at where the folder cannot be watched.
constexpr int HC_FOLLOW_LOOK_MS = 50;

class QFileSystemWatcher;
class QMessageBox;

class HcFollowWindow : public HcPreview {
public:
    explicit HcFollowWindow(const QString& folder);

    // Takes the picture, asks place where the window of that size goes (its frame's corner;
    // none: where the window system puts it), shows the window, then looks at the files:
    // the read-out may be over already, and its ready message comes from a window on the
    // screen. False (and nothing shown) when there is no picture.
    bool open(const std::function<QPoint(QSize)>& place = {});

    // Looks at the files once (the window does so whenever its folder or the picture
    // changes): a changed picture is shown, the ready message is shown once. False when the
    // picture is gone.
    bool check();

    // Closes the window at once (its terminal has ended, say). However the window closes,
    // its message goes with it, and the files and the folder.
    void end();

    // The message box stand-in for tests: gets the message; the window closes afterwards.
    std::function<void(const QString&)> show_ready;
    bool ready_shown() const { return ready_shown_; }
    std::function<void()> on_closed;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    bool load_picture(bool always);
    void look();
    void remove_files();

    // Which picture file is shown: the terminal replaces it through a new file each time,
    // so its inode tells two writes apart even within one tick of the file system's clock
    // (same size, same stamp).
    struct Shown {
        ino_t inode = 0;
        int64_t stamp_ns = -1;
        int64_t size = -1;
        bool operator==(const Shown&) const = default;
    };

    QString folder_;
    Shown shown_;
    bool ready_shown_ = false;
    bool closed_ = false;
    QFileSystemWatcher* watcher_ = nullptr;
    QMessageBox* box_ = nullptr;
};

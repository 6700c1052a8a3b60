#include "hc_follow.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

#include <sys/stat.h>

#include "hardcopy/core/hc_place.h"
#include "imaging/codecs/bmp.h"

HcFollowWindow::HcFollowWindow(const QString& folder)
    : HcPreview(HC_FOLLOW_TITLE), folder_(folder), watcher_(new QFileSystemWatcher(this))
{
    allow_close(true);
    // Woken by the terminal's writes, never by a clock: it replaces the picture whole and
    // writes the message beside it (both change the folder); the picture itself is watched
    // too, for a writer that rewrites it in place.
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { look(); });
    connect(watcher_, &QFileSystemWatcher::fileChanged, this, [this] { look(); });
    if (!watcher_->addPath(folder_)) {
        // No watch to be had (the system's watches used up): the files are looked at by a
        // clock instead, so rows and the message still come.
        auto* clock = new QTimer(this);
        connect(clock, &QTimer::timeout, this, [this] { look(); });
        clock->start(HC_FOLLOW_LOOK_MS);
    }
}

void HcFollowWindow::look()
{
    if (!closed_ && !check())
        end();
}

bool HcFollowWindow::open(const std::function<QPoint(QSize)>& place)
{
    if (!load_picture(true))
        return false;
    if (place)
        hc_window_place(*this, place(size()));
    show();
    QTimer::singleShot(0, this, [this] { look(); });
    return true;
}

// Shows the picture file when it changed (or always); false when it is gone.
bool HcFollowWindow::load_picture(bool always)
{
    const QString picture = folder_ + "/" + HC_FOLLOW_PICTURE;
    const std::string path = picture.toStdString();
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return false;
    if (!watcher_->files().contains(picture))
        watcher_->addPath(picture);  // a replaced file is watched afresh
    const Shown now{st.st_ino, int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                    int64_t(st.st_size)};
    if (always || now != shown_) {
        DibImage pic;
        if (bmp_read(pic, path)) {  // replaced as a whole: never half
            shown_ = now;
            show_picture(pic);
        }
    }
    return true;
}

bool HcFollowWindow::check()
{
    if (ready_shown_)
        return QFileInfo::exists(folder_ + "/" + HC_FOLLOW_PICTURE);
    QFile ready(folder_ + "/" + HC_FOLLOW_READY);
    const bool finished = ready.open(QIODevice::ReadOnly);
    // The finished picture may have come within the last picture's stamp: read it again.
    if (!load_picture(finished))
        return false;
    if (!finished)
        return true;
    ready_shown_ = true;
    const QString text = QString::fromUtf8(ready.read(4096));
    ready.close();
    // On the clipboard for good: the helper keeps serving it after the window has gone.
    QApplication::clipboard()->setImage(image());
    if (show_ready) {
        show_ready(text);
        end();
        return true;
    }
    box_ = new QMessageBox(QMessageBox::Information, "Hardcopy ready", text, QMessageBox::Ok, this);
    box_->setAttribute(Qt::WA_DeleteOnClose);
    connect(box_, &QMessageBox::finished, this, [this] {
        box_ = nullptr;
        end();
    });
    // Beside the window, not over it: the picture is seen whole before OK closes both.
    box_->adjustSize();
    QRect frame = frameGeometry();
    if (frame.size() == size())  // the window manager has not framed the window yet
        frame.adjust(0, 0, HC_FRAME_ROOM, HC_FRAME_ROOM);
    const QScreen* shown_on = screen();
    const QRect area = shown_on ? shown_on->availableGeometry() : QRect(0, 0, 1024, 768);
    const HcPoint at =
        hc_box_place({frame.x(), frame.y(), frame.width(), frame.height()}, box_->width(),
                     box_->height(), {area.x(), area.y(), area.width(), area.height()});
    hc_window_place(*box_, QPoint(at.x, at.y));
    box_->show();
    return true;
}

void HcFollowWindow::end()
{
    close();
}

// Only the two files this window knows, then the folder if nothing else is in it.
void HcFollowWindow::remove_files()
{
    QFile::remove(folder_ + "/" + HC_FOLLOW_READY);
    QFile::remove(folder_ + "/" + HC_FOLLOW_PICTURE);
    QDir().rmdir(folder_);
}

void HcFollowWindow::closeEvent(QCloseEvent* e)
{
    HcPreview::closeEvent(e);
    if (!e->isAccepted())
        return;
    // However it closes, the terminal waits no longer and nothing is left behind (the
    // window's own removals are no news to it).
    closed_ = true;
    watcher_->blockSignals(true);
    if (box_) {
        QMessageBox* box = box_;
        box_ = nullptr;
        box->close();
    }
    remove_files();
    if (on_closed)
        on_closed();
}

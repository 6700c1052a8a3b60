#include "hc_follow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>

#include "imaging/codecs/bmp.h"

HcFollowWindow::HcFollowWindow(const QString& folder)
    : HcPreview(HC_FOLLOW_TITLE), folder_(folder), timer_(new QTimer(this))
{
    allow_close(true);
    connect(timer_, &QTimer::timeout, this, [this] {
        if (!check())
            close();
    });
    timer_->start(50);
}

bool HcFollowWindow::open()
{
    if (!QFileInfo::exists(folder_ + "/" + HC_FOLLOW_PICTURE))
        return false;
    show();
    QTimer::singleShot(0, this, [this] {
        if (!check())
            close();
    });
    return true;
}

bool HcFollowWindow::check()
{
    const QString picture = folder_ + "/" + HC_FOLLOW_PICTURE;
    const QFileInfo info(picture);
    if (!info.exists())
        return false;
    if (info.lastModified() != stamp_ || info.size() != size_) {
        DibImage pic;
        if (bmp_read(pic, picture.toStdString())) {  // replaced as a whole: never half
            stamp_ = info.lastModified();
            size_ = info.size();
            show_picture(pic);
        }
    }
    QFile ready(folder_ + "/" + HC_FOLLOW_READY);
    if (!ready_shown_ && ready.open(QIODevice::ReadOnly)) {
        ready_shown_ = true;
        timer_->stop();
        const QString text = QString::fromUtf8(ready.read(4096));
        if (show_ready)
            show_ready(text);
        else
            QMessageBox::information(this, "Hardcopy ready", text);
        ready.close();
        // Only the two files this window knows, then the folder if nothing else is in it.
        QFile::remove(folder_ + "/" + HC_FOLLOW_READY);
        QFile::remove(picture);
        QDir().rmdir(folder_);
        close();
    }
    return true;
}

void HcFollowWindow::closeEvent(QCloseEvent* e)
{
    HcPreview::closeEvent(e);
    if (e->isAccepted() && on_closed)
        on_closed();
}

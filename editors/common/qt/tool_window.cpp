#include "tool_window.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace {

const char* const WAITER_NAME = "tool_window_show";

// Waits for the owner's window to be exposed, then shows the tool (its parent object). The
// owner's window is watched as it is when the owner is shown (it may be made anew before).
class ToolShowWaiter : public QObject {
public:
    ToolShowWaiter(QWidget* tool, QWidget* owner, std::function<void()> place)
        : QObject(tool), tool_(tool), owner_(owner), place_(std::move(place))
    {
        setObjectName(WAITER_NAME);
        owner->installEventFilter(this);
        watch();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == owner_ &&
            (event->type() == QEvent::Show || event->type() == QEvent::WinIdChange))
            watch();
        else if (watched == window_ && event->type() == QEvent::Expose)
            // After the owner's own handling of the expose: the window manager manages it.
            QMetaObject::invokeMethod(
                this, [this] { finish(); }, Qt::QueuedConnection);
        return QObject::eventFilter(watched, event);
    }

private:
    void watch()
    {
        QWindow* handle = owner_ ? owner_->windowHandle() : nullptr;
        if (handle == window_)
            return;
        if (window_)
            window_->removeEventFilter(this);
        window_ = handle;
        if (window_)
            window_->installEventFilter(this);
    }

    void finish()
    {
        if (tool_ && owner_ && owner_->isVisible()) {
            if (place_)
                place_();
            // Where a platform lets a window it shows take the keyboard anyway, the owner
            // gets it back.
            const QWidget* active = QApplication::activeWindow();
            tool_->show();
            if (!active || active == owner_)
                owner_->activateWindow();
        }
        deleteLater();
    }

    QPointer<QWidget> tool_;
    QPointer<QWidget> owner_;
    QPointer<QWindow> window_;
    std::function<void()> place_;
};

}  // namespace

void tool_window_show(QWidget* tool, std::function<void()> place)
{
    // The keyboard stays with the owner.
    tool->setAttribute(Qt::WA_ShowWithoutActivating);
    // Any earlier wait is replaced by this one.
    for (QObject* w : tool->findChildren<QObject*>(WAITER_NAME, Qt::FindDirectChildrenOnly))
        delete w;
    QWidget* owner = tool->parentWidget() ? tool->parentWidget()->window() : nullptr;
    const QWindow* handle = owner ? owner->windowHandle() : nullptr;
    if (owner && !(owner->isVisible() && handle && handle->isExposed())) {
        new ToolShowWaiter(tool, owner, std::move(place));
        return;
    }
    if (place)
        place();
    tool->show();
}

// The program link in a windowed program: messages are handed to their handlers from the Qt
// event loop, and a main window is tied to its endpoint.
#pragma once

#include "proglink/link_core.h"

#include <QObject>

class QSocketNotifier;
class QWidget;

// Dispatches the link whenever something arrives; lives as long as its parent.
class LinkQtPump : public QObject {
public:
    explicit LinkQtPump(Link& link, QObject* parent = nullptr);

private:
    Link& link_;
    QSocketNotifier* notifier_;
};

// Ties an endpoint to a window: the endpoint's title follows the window's title, the
// window's activation moves the endpoint to the front of the list, and control requests
// raise or close the window.
class LinkQtWindow : public QObject {
public:
    LinkQtWindow(Link& link, uint32_t handle, QWidget* window);

    // For the endpoint's handler: carries out a control request (bring to front, close).
    // True when m was one.
    bool control(const LinkMessage& m);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Link& link_;
    uint32_t handle_;
    QWidget* window_;
};

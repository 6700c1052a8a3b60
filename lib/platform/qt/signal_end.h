// SIGTERM, SIGHUP and SIGINT in a windowed program: each ends it as a close of its main window
// does, without a question, and the event loop then returns 0 (the usual end: the window's
// destructor takes its program-link entry away).
//
// The signals are noted from the moment the record is made (platform/signals.h): made before
// the window can be found over the program link, a signal sent as soon as the window shows is
// never taken with its default action, and one that comes before the event loop runs waits
// for it. A signal that comes while a menu or a question is open puts them away first, as
// cancelled (a modal dialog that cannot be cancelled, a progress, is hidden: its work goes on
// or ends with the window); the end runs once their loops have returned. A program whose
// window's close also ends a loop of its own (a send's progress shown without a modal dialog)
// says so (QtNestedEnd::CLOSE_ENDS_IT): its end then runs inside that loop too. A program that
// cannot end at that moment (its documents in use) is asked again shortly after.
#pragma once

#include <functional>
#include <memory>

class QObject;
class SignalWatch;

constexpr int QT_SIGNAL_END_RETRY_MS = 20;  // between two attempts of a delayed end

// Whether the end may run while a loop of the program's own (not a menu's or a question's)
// runs inside the main loop.
enum class QtNestedEnd {
    WAIT,           // no: once that loop has returned
    CLOSE_ENDS_IT,  // yes: the end (its window's close) makes that loop return
};

class QtSignalEnd {
public:
    // Notes the ending signals from now on.
    QtSignalEnd();
    ~QtSignalEnd();
    QtSignalEnd(const QtSignalEnd&) = delete;
    QtSignalEnd& operator=(const QtSignalEnd&) = delete;
    // From now on a noted signal calls end on the owner's thread: end closes the program's
    // main window without a question; false when the program cannot end yet. The watch on
    // the event loop lives as long as owner.
    void attach(QObject* owner, std::function<bool()> end, QtNestedEnd nested = QtNestedEnd::WAIT);

private:
    std::unique_ptr<SignalWatch> watch_;
};

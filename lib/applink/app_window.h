// Finding other programs' windows on the link, bringing them to the front, closing them,
// and handing a second start's command line to the running instance.
#pragma once

#include "applink/app_handover.h"
#include "proglink/instance_lock.h"
#include "proglink/link_core.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Asks the window's owner to bring it to the front; false when the window is gone.
bool app_bring_to_front(Link& link, uint32_t window);
// Asks the window's owner to close it as its user would; false when the window is gone.
bool app_close_window(Link& link, uint32_t window);

// The first window (front to back) whose title matches; 0 when none.
uint32_t app_find_window(Link& link, LinkMatch how, std::string_view text);
// The last matching window in the same order; 0 when none.
uint32_t app_find_window_last(Link& link, LinkMatch how, std::string_view text);
// The window of a class (a simulator's class is its model name); 0 when none.
uint32_t app_find_class(Link& link, std::string_view cls);

constexpr size_t APP_CLASS_MAX = 100;
// Classes of the running simulators: windows whose title begins with "QV" and contains
// "simulator", front to back, each class cut at APP_CLASS_MAX characters.
std::vector<std::string> app_find_simulators(Link& link);

// The COM port a simulator's window title says it serves ("... COM3:115200"), 0 when it
// names none. Such a simulator sends its answers over that port, not to the program link.
int app_title_com_port(std::string_view title);
// The same for a window on the link (0 when it is gone).
int app_sim_com_port(Link& link, uint32_t window);

enum class AppStart {
    FIRST,        // this program is the first instance and holds the lock
    HANDED_OVER,  // another instance runs and has taken the command line: end this one
    FAILED,       // another instance holds the lock but its window did not answer
    NOT_TAKEN,    // another instance runs but has not taken the command line within the
                  // hand-over's bound (it is stopped or hangs): it was not handed over
};

// How long a program that has just been started may take to show its window on the link.
constexpr int APP_WINDOW_WAIT_MS = 2000;

// The wait of a second start for the first instance to take its command line.
struct AppHandOver {
    // The longest wait (app_take_wait_ms() for a program whose hand-over must be taken);
    // 0: none, the start counts as handed over once the text is posted.
    int take_wait_ms = 0;
    // Called once with the first instance's window when it has not taken the command line
    // after APP_SAY_WAIT_MS (app_wait_taken).
    std::function<void(uint32_t window)> on_long_wait;
};

// Single instance by key. The first start gets FIRST. A later start waits up to wait_ms for
// the first one's window of class cls, brings it to the front and, when text is not empty,
// posts the text to it closed with code (PIPE_TEXT_DROP or PIPE_TEXT_OPEN). With a wait in
// hand it waits until the window has taken the text, and is HANDED_OVER only then; a first
// instance that ends before it took the text leaves the key to this start, which then gets
// FIRST (and shows the text itself).
AppStart app_single_instance(Link& link, std::string_view key, std::string_view cls,
                             std::string_view text, uint32_t code, InstanceLock& lock,
                             int wait_ms = APP_WINDOW_WAIT_MS, const AppHandOver& hand = {});

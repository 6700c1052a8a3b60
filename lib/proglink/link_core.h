// The program link: how the suite's programs reach each other's main windows.
//
// A program opens one Link and creates endpoints on it; an endpoint stands for a window:
// a handle (positive, below 2^31, so it travels as a decimal on a command line), a class, a
// title its owner may change, the owner's pid and an activation stamp. Other programs find
// endpoints by class or title, post messages to them (fire and forget, in order) and send
// them requests that are answered with an integer.
//
// Everything happens on the thread that owns the Link: messages are handed to the endpoint's
// handler from link_dispatch / link_pump (console programs call link_pump where they would
// sleep; windowed programs watch link_poll_fd). While a program waits for the answer to its
// own send, or for room to post, it still answers sends addressed to it, so two programs
// sending to each other never deadlock; posts that arrive meanwhile wait for the next
// dispatch.
#pragma once

#include "proglink/link_registry.h"
#include "proglink/link_wire.h"
#include "proglink/proglink_error.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

constexpr int LINK_SEND_TIMEOUT_MS = 1000;  // default wait for an answer
constexpr int LINK_POST_TIMEOUT_MS = 2000;  // longest wait for room in a full connection
constexpr int LINK_SEND_BUFFER = 4 << 20;   // room asked for per connection (the system may
                                            // give less): what a busy receiver can owe
// Received messages held per connection before reading it stops until they are handled.
// Kept small so that a sender sees its connection drain steadily while a slow receiver works.
constexpr size_t LINK_QUEUE_LIMIT = 4096;
// While a program waits for an answer: posts held per connection before reading stops.
constexpr size_t LINK_WAIT_QUEUE_LIMIT = 4 * LINK_QUEUE_LIMIT;
// Connections one endpoint serves at once; a newcomer displaces the quietest.
constexpr size_t LINK_MAX_CONNECTIONS = 256;
// Reply bytes a peer may leave unread before its connection is dropped.
constexpr size_t LINK_REPLY_QUEUE_LIMIT = 64 * 1024;

// One message as the receiving endpoint's handler sees it.
struct LinkMessage {
    LinkKind kind = LINK_POST;  // POST, SEND or CTRL
    uint32_t target = 0;        // the receiving endpoint
    uint32_t sender = 0;        // the handle the sender gave (0: none)
    uint64_t conn = 0;          // the connection it came over: one per sending program
                                // and target (0 for messages a program gives itself)
    uint32_t msg = 0;
    uint32_t wparam = 0;
    uint32_t lparam = 0;
};

// The handler's result is the answer to a SEND; it is ignored for posts and controls.
using LinkHandler = std::function<int32_t(const LinkMessage&)>;

// One message of a batch that goes out in one piece.
struct LinkPost {
    uint32_t msg = 0;
    uint32_t wparam = 0;
    uint32_t lparam = 0;
};

struct Link;
struct LinkDeleter {
    void operator()(Link* link) const;  // destroys every endpoint and connection
};
using LinkPtr = std::unique_ptr<Link, LinkDeleter>;

// The limits a link works within; the defaults suit every program.
struct LinkOptions {
    int post_timeout_ms = LINK_POST_TIMEOUT_MS;     // longest wait for room to post (at least 1)
    int send_buffer = LINK_SEND_BUFFER;             // room asked for per connection (at least 4096)
    size_t max_connections = LINK_MAX_CONNECTIONS;  // per endpoint (at least 1)
};

// Opens a link on dir (empty: link_dir_default()) with the given limits. Null with *why set
// (when given) when the directory is unsafe or unusable or the event polling cannot be set up.
LinkPtr link_open(const std::string& dir = "", ProgLinkFailure* why = nullptr,
                  const LinkOptions& options = {});

// The program's own link, opened on first use on the default directory (safe to call from
// any thread; the link itself belongs to the thread that uses it). Null, with the reason in
// *why, when that directory is unusable; the next call tries again.
Link* link_global(ProgLinkFailure* why = nullptr);

const std::string& link_dir(const Link& link);

// Creates an endpoint; 0 on failure. The first endpoint becomes the link's default sender.
uint32_t link_create(Link& link, std::string_view cls, std::string_view title, LinkHandler handler);
void link_destroy(Link& link, uint32_t handle);
bool link_set_title(Link& link, uint32_t handle, std::string_view title);
// Marks the endpoint as the most recently activated (the user brought it to the front).
bool link_set_active(Link& link, uint32_t handle);

// Finding endpoints (live ones only; most recently activated first).
std::vector<LinkEndpoint> link_list(Link& link);
// Changes whenever the list may have (link_registry_stamp): a caller that looks often keeps
// what it found while this stays the same.
uint64_t link_list_stamp(Link& link);
// The list as a caller that looks often (a timer) keeps it: link_list_cached reads the
// registry again only when its stamp has changed or max_age_ms have passed since the last
// reading (the stamp's clock is coarse: two changes close together may leave it the same).
struct LinkListCache {
    uint64_t stamp = 0;
    uint64_t read_ms = 0;
    bool read = false;
    std::vector<LinkEndpoint> list;
};
constexpr int LINK_LIST_MAX_AGE_MS = 1000;
const std::vector<LinkEndpoint>& link_list_cached(Link& link, LinkListCache& cache,
                                                  int max_age_ms = LINK_LIST_MAX_AGE_MS);
bool link_alive(Link& link, uint32_t handle);
uint32_t link_find_class(Link& link, std::string_view cls);
enum class LinkMatch { EQUALS, PREFIX, CONTAINS };
bool link_title_matches(std::string_view title, LinkMatch how, std::string_view text);
uint32_t link_find_title(Link& link, LinkMatch how, std::string_view text);

// Posts one message; false when the target is gone or took nothing from its connection
// for the link's post time-out (LINK_POST_TIMEOUT_MS) while it was full.
bool link_post(Link& link, uint32_t target, uint32_t msg, uint32_t wparam, uint32_t lparam);
// Posts messages in one write, so they arrive together and in order.
bool link_post_batch(Link& link, uint32_t target, std::span<const LinkPost> msgs);
// Sends a request and waits up to timeout_ms for the answer. 0 when the target is gone,
// does not answer in time or closes; *ok tells a real 0 from a failure.
int32_t link_send(Link& link, uint32_t target, uint32_t msg, uint32_t wparam, uint32_t lparam,
                  int timeout_ms = LINK_SEND_TIMEOUT_MS, bool* ok = nullptr);
// Control requests: bring the target to the front, close it. Posted; false when gone.
bool link_activate(Link& link, uint32_t target);
bool link_request_close(Link& link, uint32_t target);

// Hands the messages that have arrived to their handlers without waiting; returns how many.
// Connections take turns (a bounded batch each), and a call does a bounded amount of work:
// when more is left, link_poll_fd stays readable.
int link_dispatch(Link& link);
// Waits ms milliseconds, handing messages to their handlers as they arrive.
int link_pump(Link& link, int ms);
// A descriptor that becomes readable when link_dispatch has work (for event loops).
int link_poll_fd(const Link& link);
// A descriptor that, while it is readable, ends every wait of the link at once: link_send
// answers 0 with *ok false and link_pump returns. A program that notes its ending signals
// gives their descriptor, so that no peer that is slow to answer holds up its end. -1: none.
void link_set_cancel_fd(Link& link, int fd);

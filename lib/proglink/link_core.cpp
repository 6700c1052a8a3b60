#include "proglink/link_core.h"

#include "proglink/link_dir.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <random>
#include <set>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/resource.h>
#include <sys/timerfd.h>
#include <sys/un.h>
#include <thread>
#include <tuple>
#include <unistd.h>

namespace {

constexpr uint64_t TAG_LISTEN = 1ull << 63;
constexpr uint64_t TAG_EVENT = 1ull << 62;
constexpr uint64_t TAG_TIMER = 1ull << 61;
constexpr size_t READ_CHUNK = 1 << 16;  // read from one connection per turn
constexpr size_t DISPATCH_BATCH = 32;   // messages of one connection per round
constexpr int DISPATCH_ROUNDS = 16;     // rounds per link_dispatch call
constexpr int ACCEPT_PAUSE_MS = 100;    // out of descriptors: wait before accepting again

uint64_t now_ms()
{
    using namespace std::chrono;
    return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

int remaining_ms(uint64_t deadline)
{
    uint64_t now = now_ms();
    return now >= deadline ? 0 : int(std::min<uint64_t>(deadline - now, 1u << 30));
}

struct Endpoint {
    LinkEndpoint info;
    LinkHandler handler;
    int lock_fd = -1;
    int listen_fd = -1;
    bool listening = true;  // false while accepting is paused for want of descriptors
};

struct Queued {
    LinkMessage m;
    uint32_t seq = 0;
};

// Where messages come from: a connection some program opened to one of our endpoints, or
// (id 0, no descriptor) this program itself. Each source keeps its own queue, so one busy
// sender cannot hold up the others: dispatch takes turns.
struct InConn {
    int fd = -1;
    uint32_t target = 0;
    std::vector<uint8_t> buf;
    bool paused = false;       // not read until its queue drains
    std::deque<Queued> queue;  // read, not yet handled
    size_t sends = 0;          // SENDs in queue
    bool ready = false;        // listed in Link::ready
    std::vector<uint8_t> out;  // replies the peer has not taken yet
    bool want_out = false;     // EPOLLOUT is registered
    uint64_t active_ms = 0;    // when it last delivered a frame (or was accepted)
    bool talked = false;       // it has delivered a frame
};

// Our connection to another program's endpoint. Every writer appends whole frames to
// pending and flushes from its front, so frames of nested writers never interleave.
struct OutConn {
    int fd = -1;
    bool closed = false;
    std::vector<uint8_t> pending;
    uint64_t appended = 0;  // bytes ever appended
    uint64_t written = 0;   // bytes ever written to the socket
    std::vector<uint8_t> inbuf;
    std::set<uint32_t> waiting;           // seqs of sends still waiting for their answer
    std::map<uint32_t, int32_t> replies;  // answers that arrived for them
};

}  // namespace

struct Link {
    std::string dir;
    int epfd = -1;
    int evfd = -1;
    int timerfd = -1;
    std::map<uint32_t, std::unique_ptr<Endpoint>> eps;
    std::map<uint64_t, std::unique_ptr<InConn>> ins;
    InConn local;                // messages this program gives its own endpoints
    std::deque<uint64_t> ready;  // sources with queued messages, in turn order
    std::map<uint32_t, std::shared_ptr<OutConn>> outs;
    size_t queued_sends = 0;
    bool event_signalled = false;
    size_t read_limit = LINK_QUEUE_LIMIT;  // per source; raised while waiting for an answer
    size_t max_connections = LINK_MAX_CONNECTIONS;
    uint64_t next_conn = 1;
    uint32_t next_seq = 1;
    uint32_t default_sender = 0;
    int post_timeout_ms = LINK_POST_TIMEOUT_MS;
    int cancel_fd = -1;  // readable: every wait of the link ends (link_set_cancel_fd)
    int send_buffer = LINK_SEND_BUFFER;
    std::mt19937 rng{std::random_device{}()};
    std::vector<uint8_t> scratch = std::vector<uint8_t>(READ_CHUNK);  // see read_in
};

// ---- helpers ----------------------------------------------------------------------------

static InConn* source(Link& L, uint64_t id)
{
    if (id == 0)
        return &L.local;
    auto it = L.ins.find(id);
    return it == L.ins.end() ? nullptr : it->second.get();
}

static void update_events(Link& L, uint64_t id, InConn& c)
{
    if (c.fd < 0)
        return;
    epoll_event ev{};
    ev.events = (c.paused ? 0u : uint32_t(EPOLLIN)) | (c.out.empty() ? 0u : uint32_t(EPOLLOUT));
    ev.data.u64 = id;
    epoll_ctl(L.epfd, EPOLL_CTL_MOD, c.fd, &ev);
    c.want_out = !c.out.empty();
}

// Closes a connection. What it delivered before is still handled (drop_queue false), as
// it would be had it stayed open; the record goes once its queue is empty.
static void close_in(Link& L, uint64_t id, bool drop_queue = false)
{
    auto it = L.ins.find(id);
    if (it == L.ins.end())
        return;
    InConn& c = *it->second;
    if (c.fd >= 0) {
        epoll_ctl(L.epfd, EPOLL_CTL_DEL, c.fd, nullptr);
        close(c.fd);
        c.fd = -1;
    }
    c.out.clear();
    if (drop_queue || c.queue.empty()) {
        L.queued_sends -= c.sends;
        L.ins.erase(it);  // a stale id left in L.ready is skipped
    }
}

// Closes our connection to target; with only set, only when that is still the one in use
// (a nested call may have replaced it).
static void close_out(Link& L, uint32_t target, const OutConn* only = nullptr)
{
    auto it = L.outs.find(target);
    if (it == L.outs.end() || (only && it->second.get() != only))
        return;
    OutConn& o = *it->second;
    if (o.fd >= 0)
        close(o.fd);
    o.fd = -1;
    o.closed = true;
    o.pending.clear();
    L.outs.erase(it);
}

static void signal_event(Link& L)
{
    if (L.event_signalled)
        return;
    uint64_t one = 1;
    (void)!write(L.evfd, &one, sizeof one);
    L.event_signalled = true;
}

static void enqueue(Link& L, uint64_t id, InConn& c, const LinkMessage& m, uint32_t seq)
{
    c.queue.push_back({m, seq});
    if (m.kind == LINK_SEND) {
        ++c.sends;
        ++L.queued_sends;
    }
    if (!c.ready) {
        c.ready = true;
        L.ready.push_back(id);
    }
    signal_event(L);
}

static void read_in(Link& L, uint64_t id);

// Open connections of target (0: of every endpoint).
static size_t connections_of(const Link& L, uint32_t target)
{
    size_t n = 0;
    for (auto& [id, c] : L.ins)
        n += (target == 0 || c->target == target) && c->fd >= 0;
    return n;
}

// Connections all endpoints together may hold: half the descriptors the process may open,
// so that the program keeps room for its files and ports however many peers connect.
static size_t connection_budget()
{
    rlimit rl{};
    if (getrlimit(RLIMIT_NOFILE, &rl) != 0 || rl.rlim_cur == RLIM_INFINITY)
        return SIZE_MAX;
    return std::max<size_t>(size_t(rl.rlim_cur) / 2, 8);
}

// Closes the connection that has been quiet longest (of target, or of any endpoint when
// target is 0), preferring one with nothing queued. False when there is none.
static bool evict_idle(Link& L, uint32_t target)
{
    // Rank: idle (nothing queued either way) before busy, silent since it was accepted
    // before having talked, then the longest quiet.
    uint64_t best = 0;
    std::tuple<bool, bool, uint64_t> best_rank{false, false, UINT64_MAX};
    for (auto& [id, c] : L.ins) {
        if ((target && c->target != target) || c->fd < 0)
            continue;
        std::tuple<bool, bool, uint64_t> rank{!(c->queue.empty() && c->out.empty()), c->talked,
                                              c->active_ms};
        if (best == 0 || rank < best_rank) {
            best = id;
            best_rank = rank;
        }
    }
    if (best == 0)
        return false;
    close_in(L, best, true);
    return true;
}

static bool add_in(Link& L, uint32_t target, int fd)
{
    if (!link_peer_check_fd(fd)) {
        close(fd);
        return false;
    }
    // Each endpoint serves a bounded number of connections: a newcomer displaces the one
    // that has been quiet longest, so idle connections cannot lock others out.
    while (connections_of(L, target) >= L.max_connections && evict_idle(L, target)) {
    }
    size_t budget = connection_budget();
    while (connections_of(L, 0) >= budget && evict_idle(L, 0)) {
    }
    uint64_t id = L.next_conn++;
    auto c = std::make_unique<InConn>();
    c->fd = fd;
    c->target = target;
    c->active_ms = now_ms();
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = id;
    if (epoll_ctl(L.epfd, EPOLL_CTL_ADD, fd, &ev) != 0) {
        close(fd);
        return false;
    }
    L.ins[id] = std::move(c);
    read_in(L, id);  // what the peer wrote right after connecting
    return true;
}

static void set_listening(Link& L, Endpoint& ep, bool on)
{
    epoll_event ev{};
    ev.events = on ? uint32_t(EPOLLIN) : 0u;
    ev.data.u64 = TAG_LISTEN | ep.info.handle;
    epoll_ctl(L.epfd, EPOLL_CTL_MOD, ep.listen_fd, &ev);
    ep.listening = on;
}

// Out of descriptors: make room by dropping the quietest connection; when there is none to
// drop, stop accepting for a moment (a timer turns it back on) instead of spinning.
static bool accept_out_of_descriptors(Link& L, Endpoint& ep)
{
    if (evict_idle(L, 0))
        return true;
    set_listening(L, ep, false);
    itimerspec t{};
    t.it_value.tv_nsec = long(ACCEPT_PAUSE_MS) * 1000000L;
    timerfd_settime(L.timerfd, 0, &t, nullptr);
    return false;
}

static void accept_all(Link& L, uint32_t handle)
{
    auto it = L.eps.find(handle);
    if (it == L.eps.end())
        return;
    Endpoint& ep = *it->second;
    for (int n = 0; n < 64; ++n) {  // a bounded batch per turn; the rest come next turn
        int fd = accept4(ep.listen_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0) {
            add_in(L, handle, fd);
            continue;
        }
        if ((errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) &&
            accept_out_of_descriptors(L, ep))
            continue;
        return;
    }
}

static void resume_listening(Link& L)
{
    uint64_t v;
    (void)!read(L.timerfd, &v, sizeof v);
    for (auto& [h, ep] : L.eps)
        if (!ep->listening)
            set_listening(L, *ep, true);
}

static void pause_in(Link& L, uint64_t id, InConn& c, bool pause)
{
    if (c.paused == pause)
        return;
    c.paused = pause;
    update_events(L, id, c);
}

// Reads one chunk from a connection and queues its frames; closes it on end or on bad
// bytes. One chunk per turn keeps a flooding peer from starving the others.
static void read_in(Link& L, uint64_t id)
{
    InConn* cp = source(L, id);
    if (!cp || id == 0 || cp->fd < 0)
        return;
    InConn& c = *cp;
    if (c.queue.size() >= L.read_limit) {
        pause_in(L, id, c, true);
        return;
    }
    // Read into the link's scratch space: growing the connection's buffer by a whole chunk
    // for every read would clear 64 KB each time, which a crowd of idle peers makes costly.
    ssize_t n = read(c.fd, L.scratch.data(), L.scratch.size());
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
        close_in(L, id);
        return;
    }
    if (n < 0)
        return;
    c.buf.insert(c.buf.end(), L.scratch.begin(), L.scratch.begin() + n);
    size_t pos = 0;
    LinkFrame f;
    for (;;) {
        LinkDecode d = link_frame_decode(std::span(c.buf).subspan(pos), f);
        if (d == LinkDecode::NEED_MORE)
            break;
        if (d == LinkDecode::BAD || f.kind == LINK_REPLY) {
            close_in(L, id);
            return;
        }
        pos += LINK_FRAME_SIZE;
        LinkMessage m;
        m.kind = LinkKind(f.kind);
        m.target = c.target;
        m.sender = f.sender;
        m.conn = id;
        m.msg = f.msg;
        m.wparam = f.wparam;
        m.lparam = f.lparam;
        enqueue(L, id, c, m, f.seq);
    }
    c.buf.erase(c.buf.begin(), c.buf.begin() + long(pos));
    if (pos > 0) {
        c.active_ms = now_ms();
        c.talked = true;
    }
    if (c.queue.size() >= L.read_limit)
        pause_in(L, id, c, true);
}

// Writes queued replies as far as the peer takes them. A peer that lets its replies pile
// up (it never reads) is dropped.
static void flush_replies(Link& L, uint64_t id, InConn& c)
{
    if (c.fd < 0) {
        c.out.clear();
        return;
    }
    while (!c.out.empty()) {
        ssize_t n = send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            c.out.erase(c.out.begin(), c.out.begin() + n);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            break;
        close_in(L, id);
        return;
    }
    if (c.out.size() > LINK_REPLY_QUEUE_LIMIT) {
        close_in(L, id);
        return;
    }
    if (c.want_out != !c.out.empty())
        update_events(L, id, c);
}

// Accepts and reads whatever is ready now, without waiting.
static void service_io(Link& L)
{
    epoll_event evs[64];
    int n = epoll_wait(L.epfd, evs, 64, 0);
    for (int i = 0; i < n; ++i) {
        uint64_t tag = evs[i].data.u64;
        if (tag & TAG_LISTEN)
            accept_all(L, uint32_t(tag & 0xFFFFFFFF));
        else if (tag & TAG_EVENT) {
            uint64_t v;
            (void)!read(L.evfd, &v, sizeof v);
            L.event_signalled = false;
        } else if (tag & TAG_TIMER) {
            resume_listening(L);
        } else {
            if (evs[i].events & EPOLLOUT)
                if (InConn* c = source(L, tag))
                    flush_replies(L, tag, *c);
            if (evs[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR))
                read_in(L, tag);
        }
    }
}

static void write_reply(Link& L, uint64_t conn, uint32_t seq, int32_t result)
{
    InConn* c = conn ? source(L, conn) : nullptr;
    if (!c)
        return;
    LinkFrame f;
    f.kind = LINK_REPLY;
    f.seq = seq;
    f.result = result;
    link_frame_encode(f, c->out);
    flush_replies(L, conn, *c);
}

static void handle(Link& L, const Queued& q)
{
    const LinkMessage& m = q.m;
    auto it = L.eps.find(m.target);
    int32_t result = 0;
    if (it != L.eps.end()) {
        if (m.kind == LINK_CTRL && m.msg == LINK_CTRL_ACTIVATE) {
            // The new place in front is on record before the handler runs: whatever the
            // handler tells a peer, the peer then finds this endpoint first.
            it->second->info.stamp = link_stamp_now();
            link_info_write(L.dir, it->second->info);
        }
        LinkHandler h = it->second->handler;  // the handler may destroy its endpoint
        if (h)
            result = h(m);
    }
    if (m.kind == LINK_SEND && m.conn != 0)
        write_reply(L, m.conn, q.seq, result);
}

// Takes the next message of a source off its queue.
static Queued take(Link& L, InConn& c)
{
    Queued q = c.queue.front();
    c.queue.pop_front();
    if (q.m.kind == LINK_SEND) {
        --c.sends;
        --L.queued_sends;
    }
    return q;
}

static void maybe_resume(Link& L, uint64_t id, InConn& c)
{
    if (id != 0 && c.paused && c.queue.size() < L.read_limit / 2)
        pause_in(L, id, c, false);
}

// Handles queued sends only (posts wait for the next dispatch), as a program does while it
// waits for an answer of its own.
static void run_sends(Link& L)
{
    while (L.queued_sends > 0) {
        bool any = false;
        std::vector<uint64_t> ids;
        if (L.local.sends)
            ids.push_back(0);
        for (auto& [id, c] : L.ins)
            if (c->sends)
                ids.push_back(id);
        for (uint64_t id : ids) {
            InConn* c = source(L, id);
            if (!c || c->sends == 0)
                continue;
            auto it = std::find_if(c->queue.begin(), c->queue.end(),
                                   [](const Queued& q) { return q.m.kind == LINK_SEND; });
            if (it == c->queue.end())
                continue;
            Queued q = *it;
            c->queue.erase(it);
            --c->sends;
            --L.queued_sends;
            any = true;
            handle(L, q);
        }
        if (!any)
            break;
    }
}

// One round: every source with queued messages handles up to DISPATCH_BATCH of them.
static int dispatch_round(Link& L)
{
    int count = 0;
    size_t turns = L.ready.size();
    for (size_t i = 0; i < turns && !L.ready.empty(); ++i) {
        uint64_t id = L.ready.front();
        L.ready.pop_front();
        InConn* c = source(L, id);
        if (!c)
            continue;
        c->ready = false;
        for (size_t k = 0; k < DISPATCH_BATCH && c && !c->queue.empty(); ++k) {
            handle(L, take(L, *c));
            ++count;
            c = source(L, id);  // the handler may have closed it
        }
        if (!c)
            continue;
        if (!c->queue.empty()) {
            c->ready = true;
            L.ready.push_back(id);
        } else if (id != 0 && c->fd < 0) {
            L.ins.erase(id);  // closed, and everything it delivered is handled
            continue;
        }
        maybe_resume(L, id, *c);
    }
    return count;
}

static void resume_reading(Link& L)
{
    for (auto& [id, c] : L.ins)
        maybe_resume(L, id, *c);
}

static int connect_to(Link& L, uint32_t target)
{
    std::string path = link_endpoint_file(L.dir, target, "sock");
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path)
        return -1;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    for (int attempt = 0; attempt < 50; ++attempt) {
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return -1;
        setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &L.send_buffer, sizeof L.send_buffer);
        if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
            if (link_peer_check_fd(fd))
                return fd;
            close(fd);
            return -1;
        }
        int err = errno;
        close(fd);
        if (err != EAGAIN)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));  // listener's queue full
    }
    link_registry_get(L.dir, target, nullptr);  // removes the endpoint when it is stale
    return -1;
}

static std::shared_ptr<OutConn> out_conn(Link& L, uint32_t target)
{
    auto it = L.outs.find(target);
    if (it != L.outs.end())
        return it->second;
    int fd = connect_to(L, target);
    if (fd < 0)
        return nullptr;
    auto o = std::make_shared<OutConn>();
    o->fd = fd;
    L.outs[target] = o;
    return o;
}

// Reads answers on our connection. False when the peer closed it or sent nonsense.
static bool read_replies(OutConn& o)
{
    for (;;) {
        uint8_t chunk[4096];
        ssize_t n = read(o.fd, chunk, sizeof chunk);
        if (n == 0)
            return false;
        if (n < 0)
            return errno == EAGAIN || errno == EINTR;
        o.inbuf.insert(o.inbuf.end(), chunk, chunk + n);
        size_t pos = 0;
        LinkFrame f;
        for (;;) {
            LinkDecode d = link_frame_decode(std::span(o.inbuf).subspan(pos), f);
            if (d == LinkDecode::NEED_MORE)
                break;
            if (d == LinkDecode::BAD || f.kind != LINK_REPLY)
                return false;
            pos += LINK_FRAME_SIZE;
            if (o.waiting.count(f.seq))
                o.replies[f.seq] = f.result;
        }
        o.inbuf.erase(o.inbuf.begin(), o.inbuf.begin() + long(pos));
    }
}

// Writes as much of pending as the socket takes. False on a broken connection.
static bool flush(OutConn& o)
{
    while (!o.pending.empty()) {
        ssize_t n = send(o.fd, o.pending.data(), o.pending.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            o.pending.erase(o.pending.begin(), o.pending.begin() + n);
            o.written += uint64_t(n);
            continue;
        }
        return n < 0 && (errno == EAGAIN || errno == EINTR);
    }
    return true;
}

// Drives our connection to target until done() holds or the deadline passes, answering
// sends addressed to us meanwhile. Returns done().
// While a program waits for an answer it keeps reading, so that a send queued behind many
// posts is still seen; the posts wait in memory (up to LINK_WAIT_QUEUE_LIMIT).
struct WaitReading {
    Link& L;
    size_t before;
    explicit WaitReading(Link& link) : L(link), before(link.read_limit)
    {
        L.read_limit = LINK_WAIT_QUEUE_LIMIT;
    }
    ~WaitReading()
    {
        L.read_limit = before;
        if (!L.ready.empty())
            signal_event(L);  // posts that came meanwhile wait for the next dispatch
    }
};

// Whether the link's cancel descriptor is readable: its waits are to end.
static bool cancelled(const Link& L)
{
    pollfd p{L.cancel_fd, POLLIN, 0};
    return L.cancel_fd >= 0 && poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
}

template <class Done>
static bool out_wait(Link& L, uint32_t target, const std::shared_ptr<OutConn>& o, uint64_t deadline,
                     Done done)
{
    WaitReading reading(L);
    for (;;) {
        resume_reading(L);
        if (done())
            return true;
        if (o->closed)
            return false;
        if (!flush(*o)) {
            close_out(L, target, o.get());
            return done();
        }
        if (done())
            return true;
        int wait = remaining_ms(deadline);
        if (wait <= 0)
            return false;
        pollfd p[3] = {{o->fd, short(POLLIN | (o->pending.empty() ? 0 : POLLOUT)), 0},
                       {L.epfd, POLLIN, 0},
                       {L.cancel_fd, POLLIN, 0}};
        if (poll(p, L.cancel_fd >= 0 ? 3 : 2, wait) < 0 && errno != EINTR)
            return false;
        if (p[2].revents & POLLIN)
            return done();
        if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            if (!read_replies(*o)) {
                bool ok = done();
                close_out(L, target, o.get());
                return ok;
            }
        }
        if (p[1].revents & POLLIN) {
            service_io(L);
            run_sends(L);
        }
    }
}

static bool write_frames(Link& L, uint32_t target, const std::vector<uint8_t>& bytes,
                         std::shared_ptr<OutConn>* used = nullptr)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        bool reused = L.outs.count(target) != 0;
        std::shared_ptr<OutConn> o = out_conn(L, target);
        if (!o)
            return false;
        if (used)
            *used = o;
        o->pending.insert(o->pending.end(), bytes.begin(), bytes.end());
        o->appended += bytes.size();
        uint64_t end = o->appended;
        uint64_t begin = end - bytes.size();
        // A large batch may take long to go out; only a receiver that takes nothing for
        // the link's post time-out makes the post fail.
        for (;;) {
            uint64_t before = o->written;
            bool moved = out_wait(L, target, o, now_ms() + uint64_t(L.post_timeout_ms),
                                  [&] { return o->written >= end || o->written != before; });
            if (o->written >= end)
                return true;
            if (!moved)
                break;
        }
        bool dropped = o->closed;
        close_out(L, target, o.get());  // part of the frames may have gone: the stream is unusable
        // A receiver may drop a connection that stayed quiet; when none of these frames got
        // out, they go once more over a new connection.
        if (!(reused && dropped && o->written <= begin))
            return false;
    }
    return false;
}

static LinkFrame frame_of(const Link& L, LinkKind kind, uint32_t msg, uint32_t w, uint32_t l)
{
    LinkFrame f;
    f.kind = kind;
    f.msg = msg;
    f.wparam = w;
    f.lparam = l;
    f.sender = L.default_sender;
    return f;
}

// A message from this program to one of its own endpoints.
static LinkMessage local_message(const Link& L, uint32_t target, LinkKind kind, uint32_t msg,
                                 uint32_t w, uint32_t l)
{
    LinkMessage m;
    m.kind = kind;
    m.target = target;
    m.sender = L.default_sender;
    m.msg = msg;
    m.wparam = w;
    m.lparam = l;
    return m;
}

static void give_local(Link& L, uint32_t target, LinkKind kind, uint32_t msg, uint32_t w,
                       uint32_t l)
{
    enqueue(L, 0, L.local, local_message(L, target, kind, msg, w, l), 0);
}

// ---- public -------------------------------------------------------------------------------

void LinkDeleter::operator()(Link* L) const
{
    if (!L)
        return;
    while (!L->eps.empty())
        link_destroy(*L, L->eps.begin()->first);
    while (!L->outs.empty())
        close_out(*L, L->outs.begin()->first);
    while (!L->ins.empty())
        close_in(*L, L->ins.begin()->first, true);
    close(L->epfd);
    close(L->evfd);
    close(L->timerfd);
    delete L;
}

LinkPtr link_open(const std::string& dir_in, ProgLinkFailure* why, const LinkOptions& options)
{
    std::string dir = dir_in.empty() ? link_dir_default() : dir_in;
    if (!link_dir_prepare(dir, why))
        return nullptr;
    LinkPtr L(new Link);
    L->dir = dir;
    L->post_timeout_ms = std::max(options.post_timeout_ms, 1);
    L->send_buffer = std::max(options.send_buffer, 4096);
    L->max_connections = std::max<size_t>(options.max_connections, 1);
    L->epfd = epoll_create1(EPOLL_CLOEXEC);
    L->evfd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    L->timerfd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = TAG_EVENT;
    epoll_event tev{};
    tev.events = EPOLLIN;
    tev.data.u64 = TAG_TIMER;
    if (L->epfd < 0 || L->evfd < 0 || L->timerfd < 0 ||
        epoll_ctl(L->epfd, EPOLL_CTL_ADD, L->evfd, &ev) != 0 ||
        epoll_ctl(L->epfd, EPOLL_CTL_ADD, L->timerfd, &tev) != 0) {
        if (why)
            *why = {ProgLinkError::POLLING, dir, std::strerror(errno)};
        return nullptr;
    }
    return L;
}

Link* link_global(ProgLinkFailure* why)
{
    static std::mutex lock;
    static LinkPtr global;
    std::lock_guard<std::mutex> hold(lock);
    if (!global)
        global = link_open("", why);  // a failed open is tried again on the next call
    return global.get();
}

const std::string& link_dir(const Link& L)
{
    return L.dir;
}

uint32_t link_create(Link& L, std::string_view cls, std::string_view title, LinkHandler handler)
{
    auto ep = std::make_unique<Endpoint>();
    uint32_t h = 0;
    for (int attempt = 0; attempt < 100 && ep->lock_fd < 0; ++attempt) {
        h = L.rng() & 0x7FFFFFFF;
        if (h == 0)
            continue;
        std::string lock = link_endpoint_file(L.dir, h, "lock");
        ep->lock_fd = open(lock.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    }
    if (ep->lock_fd < 0 || flock(ep->lock_fd, LOCK_EX) != 0) {
        if (ep->lock_fd >= 0)
            close(ep->lock_fd);
        return 0;
    }
    std::string path = link_endpoint_file(L.dir, h, "sock");
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    bool ok = path.size() < sizeof addr.sun_path;
    if (ok) {
        std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
        unlink(path.c_str());
        ep->listen_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        ok = ep->listen_fd >= 0 &&
             bind(ep->listen_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
             listen(ep->listen_fd, SOMAXCONN) == 0;
    }
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = TAG_LISTEN | h;
    ok = ok && epoll_ctl(L.epfd, EPOLL_CTL_ADD, ep->listen_fd, &ev) == 0;
    ep->info.handle = h;
    ep->info.cls = std::string(cls.substr(0, LINK_CLASS_MAX));
    ep->info.title = std::string(title.substr(0, LINK_TITLE_MAX));
    ep->info.pid = getpid();
    ep->info.stamp = link_stamp_now();
    ep->handler = std::move(handler);
    ok = ok && link_info_write(L.dir, ep->info);
    if (!ok) {
        if (ep->listen_fd >= 0)
            close(ep->listen_fd);
        unlink(path.c_str());
        unlink(link_endpoint_file(L.dir, h, "lock").c_str());
        close(ep->lock_fd);
        return 0;
    }
    L.eps[h] = std::move(ep);
    if (L.default_sender == 0)
        L.default_sender = h;
    return h;
}

void link_destroy(Link& L, uint32_t h)
{
    auto it = L.eps.find(h);
    if (it == L.eps.end())
        return;
    std::unique_ptr<Endpoint> ep = std::move(it->second);
    L.eps.erase(it);
    unlink(link_endpoint_file(L.dir, h, "info").c_str());
    unlink(link_endpoint_file(L.dir, h, "sock").c_str());
    unlink(link_endpoint_file(L.dir, h, "lock").c_str());
    epoll_ctl(L.epfd, EPOLL_CTL_DEL, ep->listen_fd, nullptr);
    close(ep->listen_fd);
    close(ep->lock_fd);
    std::vector<uint64_t> conns;
    for (auto& [id, c] : L.ins)
        if (c->target == h)
            conns.push_back(id);
    for (uint64_t id : conns)
        close_in(L, id, true);
    size_t before = L.local.queue.size();
    std::erase_if(L.local.queue, [&](const Queued& q) { return q.m.target == h; });
    if (L.local.queue.size() != before) {
        L.local.sends =
            size_t(std::count_if(L.local.queue.begin(), L.local.queue.end(),
                                 [](const Queued& q) { return q.m.kind == LINK_SEND; }));
        L.queued_sends = L.local.sends;
        for (auto& [id, c] : L.ins)
            L.queued_sends += c->sends;
    }
    if (L.default_sender == h)
        L.default_sender = L.eps.empty() ? 0 : L.eps.begin()->first;
}

bool link_set_title(Link& L, uint32_t h, std::string_view title)
{
    auto it = L.eps.find(h);
    if (it == L.eps.end())
        return false;
    it->second->info.title = std::string(title.substr(0, LINK_TITLE_MAX));
    return link_info_write(L.dir, it->second->info);
}

bool link_set_active(Link& L, uint32_t h)
{
    auto it = L.eps.find(h);
    if (it == L.eps.end())
        return false;
    it->second->info.stamp = link_stamp_now();
    return link_info_write(L.dir, it->second->info);
}

std::vector<LinkEndpoint> link_list(Link& L)
{
    return link_registry_list(L.dir);
}

uint64_t link_list_stamp(Link& L)
{
    return link_registry_stamp(L.dir);
}

const std::vector<LinkEndpoint>& link_list_cached(Link& L, LinkListCache& cache, int max_age_ms)
{
    const uint64_t stamp = link_list_stamp(L);
    const uint64_t now = now_ms();
    if (!cache.read || stamp == 0 || stamp != cache.stamp ||
        now - cache.read_ms >= uint64_t(std::max(max_age_ms, 0))) {
        cache.list = link_list(L);
        cache.stamp = stamp;
        cache.read_ms = now;
        cache.read = true;
    }
    return cache.list;
}

bool link_alive(Link& L, uint32_t h)
{
    return L.eps.count(h) || link_registry_get(L.dir, h, nullptr);
}

uint32_t link_find_class(Link& L, std::string_view cls)
{
    for (const LinkEndpoint& ep : link_list(L))
        if (ep.cls == cls)
            return ep.handle;
    return 0;
}

bool link_title_matches(std::string_view title, LinkMatch how, std::string_view text)
{
    switch (how) {
    case LinkMatch::EQUALS: return title == text;
    case LinkMatch::PREFIX: return title.substr(0, text.size()) == text;
    case LinkMatch::CONTAINS: return title.find(text) != std::string_view::npos;
    }
    return false;
}

uint32_t link_find_title(Link& L, LinkMatch how, std::string_view text)
{
    for (const LinkEndpoint& ep : link_list(L))
        if (link_title_matches(ep.title, how, text))
            return ep.handle;
    return 0;
}

bool link_post_batch(Link& L, uint32_t target, std::span<const LinkPost> msgs)
{
    if (target == 0 || target > 0x7FFFFFFF)
        return false;
    if (L.eps.count(target)) {
        for (const LinkPost& p : msgs)
            give_local(L, target, LINK_POST, p.msg, p.wparam, p.lparam);
        return true;
    }
    std::vector<uint8_t> bytes;
    bytes.reserve(msgs.size() * LINK_FRAME_SIZE);
    for (const LinkPost& p : msgs)
        link_frame_encode(frame_of(L, LINK_POST, p.msg, p.wparam, p.lparam), bytes);
    return write_frames(L, target, bytes);
}

bool link_post(Link& L, uint32_t target, uint32_t msg, uint32_t wparam, uint32_t lparam)
{
    LinkPost p{msg, wparam, lparam};
    return link_post_batch(L, target, std::span(&p, 1));
}

static bool post_ctrl(Link& L, uint32_t target, LinkCtrl ctrl)
{
    if (target == 0 || target > 0x7FFFFFFF)
        return false;
    if (L.eps.count(target)) {
        give_local(L, target, LINK_CTRL, ctrl, 0, 0);
        return true;
    }
    std::vector<uint8_t> bytes;
    link_frame_encode(frame_of(L, LINK_CTRL, ctrl, 0, 0), bytes);
    return write_frames(L, target, bytes);
}

bool link_activate(Link& L, uint32_t target)
{
    return post_ctrl(L, target, LINK_CTRL_ACTIVATE);
}

bool link_request_close(Link& L, uint32_t target)
{
    return post_ctrl(L, target, LINK_CTRL_CLOSE);
}

int32_t link_send(Link& L, uint32_t target, uint32_t msg, uint32_t wparam, uint32_t lparam,
                  int timeout_ms, bool* ok)
{
    if (ok)
        *ok = false;
    if (target == 0 || target > 0x7FFFFFFF)
        return 0;
    if (auto it = L.eps.find(target); it != L.eps.end()) {
        LinkMessage m = local_message(L, target, LINK_SEND, msg, wparam, lparam);
        LinkHandler h = it->second->handler;
        if (ok)
            *ok = true;
        return h ? h(m) : 0;
    }
    // One more millisecond: the clock counts whole milliseconds, the wait must not be short.
    uint64_t deadline = now_ms() + uint64_t(std::max(timeout_ms, 0)) + 1;
    for (int attempt = 0; attempt < 2; ++attempt) {
        bool reused = L.outs.count(target) != 0;
        std::shared_ptr<OutConn> o = out_conn(L, target);
        if (!o)
            return 0;
        LinkFrame f = frame_of(L, LINK_SEND, msg, wparam, lparam);
        f.seq = L.next_seq++;
        if (L.next_seq == 0)
            L.next_seq = 1;
        std::vector<uint8_t> bytes;
        link_frame_encode(f, bytes);
        o->waiting.insert(f.seq);
        o->pending.insert(o->pending.end(), bytes.begin(), bytes.end());
        o->appended += bytes.size();
        uint64_t end = o->appended;
        uint64_t begin = end - bytes.size();
        uint32_t seq = f.seq;
        bool answered = out_wait(L, target, o, deadline, [&] { return o->replies.count(seq) > 0; });
        int32_t result = 0;
        if (answered) {
            result = o->replies[seq];
            if (ok)
                *ok = true;
        } else if (o->written < end) {
            close_out(L, target, o.get());  // the request itself did not get out whole
        }
        o->replies.erase(seq);
        o->waiting.erase(seq);
        // The receiver may have dropped a connection that stayed quiet: when the request
        // never got out, it goes once more over a new connection.
        if (answered || !(reused && o->closed && o->written <= begin) ||
            remaining_ms(deadline) == 0 || cancelled(L))
            return result;
    }
    return 0;
}

int link_dispatch(Link& L)
{
    int count = 0;
    // Connections take turns, and each round first looks for new arrivals, so a send from
    // one program is not held up behind a flood from another.
    for (int round = 0; round < DISPATCH_ROUNDS; ++round) {
        service_io(L);
        if (L.ready.empty())
            break;
        count += dispatch_round(L);
    }
    resume_reading(L);
    if (!L.ready.empty())
        signal_event(L);  // more next time: the poll descriptor stays readable
    return count;
}

int link_pump(Link& L, int ms)
{
    uint64_t deadline = now_ms() + uint64_t(std::max(ms, 0));
    int count = 0;
    for (;;) {
        count += link_dispatch(L);
        int wait = remaining_ms(deadline);
        if (wait <= 0)
            return count;
        pollfd p[2] = {{L.epfd, POLLIN, 0}, {L.cancel_fd, POLLIN, 0}};
        poll(p, L.cancel_fd >= 0 ? 2 : 1, wait);
        if (p[1].revents & POLLIN)
            return count;
    }
}

int link_poll_fd(const Link& L)
{
    return L.epfd;
}

void link_set_cancel_fd(Link& L, int fd)
{
    L.cancel_fd = fd;
}

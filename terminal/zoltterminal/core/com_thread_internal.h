// The port's reader thread and its job queue.
//
// While the port is open the thread runs cycles: it takes at most one job, then, holding the
// port's exchange lock, runs the job and one Poll; after letting go of the lock it reports
// what arrived. Between two cycles it closes the port when the window asked it to (Close,
// Lend). While the port is closed it waits (holding nothing) and keeps its jobs for the
// first cycle after the next Open, which first gives the line what its note says the line
// still carries (Port::FreeLine). A cycle that found nothing waits in poll() on a wake-up
// descriptor before the next: in raw mode until the device has input, in the small protocol
// for the port's pace (seriallink/ask_pace.h) before the module is asked again, so a
// terminal left alone costs next to no processor time. Posting a job, switching the
// protocol, Stop, closing, lending and ending all wake it at once; the waits inside an
// exchange watch the same descriptor, so what the user ends ends them at once. Every wait
// also wakes on the device's hang-up: a cycle that finds the port gone says so
// (Port::FindLost), after the report of the job it ended, and the reader then sleeps until the
// window closes the port.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

class Port;

struct ComJob {
    enum Kind { SEND, SET_BAUD, SCAN, SELECT } kind = SEND;
    int value = 0;
    int last = 0;  // SCAN: the last address (value: the first)
};

class ComThread {
public:
    explicit ComThread(Port& port);
    ~ComThread();  // ends the thread and waits for it
    ComThread(const ComThread&) = delete;
    ComThread& operator=(const ComThread&) = delete;

    void Post(ComJob job);
    void Resume();  // the port has opened, or is to be closed
    void Wake();    // ends an idle wait and wakes the waits of an exchange
    int WakeFd() const { return wake_fd_; }
    void TakeWake();  // empties the wake-up descriptor
    bool OnReader() const { return std::this_thread::get_id() == thread_.get_id(); }

private:
    void Run();
    bool TakeJob(ComJob& job);
    void IdleWait(int got);

    Port& port_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<ComJob> jobs_;
    bool exit_ = false;
    int wake_fd_ = -1;
    std::thread thread_;
};

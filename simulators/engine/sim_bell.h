// The bell of the COM link's thread: how the module's other threads wake the link while it
// sleeps on its port. Before it sleeps the link says what it waits for besides bytes from the
// host: output in the output ring, room in the input ring (its count below a mark), or the
// end of a feed's hold on the port (sim_feed_holds_input). The thread that brings it rings
// the bell once; while the link wants none of them a check costs the load of an atomic. The
// link's own settings (rate, protocol, closing) ring the bell directly.
//
// The bell is an eventfd that the link polls together with its port. The first link of the
// module makes it; it stays until the module goes, so that a late ring never meets a closed
// (or reused) descriptor.
#pragma once

#include <atomic>
#include <cstddef>

struct SimModule;

struct SimBell {
    SimBell() = default;
    SimBell(const SimBell&) = delete;
    SimBell& operator=(const SimBell&) = delete;
    ~SimBell();

    std::atomic<int> fd{-1};
    std::atomic<bool> want_output{false};
    std::atomic<size_t> want_room_below{0};  // input ring count the link waits for; 0: none
    std::atomic<bool> want_release{false};
};

// Makes the descriptor (once); -1 when it cannot be made.
int sim_bell_open(SimBell& b);
// The next poll of the descriptor returns at once.
void sim_bell_ring(SimBell& b);
// Takes the rings that came (after a poll that returned for the bell).
void sim_bell_take(SimBell& b);
// The link wants nothing any more (it is awake).
void sim_bell_disarm(SimBell& b);

// Bytes were put into the output ring.
void sim_bell_output(SimModule& m);
// Bytes left the input ring (taken by the interpreter, or cleared).
void sim_bell_input_taken(SimModule& m);
// A feed's hold on the port may have ended (the feed ended, the interpreter settled, the
// restart came).
void sim_bell_release(SimModule& m);

// The terminal's serial port: a thread wrapper over the suite's port API (seriallink): one
// COM port, a receive ring the reader thread fills, and the transmit queue that jobs on the
// reader thread send.
//
// The module speaks the suite's small protocol (seriallink/proto_link.h): the port asks it
// for its output with 'S' (a damaged answer is asked for again with 'R') and, before a send
// of more than 64 bytes, for its packet size with 'P'. In raw mode the bytes come and go as
// they are. Packets go out and answers come in through the module link
// (seriallink/module_link.h), a view on the port kept while it is open.
//
// Threads. The window's thread opens, closes, queues sends and takes received bytes; the
// reader thread (com_thread.h), started with the port, runs one cycle after another while the
// port is open: at most one job (a queued send), then one Poll, all under the exchange lock;
// after a Poll that brought nothing it sleeps until input (raw) or for its pace (small
// protocol), and a job wakes it at once.
// It reports through PortReports, whose callbacks must only post to the window (never block).
//
// Ending and lending. What the user ends (Stop, closing the port or the window, a rate
// chosen while the module is silent) ends the wait of the exchange at once: every wait of an
// exchange sleeps on the reader's wake-up descriptor, which these make readable. An exchange
// about to end (an answer on its way) gets PORT_STOP_GRACE_MS first. A packet that went out
// whole before a Stop or a close still counts when the module acknowledges it within its
// wait (the job reports after that wait; only a new Open or the window's end cuts it short);
// one it does not acknowledge, or a packet the stop cut, is dropped from the line
// (com_discard_output) and does not count as sent. Raw, only what is known to have gone
// counts (com_maybe_dropped: a pseudo-terminal cannot tell what it dropped). A send that
// ended in its middle so, or on a packet the module did not take, is reported, and then the
// rest of the memory record or command it left the module in goes (module_link_complete_
// record, within its own time), so that the module takes what comes next as commands.
// Lending the port to another program (Lend) ends nothing: the reader closes it between
// exchanges, once the packet in flight is acknowledged, an answer the module has begun has
// come in and a send has brought the module to the end of a command, and reports it; a send
// goes on after the next Open at the first byte not sent. Only a request the module has not
// acknowledged is given up between its attempts. Closing keeps every byte handed to the
// line: the driver carries it out.
//
// Opening. A line whose note (seriallink/line_note.h) says it may still carry an earlier
// program's bytes opens at the note's rate and protocol; the reader gives the line those bytes'
// time (and the module the fill the note names) before its first exchange, and only then puts
// the port at the rate it was opened for. Nothing of the terminal's goes meanwhile: queued sends,
// rate changes and scans wait for it. A Stop drops the sends queued so far at once; closing the
// port, the window's end and lending the port end the wait (the note stays, for the next
// program on the line). So does the port's end, which is reported (PortReports::lost).
//
// Losing the port. A port that goes at any time (idle, receiving, in a send, a scan or a rate
// change) is found by the reader at once: the idle wait wakes on the device's hang-up, a job
// ends at its failed exchange (a scan at the next address), and the cycle's end reports it
// (PortReports::lost) after the job's own report. The device is closed then; the port is the
// window's to close.
//
// Ticks are 10 ms of the suite's clock (platform/clock.h), which tests may replace.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "seriallink/ask_pace.h"
#include "seriallink/byte_ring.h"
#include "seriallink/com_config.h"
#include "seriallink/module_link.h"
#include "seriallink/port_discovery.h"

constexpr int PORT_RING_SIZE = 10239;    // unread bytes the ring keeps
constexpr int PORT_CHUNK = 16;           // bytes per write of a raw send
constexpr int PORT_RETRIES = 10;         // attempts of one exchange
constexpr int PORT_PACKET = 64;          // packet size unless the module names another
constexpr int PORT_WAIT_TICKS = 50;      // waits for an acknowledge or an answer (500 ms)
constexpr int PORT_RETRY_PAUSE_MS = 50;  // before another attempt of an exchange
constexpr int PORT_STOP_GRACE_MS = 100;  // what the user ends may still end by itself meanwhile

// The end of a send job: what it did with the bytes it took off the queue.
struct SendReport {
    uint64_t first_ticket = 0;  // the QueueSend calls whose bytes this job covered
    uint64_t last_ticket = 0;   //   (first > last: it covered none)
    size_t sent = 0;            // bytes the module (or the line) took, from the front
    size_t consumed = 0;        // bytes removed from the queue: sent, then those dropped by a
                                //   Stop or after a failed packet
    bool finished = true;       // false: the port was lent between two packets; the rest goes
                                //   after the next Open
    bool failed = false;        // a packet was not taken after every attempt
    bool cancelled = false;     // Stop ended it
    bool lost = false;          // the port went (its far end closed, the adapter pulled out)

    bool covers(uint64_t ticket) const { return ticket >= first_ticket && ticket <= last_ticket; }
};

// Progress of a send job, after each packet.
struct SendProgress {
    uint64_t first_ticket = 0;
    uint64_t last_ticket = 0;
    size_t done = 0;   // bytes of this job sent so far
    size_t total = 0;  // bytes this job took on

    bool covers(uint64_t ticket) const { return ticket >= first_ticket && ticket <= last_ticket; }
};

// A step of an RS-485 scan: the address being probed, and the entry of a module that
// answered there ("12: QV Zolt 450 ...", empty while probing).
struct ScanProgress {
    int address = 0;
    std::string entry;
};

// The end of a rate change on the open port: the rate it runs at now is what it took, never
// what was asked.
struct RateReport {
    int asked = 0;
    int rate = 0;           // the port's rate afterwards
    bool taken = false;     // the port runs at the asked rate
    std::string message{};  // why not ("the port does not take 921600 baud"); empty when taken
};

// Reports of the reader thread. Called on the reader thread; they must only post.
struct PortReports {
    std::function<void(int)> received;                  // bytes newly in the ring
    std::function<void(const SendReport&)> sent;        // a send job ended
    std::function<void(const SendProgress&)> progress;  // a packet of a send job went out
    std::function<void(const ScanProgress&)> scan_progress;
    std::function<void(const std::vector<std::string>&)> scanned;  // a scan ended: its entries
    std::function<void(int address, bool ok)> selected;            // an address selection ended
    std::function<void(const RateReport&)> rate;                   // a rate change ended
    std::function<void()> lent;  // the port has closed for another program (Lend)
    // The port went (its far end closed, the adapter pulled out): at any time, idle, in a job or
    // while its line was given an earlier program's time. The device is closed; the port stays
    // the window's until it closes it (a job then fails at once). Once an opening.
    std::function<void()> lost;
    // Words for the user about the line, in one line each (its note ignored or not kept, an
    // earlier program's bytes it still carries).
    std::function<void(const std::string&)> notice;
};

constexpr int SCAN_LAST_ADDRESS = 254;  // 255 is never probed
constexpr int SCAN_ACK_WAIT_TICKS = 5;  // for the acknowledge of an address
constexpr int SCAN_ANSWER_WAIT_MS = 300;

struct PortOptions {
    int retries = PORT_RETRIES;
    int scan_ack_wait = SCAN_ACK_WAIT_TICKS;   // ticks an address has to acknowledge in a scan
    PortSystem ports = port_system_default();  // where COM numbers are looked up
    bool reader = true;  // run the reader thread (false: the caller drives Poll and jobs)
    AskPace pace{};      // how often the reader asks a module that had nothing (small protocol)
    // Rates the device refuses as some adapters do (tests); empty: the driver decides.
    std::function<bool(int baud)> refuses_rate{};
    // The device's receive error counters (tests: a pseudo-terminal keeps none); empty: the
    // driver's.
    std::function<bool(SerialErrorCounts&)> line_counters{};
};

class ComThread;

class Port {
public:
    explicit Port(int retries = PORT_RETRIES);
    explicit Port(PortOptions options);
    ~Port();
    Port(const Port&) = delete;
    Port& operator=(const Port&) = delete;

    // ---- the ring
    int RingFree() const;  // room in the ring
    int RingUnread() const;

    // ---- the port (reader thread, or whoever holds the exchange lock)
    // Bytes waiting at the port; -1 without a device or when the query fails. When the port
    // reports line errors since the last query (frame, overrun, parity, break, an input
    // overflow), their SERIAL_ERR_* flags negated instead: the query clears them.
    int InQueue();
    // Sends one packet: a DC1 frame the module acknowledges (small protocol), or raw bytes in
    // writes of PORT_CHUNK bytes.
    bool Send(uint8_t length, const uint8_t* data);
    // One fetch cycle: the number of bytes newly in the ring, or a value below 1 when none.
    int Poll();
    // Moves count announced bytes from the ring to the end of log; returns how many moved
    // (never more than the ring holds). Window thread.
    int TakeReceived(std::vector<uint8_t>& log, int count);

    // ---- opening (window thread)
    void SetReports(PortReports reports);
    // Exclusive; false leaves nothing open (LastError says why). An open port is closed
    // first, as Close does. Returns at once: the reader gives the line what its note says it
    // still carries before the port runs at baud (see Opening above).
    bool Open(int port, int baud);
    // Opens the line it had again (after lending it): as Open, but never a pseudo-terminal
    // other than the one it had under that number (com_reopen).
    bool OpenAgain(int port, int baud);
    // Ends what runs (as Stop does, for every send queued so far) and closes the port; returns
    // at once, the reader closing it once the exchange in flight has ended (within about
    // PORT_STOP_GRACE_MS). Bytes already handed to the line go out.
    void Close();
    // Closes the port for another program between two exchanges and reports it
    // (PortReports::lent); returns at once. What is queued goes after the next Open.
    void Lend();
    // Applied between cycles and reported (PortReports::rate); a rate the port refuses leaves
    // it at the one it has. Without an open port the rate is the next Open's.
    void SetBaud(int baud);
    void SetSmallProtocol(bool on);  // taken up by the reader at once
    bool IsOpen() const { return open_.load(); }
    bool SmallProtocol() const { return small_protocol_.load(); }
    int Baud() const { return baud_.load(); }  // the rate the port took (or opens at next)
    int PortNumber() const { return port_number_; }
    // The port went (PortReports::lost) since the last Open.
    bool LineLost() const { return line_lost_.load(); }
    const std::string& LastError() const { return error_; }
    // The last Open failed because another program holds the port.
    bool InUse() const { return in_use_; }
    // Why the last Open could not set its rate ("the port does not take 921600 baud",
    // "cannot set 115200 baud: ..."); empty when it failed for another reason or opened.
    const std::string& RateFailure() const { return rate_failure_; }

    // "<name> (COMn)" of every port of the COM table; the suite's rates as text.
    void ListPorts(std::vector<std::string>& list) const;
    static void ListBauds(std::vector<std::string>& list);

    // ---- queued sending
    // Appends the bytes and starts a job; the ticket names this call in the reports.
    uint64_t QueueSend(const uint8_t* data, size_t count);
    // The job (reader thread, under the exchange lock): sends what was pending at its start
    // and reports how it ended (PortReports::sent) as well as returning it.
    SendReport SendQueued();
    // Stop: every byte queued before now is dropped. The job sending them ends at once (the
    // packet in flight dropped from the line, see above); without one running they are
    // dropped and reported here.
    void CancelSend();
    size_t QueuedBytes() const;

    // ---- RS-485 (small protocol only)
    // Starts a scan of the addresses first..last as a reader-thread job; false (nothing
    // started) without the small protocol.
    bool StartScan(int first = 0, int last = SCAN_LAST_ADDRESS);
    // The scan (reader thread): selects each address raw, asks a module that acknowledges for
    // its version and lists "address: version". Stops at an address boundary on CancelScan.
    std::vector<std::string> Scan(int first, int last);
    void CancelScan();
    // Selects an address for the following traffic, as a reader-thread job whose result comes
    // through PortReports::selected (the window never waits for a cycle to end).
    void SelectAddress(uint8_t address);
    // The selection itself, with the frame's retries (reader thread, exchange lock held).
    bool SelectNow(uint8_t address);

    // The lock that keeps exchanges whole (held by the reader for each cycle).
    std::mutex& ExchangeLock() { return file_mutex_; }
    // Tests watch how output is cut into writes (at any time: a reader idle on the line lets
    // the exchange lock go for it).
    void SetWriteObserver(std::function<void(size_t)> observer);
    int Retries() const { return pc_.retries; }

private:
    friend class ComThread;

    enum CloseAsk { CLOSE_NONE, CLOSE_LEND, CLOSE_NOW };

    // True once what the user ended should end the wait of the exchange (pc_.cancel).
    bool ExchangeStopped() const;
    bool StopAsked() const;  // what the user ended asks the exchange to end (its grace aside)
    bool SendStopped(uint64_t first_ticket) const { return cancel_ticket_.load() >= first_ticket; }
    void MarkStop();  // the user has just ended something: its grace starts
    bool CloseAsked() const { return close_ask_.load() != CLOSE_NONE; }
    // The reader thread, between cycles: closes the port as asked.
    void CloseAsAsked();
    void CloseDevice();  // exchange lock held
    bool OpenLine(int port, int baud, bool again);
    // Exchange lock held: true when the open device has gone (closed by the link, or hung up:
    // then closed here). `failed`: the last exchange failed, so the device is asked.
    bool DeviceGone(bool failed);
    // Exchange lock held, the reader's: the port the window holds has gone; said once.
    void ReportLost();
    // Exchange lock held, after a cycle: reports the port's end when the device has gone.
    void FindLost(bool failed);
    // Before the first exchange on an opened line (exchange lock held; the reader's first
    // cycle, or the first exchange of a caller that drives the port itself): what the line's
    // note says it still carries goes first, then the port is at its own rate. Once per Open.
    void FreeLine();
    bool Pause(int ms);  // false when a stop cut it short
    // The link for one exchange (exchange lock held), in the mode the window chose last.
    ModuleLink& ExchangeLink();
    // One packet: the bytes that went (raw: handed to the line; a frame: all when acknowledged).
    size_t SendPacket(uint8_t length, const uint8_t* data);
    // Drops the bytes a Stop covered while no job runs, and reports them (queue lock held).
    void DropCancelled();
    void ApplyBaud(int baud);
    void Report(const SendReport& report);
    void ReportRate(const RateReport& report);
    void ReportReceived(int n);
    void ReportProgress(const SendProgress& progress);
    template <class F> void WithReports(F f)
    {
        std::lock_guard lock(reports_mutex_);
        f(reports_);
    }

    // The port and its link (under the exchange lock) and the settings the window reads.
    PortConfig pc_;
    ModuleLink link_;  // on pc_ while the port is open; stopped by closing
    std::vector<uint8_t> poll_buf_ = std::vector<uint8_t>(PORT_RING_SIZE);
    std::string error_;
    std::string rate_failure_;
    bool in_use_ = false;
    int port_number_ = 0;
    std::atomic<int> baud_{115200};
    std::atomic<bool> small_protocol_{true};
    std::atomic<bool> open_{false};  // open, and not being closed by Close
    std::atomic<int> close_ask_{CLOSE_NONE};
    std::atomic<uint64_t> stop_at_ms_{0};    // when the user last ended something
    std::atomic<uint64_t> ends_{0};          // Stops so far (a close is one too)
    std::atomic<uint64_t> job_cut_ends_{0};  // ends_ at the first Stop of the running job (0: none)
    std::atomic<bool> let_go_{false};        // Open or the end wants the exchange lock at once
    std::atomic<int> lock_asked_{0};         // callers beside the reader waiting for that lock
    std::atomic<int> rates_waiting_{0};      // rate changes posted and not yet applied
    std::atomic<bool> line_noted_{false};    // opened: FreeLine has not yet run
    std::atomic<bool> line_lost_{false};     // the port went since the last Open (reported)
    bool asking_size_ = false;               // the reader's: a send job asks the packet size
    uint64_t job_first_ = 0;                 // first ticket of the running send job (reader's)
    bool scanning_ = false;                  // the reader's
    std::mutex file_mutex_;                  // whole exchanges and the device

    // Receive ring: the reader thread fills it, the window takes from it.
    ByteRing ring_{PORT_RING_SIZE};

    // Transmit queue: bytes not yet taken by a finished job.
    mutable std::mutex queue_mutex_;
    std::vector<uint8_t> tx_queue_;
    uint64_t queued_ticket_ = 0;              // last ticket handed out
    uint64_t done_ticket_ = 0;                // last ticket a finished job covered
    std::atomic<uint64_t> cancel_ticket_{0};  // Stop covers the tickets up to this one
    size_t cancel_bytes_ = 0;                 // bytes at the queue's front that Stop covers
    bool job_running_ = false;                // a send job has its snapshot
    std::atomic<bool> cancel_scan_{false};
    int scan_ack_wait_ = SCAN_ACK_WAIT_TICKS;
    AskPace pace_;  // the reader thread's

    std::mutex reports_mutex_;
    PortReports reports_;

    std::unique_ptr<ComThread> thread_;
};

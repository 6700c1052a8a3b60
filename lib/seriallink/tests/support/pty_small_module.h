// Test fixture: a module on the master side of a PtyPair that answers the small protocol on
// its own, for programs that poll the module in a loop (a reader thread) rather than in steps
// a ModuleScript could foresee.
//
//     PtyPair pty;
//     SmallModule module(pty);
//     module.queue_output(text_bytes("ABC"));   // handed out in the answers to 'S'
//     ... the program polls, sends frames ...
//     EXPECT_TRUE(module.wait_until([&] { return module.data().size() == 70; }));
//     EXPECT_THAT(module.failures(), IsEmpty());
//
// It acknowledges every good frame (SP_ACK), answers the requests 'S' (a DC1 frame with up to
// answer_max bytes of its output, length 0 when it has none), 'R' (its last answer again,
// intact), 'P' (a DC2 frame of 3 bytes: the packet size, 1, 0) and 'I' (a DC2 frame of 2
// bytes: output waiting, room 255 or as set), and takes the data of DC1 frames. A frame with a
// wrong sum gets SP_NAK. Faults are injected for a number of frames (or for every frame, with -1):
// NAK instead of ACK, silence (no acknowledge and no answer), answers with a wrong sum, or
// one answer to 'S' of another frame type.
//
// In raw mode it parses nothing: it records what the host sends and writes its output as it
// is queued.
//
// The frame helpers it uses are the fixture's own (pty_module.h), not the library's.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "eventually.h"
#include "support/line_pace.h"
#include "support/pty_module.h"

class SmallModule {
public:
    explicit SmallModule(PtyPair& pty, bool raw = false);
    ~SmallModule();
    SmallModule(const SmallModule&) = delete;
    SmallModule& operator=(const SmallModule&) = delete;

    // One direction's bytes in the order they crossed the line; consecutive bytes of one
    // direction form one entry.
    struct Turn {
        bool from_host = false;
        Bytes bytes;
        bool operator==(const Turn&) const = default;
    };

    // What the module has to send (its send buffer); raw mode writes it at once.
    void queue_output(const Bytes& bytes);
    void set_packet_size(uint8_t size);  // first byte of the 'P' answer (64 at start)
    void set_answer_max(int n);          // most bytes per answer to 'S' (255 at start)
    // The room the next answers to 'I' report, in turn; 255 once they are used up.
    void set_rooms(const Bytes& rooms);
    void set_raw(bool raw);
    // Emulates the line's speed (0: none): the host's bytes are heard once a line of this rate
    // has carried them, and each answer reaches the host once the line has carried it back;
    // the line keeps its schedule however late the module's thread runs (support/line_pace.h).
    void set_line_rate(int baud);

    // RS-485: modules at these addresses share the line. Each answers the address select
    // ('A' 'S' a) for its own address only; until one is selected, nothing answers. A
    // selected module answers the version request ESC 'S' 'V' with ESC 'V', a length and
    // "QV Zolt 450 #<address>" in its output.
    void set_addresses(const std::set<int>& addresses);

    // A slow module: the acknowledge of a data frame comes ms after the frame (the module has
    // taken the frame's data by then; 0: at once).
    void set_ack_delay(int ms);

    // Faults for the next n frames from the host (-1: from now on; 0: off).
    void nak_frames(int n);        // SP_NAK instead of SP_ACK
    void ignore_frames(int n);     // neither acknowledge nor answer
    void corrupt_answers(int n);   // answers (not acknowledges) carry a wrong sum
    void withhold_answers(int n);  // requests are acknowledged but not answered
    // The next answer to 'S' is a frame of this type (with the data that would have gone).
    void answer_send_request_as(uint8_t type);

    // What happened so far (copies; safe while the module runs).
    Bytes data() const;        // data of every acknowledged DC1 frame, in order
    Bytes host_bytes() const;  // every byte the host sent
    std::vector<Turn> transcript() const;
    int frames_seen(const Bytes& frame) const;  // how often the host sent exactly this frame
    int frames_total() const;
    std::vector<std::string> failures() const;
    size_t output_left() const;  // queued output not yet handed out

    // Waits (real time) until pred() holds; false when ms pass first.
    bool wait_until(const std::function<bool()>& pred,
                    int ms = int(EVENTUALLY_DEADLINE.count())) const;

    // Ends the module's thread (also done by the destructor).
    void stop();

private:
    void run();
    // Records and parses host bytes; what the module writes in reply goes to out. (Locked.)
    void take(const uint8_t* bytes, size_t n, Bytes& out);
    void handle_frame(uint8_t type, const Bytes& data, bool good, Bytes& out);
    void answer(uint8_t type, const Bytes& payload, Bytes& out);
    void record(bool from_host, const uint8_t* bytes, size_t n);
    void write_out(const Bytes& bytes);  // unlocked: may wait for the host to read

    PtyPair& pty_;
    mutable std::mutex mutex_;
    bool stop_ = false;
    bool raw_;
    Bytes output_;
    uint8_t packet_size_ = 64;
    int answer_max_ = 255;
    Bytes rooms_;
    int line_rate_ = 0;
    int paced_rate_ = 0;  // the rate of the paces below (their thread's own)
    LinePace to_module_{1};
    LinePace to_host_{1};
    std::set<int> addresses_;
    int selected_ = -1;
    std::map<int, Bytes> bus_output_;  // output of the modules not selected
    int nak_ = 0, ignore_ = 0, corrupt_ = 0, withhold_ = 0;
    int ack_delay_ms_ = 0;
    bool delay_out_ = false;  // what goes out now acknowledges a data frame: it waits
    int send_answer_type_ = -1;
    Bytes last_answer_;
    Bytes pending_;  // host bytes not yet forming a whole frame
    Bytes data_;
    Bytes host_;
    std::vector<Turn> transcript_;
    std::map<Bytes, int> frame_counts_;
    int frames_total_ = 0;
    std::vector<std::string> failures_;
    std::thread thread_;
};

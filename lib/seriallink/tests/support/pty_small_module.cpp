/*
 * Plays the far end of a pseudo-terminal on a background thread, so a program that polls in a loop
 * gets its answers without a script. The thread reads what the host wrote, cuts it into frames,
 * lets the fault counters and settings shape the reply, then writes that reply back; in raw mode
 * it only records and passes queued output on. Test threads change settings and read results
 * through methods that share one mutex with the thread. Pacing, sleeping and writing happen with
 * that mutex free, so a test can still look or stop the module while the line is slow.
 */
#include "pty_small_module.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <utility>

namespace {

constexpr uint8_t DC1 = 0x11, DC2 = 0x12, ACK = 0x06, NAK = 0x15;
// Transcripts stop growing here, so a test that polls for long stays small.
constexpr size_t TRANSCRIPT_MAX = 200000;

// Takes one from a fault counter: true when the fault applies to this frame.
bool use_fault(int& count)
{
    // A positive count runs down by one per use, while a negative one stays as it is and so
    // applies for good: 2 gives true, true, then false. Calling this spends a fault, so the order
    // of the conditions around a call matters.
    if (count == 0)
        return false;
    if (count > 0)
        --count;
    return true;
}

// Must share its clock with the times in PtyPair::SentByte, which are monotonic milliseconds,
// because both kinds go into a LinePace.
int64_t pace_now_ms()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

SmallModule::SmallModule(PtyPair& pty, bool raw) : pty_(pty), raw_(raw)
{
    // Started in the constructor's body, when the members the thread uses are already built. The
    // pty is held by reference and must outlive the module.
    thread_ = std::thread([this] {
        module_thread_keeps_pace();
        run();
    });
}

SmallModule::~SmallModule()
{
    stop();
}

// The flag is set under the lock but the join happens outside it: the thread needs the same mutex
// to see the flag, so joining while holding it would deadlock. A second call finds nothing to
// join, which lets the destructor follow an explicit stop.
void SmallModule::stop()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    if (thread_.joinable())
        thread_.join();
}

void SmallModule::queue_output(const Bytes& bytes)
{
    std::lock_guard lock(mutex_);
    output_.insert(output_.end(), bytes.begin(), bytes.end());
}

void SmallModule::set_packet_size(uint8_t size)
{
    std::lock_guard lock(mutex_);
    packet_size_ = size;
}

void SmallModule::set_answer_max(int n)
{
    std::lock_guard lock(mutex_);
    // A frame's length is a single byte, so 255 is the most one answer can carry.
    answer_max_ = std::clamp(n, 0, 255);
}

void SmallModule::set_rooms(const Bytes& rooms)
{
    std::lock_guard lock(mutex_);
    rooms_ = rooms;
}

void SmallModule::set_raw(bool raw)
{
    std::lock_guard lock(mutex_);
    raw_ = raw;
    // The start of a frame left from before the switch must not be joined to bytes that come after
    // it.
    pending_.clear();
}

void SmallModule::set_line_rate(int baud)
{
    std::lock_guard lock(mutex_);
    line_rate_ = baud;
}

void SmallModule::set_addresses(const std::set<int>& addresses)
{
    std::lock_guard lock(mutex_);
    addresses_ = addresses;
    selected_ = -1;
    bus_output_.clear();
}

void SmallModule::set_ack_delay(int ms)
{
    std::lock_guard lock(mutex_);
    ack_delay_ms_ = std::max(ms, 0);
}

void SmallModule::withhold_answers(int n)
{
    std::lock_guard lock(mutex_);
    withhold_ = n;
}

void SmallModule::nak_frames(int n)
{
    std::lock_guard lock(mutex_);
    nak_ = n;
}

void SmallModule::ignore_frames(int n)
{
    std::lock_guard lock(mutex_);
    ignore_ = n;
}

void SmallModule::corrupt_answers(int n)
{
    std::lock_guard lock(mutex_);
    corrupt_ = n;
}

void SmallModule::answer_send_request_as(uint8_t type)
{
    std::lock_guard lock(mutex_);
    send_answer_type_ = type;
}

Bytes SmallModule::data() const
{
    std::lock_guard lock(mutex_);
    return data_;
}

Bytes SmallModule::host_bytes() const
{
    std::lock_guard lock(mutex_);
    return host_;
}

std::vector<SmallModule::Turn> SmallModule::transcript() const
{
    std::lock_guard lock(mutex_);
    return transcript_;
}

int SmallModule::frames_seen(const Bytes& frame) const
{
    std::lock_guard lock(mutex_);
    auto it = frame_counts_.find(frame);
    return it == frame_counts_.end() ? 0 : it->second;
}

int SmallModule::frames_total() const
{
    std::lock_guard lock(mutex_);
    return frames_total_;
}

std::vector<std::string> SmallModule::failures() const
{
    std::lock_guard lock(mutex_);
    return failures_;
}

size_t SmallModule::output_left() const
{
    std::lock_guard lock(mutex_);
    return output_.size();
}

// Takes no lock itself, so pred may call the locking accessors such as data() or failures().
bool SmallModule::wait_until(const std::function<bool()>& pred, int ms) const
{
    return eventually(pred, std::chrono::milliseconds(ms));
}

void SmallModule::record(bool from_host, const uint8_t* bytes, size_t n)
{
    if (from_host)
        host_.insert(host_.end(), bytes, bytes + n);
    if (!transcript_.empty() && transcript_.back().from_host == from_host) {
        // Bytes that continue the last turn are still added once the limit is reached; the limit
        // counts turns, not bytes.
        transcript_.back().bytes.insert(transcript_.back().bytes.end(), bytes, bytes + n);
    } else if (transcript_.size() < TRANSCRIPT_MAX) {
        transcript_.push_back({from_host, Bytes(bytes, bytes + n)});
    }
}

void SmallModule::answer(uint8_t type, const Bytes& payload, Bytes& out)
{
    // Stored before a fault can spoil the copy that goes out, so a later 'R' repeats the intact
    // frame.
    last_answer_ = plain_small_frame(type, payload);
    Bytes frame = last_answer_;
    // XOR with a non-zero value is certain to change the sum: 5C becomes 06.
    if (use_fault(corrupt_))
        frame.back() ^= 0x5A;
    out.insert(out.end(), frame.begin(), frame.end());
}

void SmallModule::handle_frame(uint8_t type, const Bytes& data, bool good, Bytes& out)
{
    // Tested before anything else, so an ignored select frame leaves the selection as it was.
    if (use_fault(ignore_))
        return;
    if (!addresses_.empty()) {
        // A shared line: the select frame picks the module that answers from now on.
        // Each module on the line keeps its own output: what one did not hand out yet waits
        // there while another is selected.
        if (good && type == DC2 && data.size() == 3 && data[0] == 'A' && data[1] == 'S') {
            // Parks the old module's output under its address, then fetches the new one's.
            // Selecting the same address again gets its output back unchanged. Output queued while
            // no module is selected belongs to no address and is dropped here.
            if (selected_ >= 0)
                bus_output_[selected_].swap(output_);
            output_.clear();
            selected_ = addresses_.count(data[2]) ? data[2] : -1;
            if (selected_ >= 0)
                output_.swap(bus_output_[selected_]);
        }
        // Comes before the acknowledge, so an unselected line gives neither ACK nor NAK.
        if (selected_ < 0)
            return;
        if (good && type == DC1 && data == Bytes{0x1B, 'S', 'V'}) {
            // The text goes to the queue and leaves with a later 'S' answer. For address 5 it has
            // 14 characters, so 17 bytes are queued: ESC, 'V', 14 and the text.
            std::string text = "QV Zolt 450 #" + std::to_string(selected_);
            Bytes answer{0x1B, 'V', uint8_t(text.size())};
            answer.insert(answer.end(), text.begin(), text.end());
            output_.insert(output_.end(), answer.begin(), answer.end());
        }
    }
    if (use_fault(nak_) || !good) {
        out.push_back(NAK);
        return;
    }
    out.push_back(ACK);
    if (type == DC1) {
        data_.insert(data_.end(), data.begin(), data.end());
        // The data is already stored, so a test can see it while the acknowledge is still held
        // back.
        delay_out_ = ack_delay_ms_ > 0;
        return;
    }
    if (data.empty())
        return;
    // Selections have no answer to withhold, so they don't use up the count. A withheld 'S' leaves
    // its output queued for the next request.
    if (data[0] != 'A' && use_fault(withhold_))
        return;
    switch (data[0]) {
    case 'S': {
        size_t n = std::min(output_.size(), size_t(answer_max_));
        Bytes chunk(output_.begin(), output_.begin() + long(n));
        output_.erase(output_.begin(), output_.begin() + long(n));
        uint8_t t = send_answer_type_ >= 0 ? uint8_t(send_answer_type_) : DC1;
        send_answer_type_ = -1;
        answer(t, chunk, out);
        break;
    }
    case 'R': {
        Bytes frame = last_answer_.empty() ? plain_small_frame(DC1, {}) : last_answer_;
        if (use_fault(corrupt_))
            frame.back() ^= 0x5A;
        out.insert(out.end(), frame.begin(), frame.end());
        break;
    }
    case 'P': answer(DC2, {packet_size_, 1, 0}, out); break;
    case 'I': {
        uint8_t room = 255;
        if (!rooms_.empty()) {
            room = rooms_.front();
            rooms_.erase(rooms_.begin());
        }
        // The waiting count is capped to fit one byte: 300 queued bytes are reported as 255.
        answer(DC2, {uint8_t(std::min<size_t>(output_.size(), 255)), room}, out);
        break;
    }
    default:  // selections and other commands: the acknowledge alone
        break;
    }
}

void SmallModule::take(const uint8_t* bytes, size_t n, Bytes& out)
{
    record(true, bytes, n);
    if (raw_)
        return;
    pending_.insert(pending_.end(), bytes, bytes + n);
    for (;;) {
        if (pending_.empty())
            return;
        if (pending_[0] != DC1 && pending_[0] != DC2) {
            // Drops one byte and tries again, so parsing finds its way back to the next possible
            // frame start.
            failures_.push_back("byte " + hex_of({pending_[0]}) + " where a frame should start");
            pending_.erase(pending_.begin());
            continue;
        }
        // The three extra bytes are type, length and sum: 12 01 49 5C has length 1 and takes 4
        // bytes. An incomplete frame stays in pending_ until a later read completes it.
        if (pending_.size() < 2 || pending_.size() < size_t(pending_[1]) + 3)
            return;
        size_t len = size_t(pending_[1]) + 3;
        Bytes frame(pending_.begin(), pending_.begin() + long(len));
        pending_.erase(pending_.begin(), pending_.begin() + long(len));
        Bytes data(frame.begin() + 2, frame.end() - 1);
        // The sum is checked by building the frame anew from its type and data and comparing the
        // whole.
        bool good = plain_small_frame(frame[0], data) == frame;
        ++frame_counts_[frame];
        ++frames_total_;
        handle_frame(frame[0], data, good, out);
    }
}

void SmallModule::write_out(const Bytes& bytes)
{
    // A host that stops reading for this long is stuck; a slow one still makes progress.
    const auto STALL = std::chrono::seconds(10);
    size_t done = 0;
    auto end = std::chrono::steady_clock::now() + STALL;
    while (done < bytes.size()) {
        ssize_t put = ::write(pty_.master_fd(), bytes.data() + done, bytes.size() - done);
        if (put > 0) {
            done += size_t(put);
            // Progress renews the deadline, so only a host that takes nothing for the full period
            // counts as stuck.
            end = std::chrono::steady_clock::now() + STALL;
            continue;
        }
        {
            std::lock_guard lock(mutex_);
            if (stop_)
                return;
            if (std::chrono::steady_clock::now() >= end) {
                failures_.push_back("the host does not take the module's bytes");
                return;
            }
        }
        pollfd p{pty_.master_fd(), POLLOUT, 0};
        // The short wait brings the loop back to check the stop flag even when the host reads
        // nothing.
        poll(&p, 1, 10);
    }
}

void SmallModule::run()
{
    for (;;) {
        Bytes out;
        {
            std::lock_guard lock(mutex_);
            if (stop_ || !pty_.master_open())
                return;
            if (raw_ && !output_.empty())
                out.swap(output_);
        }
        if (out.empty()) {
            pollfd p{pty_.master_fd(), POLLIN, 0};
            // Bounded to 5 ms so that a stop request or newly queued raw output is noticed on a
            // silent line.
            poll(&p, 1, 5);
            uint8_t buf[4096];
            std::vector<PtyPair::SentByte> sent;
            const long got = pty_.read_noted(buf, sizeof buf, sent);
            if (got <= 0)
                continue;
            int rate = 0;
            int delay_ms = 0;
            {
                std::lock_guard lock(mutex_);
                // One read may hold several frames; their replies collect in out and leave
                // together, after a single delay.
                take(buf, size_t(got), out);
                // Recorded under the same lock as the host's bytes and before the write, so a host
                // that has the answer finds it in the transcript already.
                if (!out.empty())
                    record(false, out.data(), out.size());
                rate = line_rate_;
                if (std::exchange(delay_out_, false))
                    delay_ms = ack_delay_ms_;
            }
            if (rate != paced_rate_) {
                // Only this thread touches the paces, so they need no lock. A new rate starts both
                // directions afresh, and the floor of 1 keeps a rate of 0 out of LinePace.
                paced_rate_ = rate;
                to_module_ = LinePace(std::max(rate, 1));
                to_host_ = LinePace(std::max(rate, 1));
            }
            // The host's bytes are heard once the line has carried them (at once when this
            // thread comes late: the line kept its pace meanwhile).
            if (rate > 0) {
                int more = 0;
                ::ioctl(pty_.master_fd(), FIONREAD, &more);
                to_module_.carry(sent, size_t(std::max(more, 0)));
            }
            if (delay_ms > 0 && !out.empty())
                std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
            // The answer goes once the line has carried it back.
            if (rate > 0 && !out.empty())
                to_host_.carry(std::vector<PtyPair::SentByte>(
                    out.size(), PtyPair::SentByte{.rate = rate, .at_ms = pace_now_ms()}));
        } else {
            std::lock_guard lock(mutex_);
            record(false, out.data(), out.size());
        }
        if (!out.empty())
            write_out(out);
    }
}

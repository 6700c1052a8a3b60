/*
 * Plays a module with memory at the far end of a pty, in a thread of its own. Bytes rise from
 * fill_input, which applies the line's pace and the configured faults, through raw_byte and, in
 * the small protocol, frame_step, to next, where run and command take them. Answers go out through
 * write_line, or collect until a frame asks for them. A negative value from a reader means that
 * input has ended, and it is handed up to run. The mutex guards what the test thread reads, and
 * must not be held while a byte is fetched, because fetching can lock it too.
 */
#include "pty_memory_module.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>

#include "eventually.h"
#include "platform/clock.h"
#include "seriallink/com_link.h"
#include "seriallink/module_link.h"
#include "seriallink/module_table.h"

namespace {

// ESC '+' picks a rate by its index here: 3 is 9600.
constexpr int RATES[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400, 460800};

int64_t now_ms()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The bytes waiting on the line, not read yet.
size_t readable(const PtyPair& pty)
{
    // A closed line or a failed query counts as nothing waiting.
    int n = 0;
    return pty.master_open() && ::ioctl(pty.master_fd(), FIONREAD, &n) == 0 && n > 0 ? size_t(n)
                                                                                     : 0;
}

// The sum byte of a small frame's bytes so far.
uint8_t frame_sum(const Bytes& frame)
{
    uint8_t s = 0;
    for (uint8_t b : frame)
        s = uint8_t(s + b);
    return s;
}

void sleep_ms(int64_t ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace

Bytes fake_ident_long(int width, int height, char letter, int depth, char family)
{
    return {255,
            255,
            uint8_t(letter),
            uint8_t(width),
            uint8_t(width >> 8),
            uint8_t(height),
            uint8_t(height >> 8),
            uint8_t(depth),
            uint8_t(family)};
}

Bytes fake_ident_of_row(int row)
{
    // The row is used as an index unchecked, so it must be one of the table's.
    const ModuleInfo& m = module_table_full()[size_t(row)];
    int depth = 0;
    while ((1 << depth) < m.colours)
        ++depth;
    return fake_ident_long(m.width, m.height, char(m.orientation), depth, char(m.family));
}

// Cuts the image into records of a 13-byte head and up to block bytes, then adds the closing
// command. With 600 bytes and a block of 256 the records hold 256, 256 and 88 bytes at addresses
// 0, 256 and 512. The block must not be 0. Address and length have two bytes each and the record
// number one.
Bytes fake_upload(const Bytes& image, size_t block)
{
    Bytes out;
    for (size_t at = 0; at < image.size(); at += block) {
        const size_t n = std::min(block, image.size() - at);
        const uint8_t head[] = {0x1B,
                                'B',
                                'A',
                                1,
                                uint8_t(at / block),
                                0x1B,
                                '&',
                                'E',
                                uint8_t(at),
                                uint8_t(at >> 8),
                                uint8_t(n),
                                uint8_t(n >> 8),
                                'W'};
        out.insert(out.end(), std::begin(head), std::end(head));
        out.insert(out.end(), image.begin() + long(at), image.begin() + long(at + n));
    }
    // ESC 'X' 2 stands for a wait of 200 ms, and the 'J' command after it is what sets closed_ in
    // the fake module.
    const uint8_t closing[] = {0x1B, 'X', 2, 0x1B, '&', 'E', 0, 0, 0, 0, 'J'};
    out.insert(out.end(), std::begin(closing), std::end(closing));
    return out;
}

Bytes fake_upload_beyond(size_t n)
{
    constexpr size_t RECORD = 256, HEAD = 13;  // a record's data and its head
    // One record more than fits makes the upload longer than n: for 1000, 1000 / 269 + 1 = 4
    // records give 1076 bytes before the closing command.
    const size_t records = n / (RECORD + HEAD) + 1;
    Bytes image(records * RECORD);
    // i * 13 repeats every 256 bytes, so the record number is added to make neighbouring records
    // differ. A record stored in the wrong place then shows.
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = uint8_t(i * 13 + i / RECORD);
    return fake_upload(image, RECORD);
}

Bytes fake_misleading_image(size_t n)
{
    // Read as commands instead of data, these eight bytes ask to write 65535 bytes at address 0.
    // An image full of them shows whether data is ever taken for commands.
    constexpr uint8_t WRITE_ALL[] = {0x1B, '&', 'E', 0, 0, 0xFF, 0xFF, 'W'};
    Bytes out(n);
    for (size_t i = 0; i < n; ++i)
        out[i] = WRITE_ALL[i % std::size(WRITE_ALL)];
    return out;
}

// The pace divides by its rate, so an unpaced module (0) still gets a pace of 1, which fill_input
// then leaves unused.
FakeEeprom::FakeEeprom(PtyPair& pty, FakeEepromConfig config)
    : pty_(pty), cfg_(std::move(config)), mem_(cfg_.memory, cfg_.blank), rate_(cfg_.rate),
      pace_(std::max(cfg_.pace_baud, 1))
{
    // The thread starts in the constructor's body, when the members that run() uses have been set
    // up.
    thread_ = std::thread([this] {
        module_thread_keeps_pace();
        run();
    });
}

FakeEeprom::~FakeEeprom()
{
    // The thread uses the members, so it has to be joined before they go.
    stop();
}

void FakeEeprom::stop()
{
    {
        // Setting the flag under the mutex keeps a waiter from missing the wake-up between its
        // check and its sleep.
        std::lock_guard<std::mutex> lock(mu_);
        stop_ = true;
    }
    release_cv_.notify_all();
    // A second call, such as the destructor's after a test's own, finds nothing to join.
    if (thread_.joinable())
        thread_.join();
}

void FakeEeprom::release()
{
    {
        std::lock_guard<std::mutex> lock(mu_);
        // Released before the hold is reached, the module does not hold at all.
        released_ = true;
    }
    release_cv_.notify_all();
}

bool FakeEeprom::hear_again()
{
    // The module's thread does the work: fill_input sees the request, drops what waits and clears
    // deaf_. The result is false when the module is stopped or 30 s pass while it is still deaf.
    hear_asked_ = true;
    return eventually([&] { return !deaf_ || stop_; }, std::chrono::seconds(30)) && !deaf_;
}

bool FakeEeprom::hold()
{
    // A negative hold_after means no hold. The result tells the caller whether to go on reading,
    // not whether it held.
    if (cfg_.hold_after < 0 || written_ < cfg_.hold_after)
        return !stop_;
    std::unique_lock<std::mutex> lock(mu_);
    if (released_ || stop_)
        return !stop_;
    holding_ = true;
    const auto ends = [&] { return released_ || stop_; };
    // A negative hold_ms waits for release() or stop() without a limit.
    if (cfg_.hold_ms >= 0)
        release_cv_.wait_for(lock, std::chrono::milliseconds(cfg_.hold_ms), ends);
    else
        release_cv_.wait(lock, ends);
    released_ = true;  // it holds the line back once
    holding_ = false;
    pace_.resume();  // nothing crossed while it held the line back
    return !stop_;
}

Bytes FakeEeprom::memory_range(size_t from, size_t n) const
{
    std::lock_guard<std::mutex> lock(mu_);
    if (from > mem_.size())
        return {};
    // The range is cut at the end of the memory: 200 bytes from 900 in a memory of 1000 give 100.
    n = std::min(n, mem_.size() - from);
    return Bytes(mem_.begin() + long(from), mem_.begin() + long(from + n));
}

long FakeEeprom::waited_ms() const
{
    std::lock_guard<std::mutex> lock(mu_);
    return waited_ms_;
}

uint8_t FakeEeprom::byte_at(size_t address) const
{
    std::lock_guard<std::mutex> lock(mu_);
    return address < mem_.size() ? mem_[address] : 0;
}

std::vector<std::string> FakeEeprom::commands() const
{
    std::lock_guard<std::mutex> lock(mu_);
    return commands_;
}

std::vector<std::pair<size_t, uint8_t>> FakeEeprom::writes() const
{
    std::lock_guard<std::mutex> lock(mu_);
    return writes_;
}

std::vector<int64_t> FakeEeprom::command_times() const
{
    std::lock_guard<std::mutex> lock(mu_);
    return command_times_;
}

std::vector<size_t> FakeEeprom::frame_sizes() const
{
    std::lock_guard<std::mutex> lock(mu_);
    return frame_sizes_;
}

Bytes FakeEeprom::packet_setting() const
{
    std::lock_guard<std::mutex> lock(mu_);
    return packet_setting_;
}

std::vector<std::string> FakeEeprom::failures() const
{
    std::lock_guard<std::mutex> lock(mu_);
    return failures_;
}

int FakeEeprom::raw_byte()
{
    for (;;) {
        if (in_pos_ >= in_.size() && !fill_input())
            return -1;
        // The position moves on before the rate is checked, so a byte of the wrong rate is used up
        // and the loop takes the next.
        const size_t at = in_pos_++;
        // Bytes sent at another rate are noise to it: they never reach its interpreter.
        if (cfg_.any_rate || in_sent_[at].rate == rate_.load()) {
            // This is when the byte was sent, not when it was read. command_times_ is built from
            // it, so a late module thread does not shift those times.
            heard_ms_ = in_sent_[at].at_ms;
            return in_[at];
        }
    }
}

bool FakeEeprom::fill_input()
{
    // New input replaces the old buffer, so the line is read only when the buffer is used up.
    while (in_pos_ >= in_.size()) {
        if (!hold() || dead_ || !pty_.master_open())
            return false;
        pollfd p{pty_.master_fd(), POLLIN, 0};
        if (deaf_ && hear_asked_) {
            // What the line holds now is the killed program's: dropped, then it hears again.
            uint8_t drop[4096];
            std::vector<PtyPair::SentByte> sent;
            while (poll(&p, 1, 0) > 0 && (p.revents & POLLIN) &&
                   pty_.read_noted(drop, sizeof drop, sent) > 0) {
            }
            // hear_again waits for deaf_ to clear, so that comes last, when the old input is gone
            // and the request is reset.
            hear_asked_ = false;
            deaf_ = false;
            pace_ = LinePace(std::max(cfg_.pace_baud, 1));  // what was dropped never came
            continue;
        }
        // The short wait brings the loop back to hold() every 20 ms or so, where a stop is
        // noticed.
        if (poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN))
            continue;
        // A deaf module still empties the line, so the sender does not block on a full pty.
        if (deaf_) {
            uint8_t drop[4096];
            std::vector<PtyPair::SentByte> sent;
            pty_.read_noted(drop, sizeof drop, sent);
            continue;
        }
        if (!woken_) {
            // Still starting up: what came waits in its input for now.
            woken_ = true;
            sleep_ms(cfg_.wake_ms);
        }
        uint8_t buf[4096];
        size_t want = sizeof buf;
        // At 9600 baud this takes 9 bytes at a time. Rates too low for a whole byte in 10 ms still
        // take one.
        if (cfg_.pace_baud > 0)
            want = std::max<size_t>(1, size_t(cfg_.pace_baud) / 10 / 100);  // ~10 ms of line
        std::vector<PtyPair::SentByte> sent;
        const long got = pty_.read_noted(buf, want, sent);
        if (got <= 0)
            continue;
        line_bytes_ += got;
        heard_ += got;
        in_.assign(buf, buf + got);
        in_sent_ = std::move(sent);
        in_pos_ = 0;
        if (cfg_.pace_baud > 0)
            pace_.carry(in_sent_, readable(pty_));  // no faster than the line carries them
        last_ms_ = now_ms();
    }
    return true;
}

void FakeEeprom::write_line(const Bytes& bytes)
{
    {
        std::unique_lock<std::mutex> lock(mu_);
        // A wait asked for by ESC 'X' is served here, before the next bytes go out. The mutex is
        // free during the wait, and stop() cuts it short.
        const int64_t wait = quiet_until_ms_ - int64_t(clock_now_ms());
        if (wait > 0)
            release_cv_.wait_for(lock, std::chrono::milliseconds(wait),
                                 [&] { return bool(stop_); });
    }
    // This is checked after the wait, since the line may have closed meanwhile.
    if (!pty_.master_open() || dead_)
        return;
    line_bytes_ += long(bytes.size());
    size_t at = 0;
    while (at < bytes.size()) {
        // A write may take fewer bytes than offered, so the rest is sent in further rounds.
        ssize_t n = ::write(pty_.master_fd(), bytes.data() + at, bytes.size() - at);
        if (n <= 0)
            return;
        at += size_t(n);
    }
}

void FakeEeprom::answer(const Bytes& bytes)
{
    // In the small protocol the other side fetches output with an 'S' frame, so it is stored here
    // without a delay.
    if (cfg_.small) {
        out_.insert(out_.end(), bytes.begin(), bytes.end());
        return;
    }
    sleep_ms(cfg_.turnaround_ms);
    // Late answers begin with the first write. A positive late_reads counts down to 0, and a
    // negative one makes all later answers late.
    if (cfg_.late_read_ms > 0 && first_write_ms_ >= 0 && cfg_.late_reads != 0) {
        sleep_ms(cfg_.late_read_ms);
        if (cfg_.late_reads > 0)
            --cfg_.late_reads;
    }
    write_line(bytes);
}

// Takes one frame: type, length, data and a sum of all these bytes modulo 256. The frame 0x12 1
// 'S' has the sum 0x12 + 0x01 + 0x53 = 0x66. Type 0x11 adds its data to data_ for next(), and type
// 0x12 is a request answered here. False means that input ended inside or before a frame.
bool FakeEeprom::frame_step()
{
    int type;
    do {
        type = raw_byte();
        if (type < 0)
            return false;
    } while (type != 0x11 && type != 0x12);  // raw bytes are nothing to this module
    int n = raw_byte();
    if (n < 0)
        return false;
    Bytes data;
    for (int i = 0; i < n; ++i) {
        int b = raw_byte();
        if (b < 0)
            return false;
        data.push_back(uint8_t(b));
    }
    int sum = raw_byte();
    if (sum < 0)
        return false;
    uint8_t want = uint8_t(type + n);
    for (uint8_t b : data)
        want = uint8_t(want + b);
    // A reply held back by an earlier 'S' goes out once the next frame has arrived whole, ahead of
    // that frame's own acknowledge.
    if (!late_reply_.empty()) {
        write_line(late_reply_);
        late_reply_.clear();
        replied_late_ = true;
    }
    sleep_ms(cfg_.turnaround_ms);
    // A frame with a wrong sum gets 0x15 and its data is not used, so the sender can send it
    // again.
    if (want != sum) {
        write_line({0x15});
        return true;
    }
    // One data frame can be taken without its 0x06, as if the acknowledge were lost. Its data is
    // still used, and the sender is expected to repeat it.
    const bool unacked =
        type == 0x11 && !unacked_done_ && cfg_.unacked_frame && cfg_.unacked_frame(data);
    if (!unacked)
        write_line({0x06});
    if (type == 0x11) {
        // A repeat is a data frame equal to the one left unacknowledged. With drops_repeat it is
        // acknowledged but not used twice. A different frame clears the memory of it.
        const bool repeat = !unacked && !repeat_.empty() && data == repeat_;
        if (!repeat)
            repeat_ = unacked ? data : Bytes{};
        unacked_done_ = unacked_done_ || unacked;
        if (repeat && cfg_.drops_repeat)
            return true;
        data_.insert(data_.end(), data.begin(), data.end());
        std::lock_guard<std::mutex> lock(mu_);
        frame_sizes_.push_back(data.size());
        return true;
    }
    if (data.empty())
        return true;
    Bytes reply;
    switch (data[0]) {
    case 'I':
        // The count has one byte, so more than 255 waiting bytes are reported as 255.
        reply = {0x12, 2, uint8_t(std::min<size_t>(out_.size(), 255)), uint8_t(cfg_.room)};
        break;
    case 'S': {
        const bool late =
            !out_.empty() && cfg_.late_output_after >= 0 && written_ >= cfg_.late_output_after;
        if (late)
            cfg_.late_output_after = -1;
        // Output of 600 bytes leaves in three requests: 255, 255 and 90.
        size_t k = std::min<size_t>(out_.size(), 255);
        reply = {0x11, uint8_t(k)};
        reply.insert(reply.end(), out_.begin(), out_.begin() + long(k));
        out_.erase(out_.begin(), out_.begin() + long(k));
        if (late) {
            // This path returns before the common code below, so it adds the sum and keeps the
            // reply for 'R' itself.
            reply.push_back(frame_sum(reply));
            last_reply_ = reply;
            late_reply_ = reply;
            return true;
        }
        break;
    }
    case 'R': reply = last_reply_; break;
    case 'P': reply = {0x12, 3, uint8_t(cfg_.packet), 1, 0}; break;
    case 'D': {
        std::lock_guard<std::mutex> lock(mu_);
        packet_setting_ = data;
        return true;
    }
    default:  // 'C' 255, 'A' 'S' address: acknowledged only
        return true;
    }
    // A repeated reply already ends with its sum.
    if (data[0] != 'R') {
        reply.push_back(frame_sum(reply));
        last_reply_ = reply;
    }
    write_line(reply);
    return true;
}

int FakeEeprom::next()
{
    if (!cfg_.small)
        return raw_byte();
    // One frame may not be enough: requests, empty frames and dropped repeats leave data_ empty,
    // so the loop goes on until a data byte comes.
    while (data_pos_ >= data_.size()) {
        data_.clear();
        data_pos_ = 0;
        if (!frame_step())
            return -1;
    }
    return data_[data_pos_++];
}

void FakeEeprom::command(int c)
{
    switch (c) {
    case '?':
        ++asked_;
        // The report goes out on the line directly, ahead of the identification, for as many
        // questions as reports says.
        if (!cfg_.report.empty() && cfg_.reports > 0) {
            write_line(cfg_.report);
            --cfg_.reports;
        }
        answer(cfg_.ident);
        return;
    case '+': {
        if (cfg_.hang_up_at_rate) {
            pty_.close_master();
            dead_ = true;
            return;
        }
        int i = next();
        // An index outside the table leaves the rate as it was.
        if (i >= 0 && i < int(std::size(RATES)))
            rate_ = RATES[i];
        return;
    }
    case 'X': {
        // Waits its parameter x 100 ms: it says nothing before (what comes meanwhile is
        // taken as it comes, so that a test's end is not held up by it).
        const int n = next();
        if (n <= 0)
            return;
        std::lock_guard<std::mutex> lock(mu_);
        waited_ms_ += n * 100;
        // The thread does not sleep here. It notes when the quiet time ends, and write_line holds
        // back output until then.
        if (cfg_.keeps_waits)
            quiet_until_ms_ = int64_t(clock_now_ms()) + n * 100;
        return;
    }
    case 'O':  // a 16-bit value of the LOM upload header (size or CRC)
        next();
        next();
        return;
    case 'B': {
        // Bar commands: 'A' bar value; 'R' bar x1 y1 x2 y2 start end step; else bar value.
        const int kind = next();
        // The parameters have no effect here but must be taken, or they would be read as the start
        // of further commands.
        const int rest = kind == 'A' ? 2 : kind == 'R' ? 8 : 1;
        for (int i = 0; i < rest; ++i)
            next();
        return;
    }
    case '&': break;
    default: return;
    }
    const int letter = next();
    const FakeMemoryArea* area = nullptr;
    // If two areas share a letter, the later one counts.
    for (const FakeMemoryArea& a : cfg_.areas)
        if (a.letter == letter)
            area = &a;
    if (!area)
        return;
    // Reads a number of as many bytes as the area's addresses have, low byte first. The first byte
    // is handed in: 0x10, 0x27 and 0x00 give 10000. Ended input gives -1.
    auto number = [&](int first) {
        long v = first;
        for (int i = 1; i < area->address_bytes && v >= 0; ++i) {
            const int b = next();
            v = b < 0 ? -1 : v | long(b) << (8 * i);
        }
        return v;
    };
    // The first two bytes are taken apart from the rest, because in area 'E' the pair 'I' '2' is
    // another command and not an address.
    const int a0 = next();
    const int a1 = area->address_bytes > 1 ? next() : 0;
    if (letter == 'E' && a0 == 'I' && a1 == '2') {  // I2C select: 'C' address 'A'
        next();
        next();
        next();
        return;
    }
    // The bytes 0x34 0x12 give 0x1234, and longer addresses add their higher bytes below.
    long at = a0 < 0 || a1 < 0 ? -1 : a0 | a1 << 8;
    for (int i = 2; i < area->address_bytes && at >= 0; ++i) {
        const int b = next();
        at = b < 0 ? -1 : at | long(b) << (8 * i);
    }
    const long count = number(next());
    const int op = next();
    // A command cut off by the end of input leaves no record and has no effect.
    if (at < 0 || count < 0 || op < 0)
        return;
    // The address counts in units of the area, the length in bytes: with base 0 and unit 2,
    // address 0x100 is byte 512.
    const size_t address = area->base + size_t(at) * size_t(area->unit);
    const size_t length = size_t(count);
    {
        std::lock_guard<std::mutex> lock(mu_);
        // The record is the area's letter and the operation, so a write to area 'E' reads "EW".
        commands_.push_back(std::string(1, char(letter)) + char(op));
        command_times_.push_back(heard_ms_);
    }
    if (op == 'J') {
        if (cfg_.hang_up_at_close) {
            pty_.close_master();
            dead_ = true;
            return;
        }
        closed_ = true;
    } else if (op == 'R') {
        // Reading nothing from address 0 is the question for the memory's size, so it is caught
        // before the ordinary read.
        if (!cfg_.size_answer.empty() && at == 0 && length == 0) {
            answer(cfg_.size_answer);
            return;
        }
        if (cfg_.size_in_kb && at == 0 && length == 0) {
            const size_t kb = mem_.size() / 1024;
            // The low byte goes first: 512 KB is answered as 0 and 2.
            answer({uint8_t(kb), uint8_t(kb >> 8)});
            return;
        }
        // A read that starts beyond the memory gets no answer, so the asker runs into its time
        // limit.
        if (address >= mem_.size())
            return;
        Bytes out = memory_range(address, length);
        // The byte is inverted in the answer alone. The stored memory stays as written.
        if (cfg_.corrupt_at >= long(address) && cfg_.corrupt_at < long(address + out.size()))
            out[size_t(cfg_.corrupt_at) - address] ^= 0xFF;
        answer(out);
    } else if (op == 'W') {
        if (first_write_ms_ < 0) {
            // The command's own bytes and the frame around it count as the write's.
            line_bytes_at_write_ = line_bytes_ - long(in_.size() - in_pos_) - 16;
            first_write_ms_ = now_ms();
        }
        // From the refused address on, the rest of this command's bytes are read but not stored,
        // and one 'E' answers them at the end.
        bool refuse = false;
        for (size_t i = 0; i < length; ++i) {
            int b = next();
            if (b < 0)
                return;
            if (i == 0) {
                // The mutex is taken anew for each byte, after next() has returned. Held across
                // next(), it would block this thread on itself in hold() or frame_step().
                std::lock_guard<std::mutex> lock(mu_);
                writes_.emplace_back(address, uint8_t(b));
            }
            if (long(address + i) == cfg_.refuse_at)
                refuse = true;
            std::lock_guard<std::mutex> lock(mu_);
            if (!cfg_.protect && !refuse && address + i < mem_.size())
                mem_[address + i] = uint8_t(b);
        }
        written_ += long(length);
        {
            std::lock_guard<std::mutex> lock(mu_);
            // The last entry is this command's own, since this thread alone adds to the list.
            command_times_.back() = heard_ms_;  // a write is heard with its last data byte
        }
        if (refuse)
            answer({'E'});
        if (cfg_.interrupt_after >= 0 && written_ >= cfg_.interrupt_after) {
            // Set to -1 first, so that the signal is sent once. It goes to the test's own process,
            // which ends by default unless it handles SIGINT.
            cfg_.interrupt_after = -1;
            kill(getpid(), SIGINT);
        }
        if (cfg_.deaf_after >= 0 && written_ >= cfg_.deaf_after) {
            cfg_.deaf_after = -1;
            // Nothing more of what was sent reaches its interpreter.
            in_pos_ = in_.size();
            // Both buffers are emptied, the line's and the unpacked frames', so that a command
            // already received does not run after this point.
            data_pos_ = data_.size();
            deaf_ = true;
            if (cfg_.on_deaf)
                cfg_.on_deaf();
        }
        // Hanging up closes the pty, which the other side can notice. A stall leaves it open and
        // silent. Either way dead_ makes the next fill_input report the end of input.
        if (cfg_.hang_up_after >= 0 && written_ >= cfg_.hang_up_after) {
            pty_.close_master();
            dead_ = true;
        } else if (cfg_.stall_after >= 0 && written_ >= cfg_.stall_after) {
            dead_ = true;
        }
    }
}

// Skips to the first digit or '$' and reads a decimal or, after '$', a hexadecimal number: "12,"
// gives 12 and "$1F," gives 31. Input that ends before a closing byte gives -1.
long FakeEeprom::hash_number()
{
    int b;
    do {
        b = next();
        if (b < 0)
            return -1;
    } while (!(b >= '0' && b <= '9') && b != '$');
    long v = 0;
    if (b == '$') {
        for (;;) {
            b = next();
            const int d = b >= '0' && b <= '9'   ? b - '0'
                          : b >= 'A' && b <= 'F' ? b - 'A' + 10
                          : b >= 'a' && b <= 'f' ? b - 'a' + 10
                                                 : -1;
            if (d < 0)
                break;
            v = v * 16 + d;
        }
    } else {
        for (; b >= '0' && b <= '9'; b = next())
            v = v * 10 + (b - '0');
    }
    return b < 0 ? -1 : v;  // the byte that ended the number is taken with it
}

void FakeEeprom::hash_command()
{
    const int group = next();
    if (group == '#' || group < 0)
        return;  // "##": a '#' as it stands
    const int sub = next();
    if (sub < 0)
        return;
    // The two letters decide how many numbers follow. The values are not used, but taking them
    // keeps the reader in step with the stream.
    const std::string name{char(group), char(sub)};
    const int numbers = name == "TP"                                   ? 2
                        : name == "BR"                                 ? 9
                        : name == "MS" || name == "DO" || name == "TC" ? 1
                                                                       : 0;
    for (int i = 0; i < numbers; ++i)
        if (hash_number() < 0)
            return;
}

void FakeEeprom::run()
{
    for (;;) {
        int b = next();
        if (b < 0)
            break;
        if (b == 0x1B) {
            int c = next();
            if (c < 0)
                break;
            command(c);
            // The count covers the memory commands recorded by command(), not each escape
            // sequence. The limit is then cleared so that the signal comes once.
            if (cfg_.interrupt_commands >= 0 &&
                long(commands().size()) >= cfg_.interrupt_commands) {
                cfg_.interrupt_commands = -1;
                kill(getpid(), SIGINT);
            }
        } else if (b == '#' && cfg_.hash_numbers) {
            hash_command();
        }
    }
    // A stalled module keeps the line but never reads again: wait for the end.
    while (!stop_)
        sleep_ms(5);
}

::testing::AssertionResult fake_next_programming(PtyPair& pty, const PtyTempDir& dir,
                                                 FakeEeprom& module, const Bytes& ident,
                                                 const Bytes& upload, const Bytes& image,
                                                 bool small, int rate)
{
    // Opens a link of its own on the pty, so another program must have finished with the line
    // before this is called.
    PortConfig pc = link_on_pty(LinkSetup{}, pty, dir);
    pc.handshake = 0;
    pc.protocol = small ? PROTOCOL_SMALL : PROTOCOL_RAW;
    if (!com_open(pc, 3, rate))
        return ::testing::AssertionFailure() << "the line does not open: " << com_last_error(pc);
    ModuleLink ml{.pc = &pc};
    // As the suite's programmers do: what the line's note says an earlier send left open is
    // completed first.
    module_link_complete_noted(ml);
    ::testing::AssertionResult result = ::testing::AssertionSuccess();
    uint8_t reply[16] = {};
    const int n = module_link_ask_identity(ml, reply, 3000);
    // The checks form a chain, and the first that fails gives the message. The memory is compared
    // after the module reports its closing command, because the module's thread may still be
    // working when the send has ended. A negative count is treated as an empty answer.
    if (Bytes(reply, reply + std::max(n, 0)) != ident)
        result = ::testing::AssertionFailure()
                 << "the module answered its identification with " << n << " bytes";
    else if (module_link_send_outcome(ml, upload, {}).end != SendEnd::DONE)
        result = ::testing::AssertionFailure() << "the upload did not go out";
    else if (!eventually([&] { return module.closed(); }))
        result = ::testing::AssertionFailure() << "the module was not closed";
    else if (module.memory_range(0, image.size()) != image)
        result = ::testing::AssertionFailure() << "the module's memory differs from the image";
    // The fake clock comes in only for the closing pause. The steps above wait for a module that
    // runs in real time.
    FakeClock quick;
    com_close(pc);
    return result;
}

// The note a send leaves on its line, in its file.
#include "seriallink/line_note.h"

#include "line_note_files_internal.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string_view>
#include <vector>

#include "platform/file_io.h"
#include "platform/path.h"
#include "seriallink/baud_rates.h"
#include "seriallink/com_link.h"
#include "seriallink/proto_frame.h"
#include "seriallink/port_discovery.h"

namespace {

constexpr std::string_view MAGIC = "dmsuite line note 1";
// A note rewritten whole is padded to this length, so that it overwrites the one before.
constexpr size_t NOTE_BYTES = 384;
// How far ahead of the line's time a send notes the line busy.
constexpr int64_t BUSY_AHEAD_MS = 1000;
// The largest frame data a note names.
constexpr size_t NOTE_CHUNK_MAX = 65535;
// The highest memory address a note names (three address bytes).
constexpr int64_t NOTE_ADDRESS_MAX = 0xFFFFFF;
constexpr const char* BOOT_ID = "/proc/sys/kernel/random/boot_id";

// The two digits of each number below 100.
constexpr std::array<char, 200> DIGIT_PAIRS = [] {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[size_t(2 * i)] = char('0' + i / 10);
        pairs[size_t(2 * i + 1)] = char('0' + i % 10);
    }
    return pairs;
}();

// v in decimal at out (room for 20 characters); where it ends. A send rewrites its fill's
// numbers frame after frame: those below 1000 are written from a table of digit pairs.
char* decimal_chars(uint64_t v, char* out)
{
    if (v < 10) {
        *out = char('0' + v);
        return out + 1;
    }
    if (v < 100) {
        std::memcpy(out, &DIGIT_PAIRS[2 * v], 2);
        return out + 2;
    }
    if (v < 1000) {
        out[0] = char('0' + v / 100);
        std::memcpy(out + 1, &DIGIT_PAIRS[2 * (v % 100)], 2);
        return out + 3;
    }
    return std::to_chars(out, out + 20, v).ptr;
}

// A fill's numbers as the note writes them, into out (room for FILL_CHARS); where they end.
constexpr size_t FILL_CHARS = 64;
char* fill_chars(const UploadFill& f, char* out)
{
    out = decimal_chars(f.bytes, out);
    *out++ = ' ';
    out = decimal_chars(f.numbers, out);
    *out++ = ' ';
    *out++ = f.ends_number ? '1' : '0';
    *out++ = ' ';
    *out++ = char('0' + int(f.lead));
    return out;
}

std::string fill_text(const UploadFill& f)
{
    char buf[FILL_CHARS];
    return std::string(buf, fill_chars(f, buf));
}

// The widest the numbers of the fields a send updates get (a fill's bytes and numbers of up to
// 20 digits, its two flags and the spaces between them; a busy mark of 20 characters; a chunk
// of 5 digits): a send's note keeps each padded to it with spaces, which a reader takes for
// nothing at a line's end, so that an update rewrites the numbers in their place.
constexpr size_t FILL_WIDTH = 20 + 1 + 20 + 1 + 1 + 1 + 1;
constexpr size_t BUSY_WIDTH = 20;
constexpr size_t CHUNK_WIDTH = 5;

// pwrite by the system call itself: a send rewrites its note frame after frame, and pwrite's
// library call, a point where a thread may be cancelled (none of the suite's is), costs more
// than the rest of the rewrite.
ssize_t note_pwrite(int fd, const char* text, size_t n, size_t at)
{
    return ssize_t(::syscall(SYS_pwrite64, fd, text, n, off_t(at)));
}

// The note's text; padded: the fields a send updates padded to their widths.
std::string note_text(const LineNote& n, bool padded)
{
    const auto field = [padded](std::string text, size_t width) {
        if (padded && text.size() < width)
            text.resize(width, ' ');
        return text;
    };
    return std::string(MAGIC) + "\nrate " + std::to_string(n.rate) + "\nprotocol " +
           std::to_string(n.protocol) + "\nchunk " + field(std::to_string(n.chunk), CHUNK_WIDTH) +
           "\nfill " + field(fill_text(n.fill), FILL_WIDTH) + "\nmost " + fill_text(n.most) +
           "\nbusy " + field(std::to_string(n.busy_until_ms), BUSY_WIDTH) + "\nboot " + n.boot +
           "\ndevice " + std::to_string(n.device) + " " + std::to_string(n.made_ns) + "\n" +
           (n.protect_address >= 0 ? "protect " + std::to_string(n.protect_address) + " " +
                                         std::to_string(n.protect_value) + "\n"
                                   : std::string());
}

// Where the numbers after `word` (with its newline before and space after) stand in text; 0
// when nowhere.
size_t field_at(const std::string& text, std::string_view word)
{
    const size_t at = text.find(word);
    return at == std::string::npos ? 0 : at + word.size();
}

// Reads the numbers of one line after its word; false when it does not hold exactly n.
bool numbers_of(std::string_view line, int64_t* out, size_t n)
{
    size_t got = 0;
    const char* p = line.data();
    const char* end = line.data() + line.size();
    while (p < end) {
        while (p < end && *p == ' ')
            ++p;
        if (p == end)
            break;
        if (got == n)
            return false;
        const auto r = std::from_chars(p, end, out[got]);
        if (r.ec != std::errc() || (r.ptr < end && *r.ptr != ' '))
            return false;
        ++got;
        p = r.ptr;
    }
    return got == n;
}

bool fill_of(std::string_view line, UploadFill& f)
{
    int64_t v[4];
    if (!numbers_of(line, v, 4) || v[0] < 0 || v[1] < 0 || v[1] > 255 || v[2] < 0 || v[2] > 1 ||
        v[3] < 0 || v[3] > int64_t(UploadLead::RATE))
        return false;
    f = UploadFill{.bytes = size_t(v[0]),
                   .numbers = size_t(v[1]),
                   .ends_number = v[2] == 1,
                   .lead = UploadLead(v[3])};
    return true;
}

// Whether a note names the line pc has open: a note of a pseudo-terminal only the same one,
// made at the same time (one that has gone never comes back), a note of another port no
// pseudo-terminal.
bool same_line(const LineNote& n, const PortConfig& pc)
{
    if (n.device == 0)
        return !pc.opened.pty;
    return pc.opened.pty && n.device == pc.opened.rdev && n.made_ns == pc.opened.made_ns;
}

// line_note_cleared's text, padded.
std::string cleared_text(const PortConfig& pc)
{
    std::string text = line_note_text(line_note_cleared(pc));
    text.resize(std::max(text.size(), NOTE_BYTES), ' ');
    return text;
}

}  // namespace

LineNote line_note_cleared(const PortConfig& pc)
{
    LineNote note;
    note.rate = com_get_baud(pc) > 0 ? com_get_baud(pc) : pc.baud;
    note.protocol = pc.protocol;
    note.boot = line_note_boot();
    // A pseudo-terminal is noted by its device (line_note_read).
    if (pc.opened.pty) {
        note.device = pc.opened.rdev;
        note.made_ns = pc.opened.made_ns;
    }
    return note;
}

std::string line_note_text(const LineNote& n)
{
    return note_text(n, false);
}

bool line_note_parse(std::span<const uint8_t> bytes, LineNote& out)
{
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    LineNote n;
    unsigned seen = 0;
    size_t at = 0;
    bool first = true;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        while (!line.empty() && (line.back() == ' ' || line.back() == '\r'))
            line.remove_suffix(1);
        if (first) {
            if (line != MAGIC)
                return false;
            first = false;
            continue;
        }
        if (line.empty())
            continue;
        const size_t space = line.find(' ');
        const std::string_view word = line.substr(0, space);
        const std::string_view rest =
            space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
        int64_t v[2] = {0, 0};
        bool ok = true;
        unsigned bit = 0;
        if (word == "rate") {
            ok = numbers_of(rest, v, 1) && v[0] >= 0 && v[0] <= 100000000;
            n.rate = int(v[0]);
            bit = 1;
        } else if (word == "protocol") {
            ok = numbers_of(rest, v, 1) && v[0] >= PROTOCOL_RAW && v[0] <= PROTOCOL_SHORT;
            n.protocol = int(v[0]);
            bit = 2;
        } else if (word == "chunk") {
            ok = numbers_of(rest, v, 1) && v[0] >= 0 && v[0] <= int64_t(NOTE_CHUNK_MAX);
            n.chunk = int(v[0]);
            bit = 128;
        } else if (word == "fill") {
            ok = fill_of(rest, n.fill);
            bit = 4;
        } else if (word == "most") {
            ok = fill_of(rest, n.most);
            bit = 8;
        } else if (word == "busy") {
            ok = numbers_of(rest, v, 1);
            n.busy_until_ms = v[0];
            bit = 16;
        } else if (word == "boot") {
            ok = rest.size() <= 64;
            n.boot = std::string(rest);
            bit = 32;
        } else if (word == "device") {
            ok = numbers_of(rest, v, 2) && v[0] >= 0;
            n.device = uint64_t(v[0]);
            n.made_ns = v[1];
            bit = 64;
        } else if (word == "protect") {
            // Optional: a note without it holds no byte.
            ok = numbers_of(rest, v, 2) && v[0] >= 0 && v[0] <= NOTE_ADDRESS_MAX && v[1] >= 0 &&
                 v[1] <= 255;
            n.protect_address = int(v[0]);
            n.protect_value = int(v[1]);
        }
        if (!ok)
            return false;
        seen |= bit;
    }
    if (first || seen != 255)
        return false;
    out = n;
    return true;
}

int64_t line_note_now_ms()
{
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

std::string line_note_boot()
{
    std::vector<uint8_t> id;
    if (!file_read_all(BOOT_ID, id, 128))
        return "unknown";
    std::string s(id.begin(), id.end());
    while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
        s.pop_back();
    return s.empty() ? "unknown" : s;
}

std::string line_note_path(const PortConfig& pc)
{
    return LineNoteFiles(pc).shown();
}

std::vector<std::string> line_note_earlier_said(const PortConfig& pc)
{
    return LineNoteFiles(pc).earlier_said();
}

std::string line_note_check(const LineNote& n, const LineNoteBounds& b, int64_t now_ms)
{
    const std::span<const int> rates = b.rates.empty() ? std::span<const int>(BAUD_RATES) : b.rates;
    if (std::find(rates.begin(), rates.end(), n.rate) == rates.end())
        return "its rate " + std::to_string(n.rate) + " is none of the module's";
    if ((n.protocol == PROTOCOL_SMALL && !b.small) ||
        (n.protocol == PROTOCOL_SHORT && !b.short_frames))
        return "the module speaks no protocol " + std::to_string(n.protocol);
    // Raw bytes go in pieces no larger than a frame would.
    const int frame = n.protocol == PROTOCOL_SMALL ? SP_SMALL_MAX : SP_SHORT_MAX;
    const int chunk_max = b.chunk_max > 0 ? std::min(b.chunk_max, frame) : frame;
    if (n.chunk < 0 || n.chunk > chunk_max)
        return "its frames of " + std::to_string(n.chunk) + " bytes are larger than the module's";
    if (n.fill.bytes > b.fill_max || n.most.bytes > b.fill_max)
        return "its fill of " + std::to_string(std::max(n.fill.bytes, n.most.bytes)) +
               " bytes is longer than the module's longest record (" + std::to_string(b.fill_max) +
               ")";
    const int64_t longest =
        serial_line_ms(int64_t(COM_UNCOUNTED_HOLD + b.fill_max), n.rate) + 2 * BUSY_AHEAD_MS;
    if (n.busy_until_ms > now_ms && n.busy_until_ms - now_ms > longest)
        return "the line would be busy for " + std::to_string((n.busy_until_ms - now_ms) / 1000) +
               " s, longer than a port can hold at " + std::to_string(n.rate) + " baud";
    return {};
}

namespace {

// line_note_read of the note whose files are files.
LineNoteRead read_note(const LineNoteFiles& files, const PortConfig& pc,
                       const LineNoteBounds& bounds, LineNote& out, std::string* why = nullptr)
{
    std::vector<uint8_t> bytes;
    std::string wrong;
    LineNote n;
    bool found = LineNoteFiles::read(files.note(), bytes, wrong);
    if (!found && wrong.empty()) {
        // Nothing in its place: a note an earlier version left beside the port table is moved
        // there (where it cannot be, it is read where it stands).
        if (files.earlier().empty())
            return LineNoteRead::NONE;
        struct stat seen {};
        found = LineNoteFiles::read(files.earlier(), bytes, wrong, &seen);
        if (!found && wrong.empty())
            return LineNoteRead::NONE;
        // One taken over once already (it could not be removed) is not taken again.
        if (found && files.taken(seen))
            return LineNoteRead::NONE;
        if (found) {
            std::string text(bytes.begin(), bytes.end());
            text.resize(std::max(text.size(), NOTE_BYTES), ' ');
            std::string failure;
            // Where it cannot be written there, the earlier one stays as it is.
            const int fd = files.write_at(files.note(), text, failure);
            if (fd >= 0) {
                ::close(fd);
                files.settle_earlier(true);
            }
        }
    }
    if (!found) {
        if (why)
            *why = wrong;
        return LineNoteRead::IGNORED;
    }
    if (!line_note_parse(bytes, n)) {
        if (why)
            *why = "it is damaged";
        return LineNoteRead::IGNORED;
    }
    // A pseudo-terminal that has gone never comes back: a note of one is not this line's.
    if (!same_line(n, pc))
        return LineNoteRead::NONE;
    if (n.boot != line_note_boot()) {
        // Written before the computer restarted: the updates may not have reached the disk.
        n.fill = n.most;
        n.busy_until_ms = 0;
    }
    wrong = line_note_check(n, bounds, line_note_now_ms());
    if (!wrong.empty()) {
        if (why)
            *why = wrong;
        return LineNoteRead::IGNORED;
    }
    out = n;
    return LineNoteRead::TAKEN;
}

// line_note_store of the note whose files are files.
bool store_note(const LineNoteFiles& files, const LineNote& note, std::string* why)
{
    // Padded, so that a later note fits in its place.
    std::string text = line_note_text(note);
    text.resize(std::max(text.size(), NOTE_BYTES), ' ');
    std::string failure;
    const int fd = files.write(text, failure);
    if (fd < 0) {
        if (why)
            *why = failure;
        return false;
    }
    ::close(fd);
    return true;
}

}  // namespace

LineNoteRead line_note_read(const PortConfig& pc, const LineNoteBounds& bounds, LineNote& out,
                            std::string* why)
{
    return read_note(LineNoteFiles(pc), pc, bounds, out, why);
}

bool line_note_load(const PortConfig& pc, LineNote& out)
{
    return line_note_read(pc, LineNoteBounds{}, out) == LineNoteRead::TAKEN;
}

bool line_note_drop(const PortConfig& pc, std::string* why)
{
    // A file, a link, a pipe or an empty folder; a folder that holds something stays. A note an
    // earlier version left goes too.
    const LineNoteFiles files(pc);
    int error = files.drop_earlier();
    const bool earlier_stays = error != 0;
    if (!earlier_stays) {
        error = files.drop_note();
        if (error == 0)
            return true;
    }
    // What cannot be removed (or would show again) is overwritten in its place by a note that
    // leaves nothing to do; an earlier version's note that stays is taken over by it.
    std::string text = cleared_text(pc);
    std::string failure;
    const int fd = earlier_stays ? files.write(text, failure) : files.overwrite(text);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    if (why)
        *why = std::strerror(error);
    return false;
}

bool line_note_store(const PortConfig& pc, const LineNote& note, std::string* why)
{
    return store_note(LineNoteFiles(pc), note, why);
}

bool line_note_change(const PortConfig& pc,
                      const std::function<bool(LineNote& note, bool found)>& change,
                      std::string* why)
{
    const LineNoteFiles files(pc);
    LineNote note;
    const bool found = read_note(files, pc, LineNoteBounds{}, note) == LineNoteRead::TAKEN;
    if (!found)
        note = line_note_cleared(pc);
    return !change(note, found) || store_note(files, note, why);
}

std::string line_note_unwritten(const std::string& why)
{
    return "line notes cannot be written (" + why +
           "): a send cut now cannot be completed by the next program";
}

// ---- LineNoteKeeper

LineNoteKeeper::LineNoteKeeper(PortConfig* pc, std::span<const uint8_t> stream, size_t limit)
    : pc_(pc && com_is_open(*pc) ? pc : nullptr), limit_(limit), window_(stream)
{
    if (!pc_)
        return;
    // A send that no cut can leave inside a command (plain text) leaves the note as it is. The
    // window reads the stream here, once for the send.
    UploadFill most = window_.most();
    if (limit_ > 0)
        most.bytes = std::min(most.bytes, limit_);
    if (most.empty()) {
        pc_ = nullptr;
        return;
    }
    note_ = line_note_cleared(*pc_);
    note_.most = most;
    note_.busy_until_ms = line_note_now_ms();
    // A write-protect test's byte not yet put back stays noted.
    files_ = std::make_unique<const LineNoteFiles>(*pc_);
    LineNote before;
    if (read_note(*files_, *pc_, LineNoteBounds{}, before) == LineNoteRead::TAKEN) {
        note_.protect_address = before.protect_address;
        note_.protect_value = before.protect_value;
    }
    update(true);
}

LineNoteKeeper::~LineNoteKeeper()
{
    if (fd_ >= 0)
        ::close(fd_);
}

[[gnu::flatten]] void LineNoteKeeper::going(size_t lo, size_t hi, int line_ms, size_t chunk,
                                            int64_t now_ms)
{
    if (!pc_)
        return;
    const bool larger = int64_t(chunk) > note_.chunk;
    if (larger)
        note_.chunk = int(std::min<size_t>(chunk, NOTE_CHUNK_MAX));
    // The fill is read again only where the places the module may be at have moved past where
    // the last answer holds.
    if (lo != lo_ || hi != hi_) {
        const bool held = held_known_ && lo >= lo_ && hi >= hi_ && lo < held_lo_ && hi < held_hi_;
        lo_ = lo;
        hi_ = hi;
        if (!held)
            fill_ = fill_over(lo, hi);
    }
    const int64_t now = now_ms >= 0 ? now_ms : line_note_now_ms();
    const int64_t busy = now + std::max(line_ms, 0);
    if (fill_ == note_.fill && busy <= note_.busy_until_ms && !larger) {
        // Nothing to change: a note file removed meanwhile is still written anew.
        waiting(now);
        return;
    }
    note_.fill = fill_;
    // Noted a while ahead, so that a steady send rewrites the note for its fill alone.
    if (busy > note_.busy_until_ms)
        note_.busy_until_ms = busy + BUSY_AHEAD_MS;
    update(false);
}

void LineNoteKeeper::look()
{
    const int64_t now = line_note_now_ms();
    if (now >= looked_ms_ && now - looked_ms_ < LOOK_MS)
        return;
    looked_ms_ = now;
    struct stat st;  // filled by fstat
    if (::fstat(fd_, &st) != 0 || st.st_nlink == 0)
        update(true);
}

void LineNoteKeeper::left(size_t lo, size_t hi, int line_ms)
{
    if (!pc_)
        return;
    note_.fill = fill_over(lo, hi);
    note_.busy_until_ms = line_note_now_ms() + std::max(line_ms, 0);
    update(true);
}

UploadFill LineNoteKeeper::fill_over(size_t lo, size_t hi)
{
    // Any stretch, also one that ends behind the last (a send that ended behind its last
    // frame's end, whose start alone was confirmed), from the window's table.
    UploadFill f = window_.fill(lo, hi);
    held_known_ = false;
    if (limit_ > 0)
        f.bytes = std::min(f.bytes, limit_);
    return f;
}

void LineNoteKeeper::know_held()
{
    // Where the window's last answer holds: the one fill_ was read from (a stretch held since
    // lies within it).
    if (held_known_)
        return;
    held_lo_ = window_.held_lo();
    held_hi_ = window_.held_hi();
    held_known_ = true;
}

size_t LineNoteKeeper::held_lo()
{
    know_held();
    return held_lo_;
}

size_t LineNoteKeeper::held_hi()
{
    know_held();
    return held_hi_;
}

UploadFill LineNoteKeeper::fill_at(size_t n)
{
    if (!pc_)
        return {};
    return window_.fill_at(n);
}

void LineNoteKeeper::ended(const UploadFill& fill, int line_ms)
{
    if (!pc_)
        return;
    note_.fill = fill;
    note_.busy_until_ms = line_note_now_ms() + std::max(line_ms, 0);
    update(true);
}

bool LineNoteKeeper::patch()
{
    // During a send only the fill, the busy mark and the chunk change: each is rewritten in its
    // place, padded with spaces to its width (the widest of its numbers fits there).
    if (fill_at_ == 0 || busy_at_ == 0 || chunk_at_ == 0)
        return false;
    char* const text = text_.data();
    size_t from = text_.size(), to = 0;
    const auto blank = [&](size_t at, size_t width) {
        from = std::min(from, at);
        to = std::max(to, at + width);
        std::memset(text + at, ' ', width);
        return text + at;
    };
    if (!(note_.fill == written_fill_))
        fill_chars(note_.fill, blank(fill_at_, FILL_WIDTH));
    if (note_.busy_until_ms != written_busy_) {
        char* const at = blank(busy_at_, BUSY_WIDTH);
        if (std::to_chars(at, at + BUSY_WIDTH, note_.busy_until_ms).ec != std::errc())
            return false;
    }
    if (note_.chunk != written_chunk_) {
        char* const at = blank(chunk_at_, CHUNK_WIDTH);
        if (std::to_chars(at, at + CHUNK_WIDTH, note_.chunk).ec != std::errc())
            return false;
    }
    written_fill_ = note_.fill;
    written_busy_ = note_.busy_until_ms;
    written_chunk_ = note_.chunk;
    if (from < to && note_pwrite(fd_, text_.data() + from, to - from, from) != ssize_t(to - from))
        failed();
    return true;
}

void LineNoteKeeper::failed()
{
    failure_ = files_->note() + ": " + std::strerror(errno ? errno : EIO);
}

void LineNoteKeeper::update(bool durable)
{
    if (!failure_.empty())
        return;
    // A note file removed meanwhile (by hand, or with its folder) is written anew where it
    // belongs.
    struct stat st;  // filled by fstat
    if (fd_ >= 0 && (::fstat(fd_, &st) != 0 || st.st_nlink == 0)) {
        ::close(fd_);
        fd_ = -1;
    }
    // The first note goes to the disk whole (a new file in the place of whatever stood there,
    // else that file overwritten in its place), formatted once for the send; later ones rewrite
    // what changed in the file written, and reach the disk when durable asks.
    if (fd_ >= 0 && patch()) {
        if (durable && ::fdatasync(fd_) != 0)
            failed();
        return;
    }
    rewrite(durable);
}

void LineNoteKeeper::rewrite(bool durable)
{
    text_ = note_text(note_, true);
    // A later note fits in its place; one rewritten whole covers the one before.
    text_.resize(std::max({text_.size(), NOTE_BYTES, length_}), ' ');
    fill_at_ = field_at(text_, "\nfill ");
    busy_at_ = field_at(text_, "\nbusy ");
    chunk_at_ = field_at(text_, "\nchunk ");
    written_fill_ = note_.fill;
    written_busy_ = note_.busy_until_ms;
    written_chunk_ = note_.chunk;
    if (fd_ < 0) {
        fd_ = files_->write(text_, failure_);
        length_ = text_.size();
        return;
    }
    // A number wider than its place (never in a send's note): the whole text anew, over the
    // one before.
    if (::pwrite(fd_, text_.data(), text_.size(), 0) != ssize_t(text_.size()) ||
        (durable && ::fdatasync(fd_) != 0))
        failed();
    length_ = text_.size();
}

// What completes a cut upload stream: the rest of a record's head or data, a command's
// parameters, a '#' command's numbers; nothing at a boundary or in plain text.
#include "seriallink/upload_fill.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

void PrintTo(const UploadFill& f, std::ostream* os)
{
    *os << "{" << f.bytes << " bytes, " << f.numbers << " numbers"
        << (f.ends_number ? ", ends a number" : "")
        << (f.lead == UploadLead::WAIT   ? ", wait"
            : f.lead == UploadLead::RATE ? ", rate"
                                         : "")
        << "}";
}

namespace {

using Bytes = std::vector<uint8_t>;

void add(Bytes& b, const std::string& s)
{
    b.insert(b.end(), s.begin(), s.end());
}

// One write record of n bytes at address: the bar command, then ESC '&' letter, address and
// length of width bytes each, 'W' and the data (bytes that look like commands, to be skipped).
void add_record(Bytes& b, char letter, int width, uint32_t address, uint32_t n, uint8_t number)
{
    add(b, std::string("\033BA\001") + char(number) + "\033&" + letter);
    for (int i = 0; i < width; ++i)
        b.push_back(uint8_t(address >> (8 * i)));
    for (int i = 0; i < width; ++i)
        b.push_back(uint8_t(n >> (8 * i)));
    b.push_back('W');
    for (uint32_t i = 0; i < n; ++i)
        b.push_back(i % 3 == 0 ? 0x1B : i % 3 == 1 ? '#' : '&');
}

// An upload file as the Zolt compiler writes it: the header, two records of 256 and 40 bytes,
// the closing record.
struct Stream {
    Bytes bytes;
    size_t title = 0, br = 0, tp = 0, first = 0, second = 0, closing = 0;
    Stream()
    {
        add(bytes, "#MS0;#DL#TE#TC0;\fprogram Zolt436-D\r\n\033ZT");
        title = bytes.size();
        add(bytes, "Demo ##1");
        tp = bytes.size();
        add(bytes, "#TP3788,$C62D;");
        br = bytes.size();
        add(bytes, "#BR1,0,20,239,35,0,14,1,4;");
        first = bytes.size();
        add_record(bytes, 'E', 2, 0, 256, 0);
        second = bytes.size();
        add_record(bytes, 'E', 2, 256, 40, 1);
        closing = bytes.size();
        add(bytes, std::string("\033X\002\033&E\0\0\0\0J", 11));
    }
};

constexpr size_t HEAD = 13;  // a 16-bit record's command bytes (bar command included)
constexpr size_t LEAD = 5;   // the bar command before ESC '&'

TEST(UploadFill, EachCutGetsTheRestOfWhatItIsIn)
{
    const Stream s;
    struct Case {
        const char* where;
        size_t at;
        UploadFill fill;
    };
    const Case cases[] = {
        {"nothing sent", 0, {}},
        {"between '#' and its letters", 1, {.bytes = 1}},
        {"after a command's letters, before its number", 3, {0, 1}},
        {"after a command without numbers", 8, {}},
        {"in the plain text of the head", 20, {}},
        {"inside ESC Z T", s.title - 1, {1, 0}},
        {"in the title, after a doubled '#'", s.tp - 1, {}},
        {"between the two '#' of a doubled one", s.tp - 2, {1, 0}},
        {"inside the first number", s.tp + 4, {.numbers = 1, .ends_number = true}},
        {"after the first number's comma", s.tp + 8, {0, 1}},
        {"inside the hexadecimal number", s.tp + 11, {.ends_number = true}},
        {"three numbers of nine in", s.br + 10, {0, 6}},
        {"just before the last ';'", s.first - 1, {.ends_number = true}},
        {"between the head and the first record", s.first, {}},
        {"inside the record's bar command", s.first + 3, {2, 0}},
        {"after ESC '&', before the area letter", s.first + LEAD + 2, {1, 0}},
        {"after the area letter", s.first + LEAD + 3, {HEAD - LEAD - 3, 0}},
        {"inside the address", s.first + LEAD + 4, {HEAD - LEAD - 4, 0}},
        {"before the mode letter", s.first + HEAD - 1, {1, 0}},
        {"after the mode letter", s.first + HEAD, {256, 0}},
        {"inside the data", s.first + HEAD + 100, {156, 0}},
        {"one byte of data left", s.first + HEAD + 255, {1, 0}},
        {"at the boundary of two records", s.second, {}},
        {"inside the short last record", s.second + HEAD + 30, {10, 0}},
        {"after the closing tail's ESC", s.closing + 1, {1, 0}},
        {"between ESC 'X' and its wait", s.closing + 2, {.bytes = 1, .lead = UploadLead::WAIT}},
        {"inside the closing record", s.closing + 5, {1, 0}},
        {"inside the closing record's address", s.closing + 7, {4, 0}},
        {"all of it", s.bytes.size(), {}},
        {"past the end", s.bytes.size() + 50, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(upload_fill_for(s.bytes, c.at, c.at), c.fill) << c.where;
}

// Not knowing where in a stretch the module stopped, the fill completes the worst place.
TEST(UploadFill, AStretchOfCutsGetsTheMostAnyOfThemNeeds)
{
    const Stream s;
    // From the second-to-last data byte of the first record into the second's data: the
    // second's data whole (the module may have just taken its mode letter).
    EXPECT_EQ(upload_fill_for(s.bytes, s.second - 2, s.second + HEAD + 4), (UploadFill{40, 0}));
    // ... or, from the first record's end to the second's mode letter, the most of its head.
    EXPECT_EQ(upload_fill_for(s.bytes, s.second - 2, s.second + HEAD - 1), (UploadFill{5, 0}));
    // From the head's letters into the first record's data.
    const UploadFill head_to_data{.bytes = 256, .numbers = 9, .ends_number = true};
    EXPECT_EQ(upload_fill_for(s.bytes, s.br + 2, s.first + HEAD + 6), head_to_data);
    // Anywhere: the longest record's data, the most numbers, a number in its digits, the
    // closing wait's parameter; or as much of it as a limit allows.
    UploadFill most = head_to_data;
    most.lead = UploadLead::WAIT;
    EXPECT_EQ(upload_fill_most(s.bytes), most);
    most.bytes = 100;
    EXPECT_EQ(upload_fill_most(s.bytes, 100), most);
    EXPECT_EQ(upload_fill_for(s.bytes, 60, 20), UploadFill{});  // no stretch at all
}

// The data-flash records (24-bit fields, areas 'D' and 'X'), the '#'-introduced memory
// command and the touch-firmware block, and a LOM head whose binary parameters hold bytes that
// look like commands.
TEST(UploadFill, OtherRecordFormsAndBinaryParameters)
{
    Bytes flash;
    add(flash, "#MS0;");
    const size_t d = flash.size();
    add_record(flash, 'D', 3, 0, 1024, 1);
    const size_t x = flash.size();
    add_record(flash, 'X', 3, 0x8000, 70000, 2);
    constexpr size_t HEAD24 = 15;
    EXPECT_EQ(upload_fill_for(flash, d + HEAD24 + 24, d + HEAD24 + 24), (UploadFill{1000, 0}));
    EXPECT_EQ(upload_fill_for(flash, x + HEAD24, x + HEAD24), (UploadFill{70000, 0}));
    EXPECT_EQ(upload_fill_for(flash, x + LEAD + 9, x + LEAD + 9), (UploadFill{1, 0}));

    Bytes wexo;
    add(wexo, "#MS0;#DO0;#DL#TE#TC0;UPDATE Touch Firmware\r\n#&CF");
    const size_t fw = wexo.size();
    wexo.insert(wexo.end(), UPLOAD_TOUCH_FIRMWARE_BYTES, ';');
    add(wexo, "Ready#&E");
    const size_t hash_record = wexo.size();
    add(wexo, std::string("\x10\0\x05\0W12345", 10));
    EXPECT_EQ(upload_fill_for(wexo, fw + 9, fw + 9),
              (UploadFill{UPLOAD_TOUCH_FIRMWARE_BYTES - 9, 0}));
    EXPECT_EQ(upload_fill_for(wexo, hash_record + 5, hash_record + 5), (UploadFill{5, 0}));

    Bytes lom;
    add(lom, "\fprogram LOM436-D\r\n\033ZTLOM demo\033QC0\033O_\x15\033O[\x82");
    const size_t ro = lom.size();
    add(lom, std::string("\033RO\0\"\xEF/\0\033BR1\001#\xEE.\0,\003", 19));
    const size_t after = lom.size();
    add(lom, "\033B1");
    EXPECT_EQ(upload_fill_for(lom, ro + 4, ro + 4), (UploadFill{4, 0}));
    EXPECT_EQ(upload_fill_for(lom, ro + 14, ro + 14), (UploadFill{5, 0}));  // '#' a parameter
    EXPECT_EQ(upload_fill_for(lom, after, after), UploadFill{});
    EXPECT_EQ(upload_fill_for(lom, after + 3, after + 3), (UploadFill{1, 0}));
    // An ESC command it does not know may wait for a few bytes.
    const Bytes odd = {0x1B, 'Y', 'Q', 1};
    EXPECT_EQ(upload_fill_for(odd, 2, 2), (UploadFill{UPLOAD_UNKNOWN_PARAMS, 0}));
}

// A macro file uploaded to the newest series' card: "#FWD", its length and ',' take that many
// bytes as the file, whatever they are; the text around it holds nothing that waits.
TEST(UploadFill, AFileWrittenToTheCardIsARecord)
{
    Bytes b;
    add(b, "#FDC</_temp>\n#FWO</_temp/demo.qmc>0\n#FWD10,");
    const size_t data = b.size();
    add(b, "#AB1,\033&E##");  // ten bytes that look like commands
    const size_t after = b.size();
    add(b, "\n#FWC\n#MRN</_temp/demo.qmc>\n");
    const struct {
        const char* where;
        size_t at;
        UploadFill fill;
    } cases[] = {
        {"in the commands before", 8, {}},         {"just after the ','", data, {10, 0}},
        {"in the file's bytes", data + 3, {7, 0}}, {"at the file's end", after, {}},
        {"in the commands after", after + 4, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(upload_fill_for(b, c.at, c.at), c.fill) << c.where;
    // Without the ',' after its number it is no file write.
    Bytes odd;
    add(odd, "#FWD12;\033&E");
    EXPECT_EQ(upload_fill_for(odd, 7, 7), UploadFill{});
}

// Where a sender that is to pause between two commands may: the end of the command a cut is
// in, the cut itself between two commands.
TEST(UploadFill, TheEndOfTheCommandACutIsIn)
{
    const Stream s;
    const struct {
        const char* where;
        size_t at;
        size_t end;
    } cases[] = {
        {"nothing sent", 0, 0},
        {"in the plain text of the head", 20, 20},
        {"inside the first number", s.tp + 4, s.br},
        {"inside the record's bar command", s.first + 3, s.first + LEAD},
        {"inside the address", s.first + LEAD + 4, s.second},
        {"inside the data", s.first + HEAD + 100, s.second},
        {"at the boundary of two records", s.second, s.second},
        {"inside the closing record", s.closing + 5, s.bytes.size()},
        {"past the end", s.bytes.size() + 50, s.bytes.size()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UploadReader(s.bytes).command_end(c.at), c.end) << c.where;
    // An ESC command it does not know may take the next command's first bytes: their end.
    Bytes odd = {0x1B, 'Y', 'Q'};
    add(odd, "#TP1,2;x");
    EXPECT_EQ(UploadReader(odd).command_end(2), odd.size() - 1);
}

// A number's digits, however many (read many at a time), are read to the last of them, and the
// byte after them ends the command or is its last.
TEST(UploadFill, ANumberIsReadToItsLastDigitWhateverItsLength)
{
    for (size_t digits = 1; digits <= 200; ++digits) {
        for (const char end : {';', '\r'}) {
            std::string number;
            for (size_t i = 0; i < digits; ++i)
                number += char('0' + (i * 7 + 9) % 10);
            Bytes s;
            add(s, "#X" + number + end + "#X1;");
            // The place after the last digit is in them where the command's ';' comes after.
            const size_t last = 2 + digits, in_to = end == ';' ? last : last - 1;
            const UploadFill in_digits{.ends_number = true};
            EXPECT_EQ(UploadReader(s).command_end(3), end == ';' ? last + 1 : last) << digits;
            UploadWindow window(s);
            if (in_to >= 3) {
                EXPECT_EQ(upload_fill_for(s, 3, in_to), in_digits) << digits;
                EXPECT_EQ(window.fill(3, in_to), in_digits) << digits;
            }
            EXPECT_EQ(window.fill(in_to + 1, last + 1), UploadFill{}) << digits;
        }
    }
}

TEST(UploadFill, TheFillsBytes)
{
    const struct {
        UploadFill fill;
        int rate;
        Bytes bytes;
    } cases[] = {
        {{3, 2}, 9600, {0xFF, 0xFF, 0xFF, '0', '\r', '0', '\r'}},
        {{}, 9600, {}},
        // A number in its digits is ended before the numbers not begun; a byte ends it too.
        {{.numbers = 1, .ends_number = true}, 9600, {'\r', '0', '\r'}},
        {{.bytes = 2, .ends_number = true}, 9600, {0xFF, 0xFF}},
        // A wait is none, a rate the line's own (its index), first byte and first number.
        {{.bytes = 2, .lead = UploadLead::WAIT}, 9600, {0x00, 0xFF}},
        {{.bytes = 1, .numbers = 2, .lead = UploadLead::RATE}, 19200, {4, '4', '\r', '0', '\r'}},
        {{.numbers = 1, .lead = UploadLead::RATE}, 1200, {'0', '\r'}},
        // A rate a module cannot be told keeps the erased value.
        {{.bytes = 1, .lead = UploadLead::RATE}, 230400, {0xFF}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(upload_fill_bytes(c.fill, c.rate), c.bytes);
        EXPECT_EQ(c.fill.size(), c.bytes.size());
    }
}

// The parameter of a wait and of the module's rate, as ESC commands and as '#' commands: their
// fill neither waits nor changes the rate; a number in its digits is ended, not lengthened.
TEST(UploadFill, WaitsAndRatesAreFilledWithWhatChangesNothing)
{
    Bytes b;
    add(b, "\033X\005\033+\003#X5;#+3;");
    const struct {
        const char* where;
        size_t at;
        UploadFill fill;
    } cases[] = {
        {"ESC X", 2, {.bytes = 1, .lead = UploadLead::WAIT}},
        {"ESC +", 5, {.bytes = 1, .lead = UploadLead::RATE}},
        {"after #X", 8, {.numbers = 1, .lead = UploadLead::WAIT}},
        {"in the wait's digits", 9, {.ends_number = true}},
        {"after #+", 12, {.numbers = 1, .lead = UploadLead::RATE}},
        {"after '#'", 11, {.bytes = 1}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(upload_fill_for(b, c.at, c.at), c.fill) << c.where;
    // Of the places a cut may be at, the rate's wins.
    EXPECT_EQ(upload_fill_for(b, 2, 5).lead, UploadLead::RATE);
}

// A sender that asks as it goes gets what a single reading of each stretch gives.
TEST(UploadFill, ReadingAsASendGoesGivesWhatEachStretchNeeds)
{
    const Stream s;
    UploadWindow window(s.bytes);
    UploadReader reader(s.bytes);
    const size_t step = 7, width = 40;
    for (size_t hi = 0; hi <= s.bytes.size() + step; hi += step) {
        const size_t lo = hi > width ? hi - width : 0;
        EXPECT_EQ(window.fill(lo, hi), upload_fill_for(s.bytes, lo, hi)) << lo << ".." << hi;
        EXPECT_EQ(reader.command_end(hi), UploadReader(s.bytes).command_end(hi)) << hi;
    }
    // Asked for a place before one asked already, a reader reads anew.
    EXPECT_EQ(reader.fill_at(s.first + HEAD + 100),
              upload_fill_for(s.bytes, s.first + HEAD + 100, s.first + HEAD + 100));
}

// A stream of every kind of command the reader knows and some it does not, cut anywhere:
// records with their heads, binary parameters (waits and rates among them), '#' commands with
// decimal and hexadecimal numbers, "##", file writes, unknown ESC commands that overlap what
// follows, plain text.
Bytes mixed_stream(std::mt19937& rng)
{
    Bytes b;
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    while (b.size() < 600) {
        switch (pick(9)) {
        case 0:
            add_record(b, "EODX"[pick(4)], 2 + pick(2), uint32_t(rng()), uint32_t(pick(70)),
                       uint8_t(pick(3)));
            break;
        case 1: add(b, std::string("\033X") + char(pick(4))); break;
        case 2: add(b, std::string("\033+") + char(pick(8))); break;
        case 3: add(b, "#TP" + std::to_string(pick(5000)) + ",$" + "C6A"[pick(3)] + "2D;"); break;
        case 4: add(b, "#X" + std::to_string(pick(300)) + "\r"); break;
        case 5: add(b, std::string("\033q") + char(pick(256)) + "\033BA\001\002##"); break;
        case 6: add(b, "#FWD" + std::to_string(pick(20)) + ",0123456789abcdefghij"); break;
        case 7: add(b, "plain text #"); break;
        default: add(b, "#+$"); break;
        }
    }
    b.resize(b.size() - size_t(pick(20)));
    return b;
}

// What each place of a stream needs on its own, from a reader asked place by place, and the most
// any place of a stretch needs: what every way of reading the stretch must give.
struct PlaceFills {
    std::vector<UploadFill> point;

    explicit PlaceFills(const Bytes& s) : point(s.size() + 1)
    {
        UploadReader places(s);
        for (size_t n = 0; n <= s.size(); ++n)
            point[n] = places.fill_at(n);
    }
    UploadFill most(size_t lo, size_t hi) const
    {
        UploadFill f;
        for (size_t n = lo; n <= hi; ++n)
            f = upload_fill_max(f, point[n]);
        return f;
    }
};

// However a stretch is read (at once, by a reader going on from where it stopped, by a window
// whose both ends move on), it gets the most that any of its places needs on its own.
TEST(UploadFill, EveryWayOfReadingAStretchGetsTheMostOfItsPlaces)
{
    std::mt19937 rng(105);
    for (int round = 0; round < 40; ++round) {
        const Bytes s = mixed_stream(rng);
        const PlaceFills places(s);
        auto most = [&](size_t lo, size_t hi) { return places.most(lo, hi); };
        UploadWindow window(s);
        UploadReader reader(s);
        size_t lo = 0, hi = 0, last = 0;
        while (hi < s.size()) {
            hi = std::min(s.size(), hi + 1 + rng() % 40);
            lo = std::max(lo, hi - std::min(hi, size_t(rng() % 90)));
            ASSERT_EQ(window.fill(lo, hi), most(lo, hi)) << round << ": " << lo << ".." << hi;
            ASSERT_EQ(reader.fill_over(last, hi), most(last, hi)) << round << ": " << last;
            last = hi;
            const size_t a = rng() % (s.size() + 1), z = a + rng() % 50;
            ASSERT_EQ(upload_fill_for(s, a, z), most(a, std::min(z, s.size()))) << a;
        }
    }
}

// A window read whole at first (for the most a cut needs) or as it goes, whose ends move on in
// steps of any size, one end at a time too, and wide or narrow: each stretch gets its own fill,
// also where the window answers from what it read before.
TEST(UploadFill, AWindowGivesEachStretchItsFillHoweverItsEndsMove)
{
    std::mt19937 rng(7);
    for (int round = 0; round < 400; ++round) {
        const Bytes s = mixed_stream(rng);
        UploadWindow window(s);
        if (round % 2) {
            ASSERT_EQ(window.most(), upload_fill_most(s)) << round;
        }
        const size_t hi_step = 1 + rng() % 40, width = 1 + rng() % 120;
        size_t lo = 0, hi = 0;
        while (lo < s.size()) {
            if (rng() % 3)
                hi = std::min(s.size(), hi + 1 + rng() % hi_step);
            lo = std::max(lo, hi - std::min(hi, size_t(rng() % width)));
            if (hi == s.size() && rng() % 4 == 0)
                lo = std::min(s.size(), lo + 1 + rng() % 8);
            ASSERT_EQ(window.fill(lo, hi), upload_fill_for(s, lo, hi))
                << round << ": " << lo << ".." << hi;
        }
        ASSERT_EQ(window.fill_at(s.size()), upload_fill_for(s, s.size(), s.size())) << round;
    }
    // A long stream of far more commands than an upload holds: the window keeps only those
    // about it.
    Bytes many;
    while (many.size() < 40000) {
        const Bytes part = mixed_stream(rng);
        many.insert(many.end(), part.begin(), part.end());
        for (int i = 0; i < 8; ++i)
            add(many, "#X1\r#X22\r#+$\033X\001\033BA\001\002##");
    }
    UploadWindow window(many);
    ASSERT_EQ(window.most(), upload_fill_most(many));
    for (size_t hi = 0, lo = 0; hi <= many.size(); hi += 1 + rng() % 90) {
        lo = std::max(lo, hi - std::min(hi, size_t(rng() % 300)));
        ASSERT_EQ(window.fill(lo, hi), upload_fill_for(many, lo, hi)) << lo << ".." << hi;
    }
}

// As a send goes on over a long number's digits and long records (its stretches moving on, many
// of them answered at once), each stretch gets the most of its places, and where the window says
// its answer holds, it does.
TEST(UploadFill, AWindowGoingOverLongRunsGivesEachStretchItsFill)
{
    std::mt19937 rng(31);
    for (int round = 0; round < 16; ++round) {
        Bytes s = mixed_stream(rng);
        std::string number = "#X";
        for (size_t i = 2000 + rng() % 1000; i > 0; --i)
            number += char('0' + rng() % 10);
        add(s, number + (round % 3 == 0 ? ";" : round % 3 == 1 ? "\r" : ",12;"));
        add_record(s, 'E', 2, 0, 1200 + rng() % 300, 1);
        const Bytes more = mixed_stream(rng);
        s.insert(s.end(), more.begin(), more.end());
        const PlaceFills places(s);
        UploadWindow window(s);
        size_t lo = 0, hi = 0;
        while (hi < s.size()) {
            hi = std::min(s.size(), hi + 1 + rng() % 300);
            lo = std::max(lo, hi - std::min(hi, size_t(rng() % 600)));
            const UploadFill f = window.fill(lo, hi);
            ASSERT_EQ(f, places.most(lo, hi)) << round << ": " << lo << ".." << hi;
            if (rng() % 4)
                continue;
            const size_t held_lo = std::min(window.held_lo(), s.size() + 1);
            const size_t held_hi = std::min(window.held_hi(), s.size() + 1);
            ASSERT_GT(held_lo, lo);
            ASSERT_GT(held_hi, hi);
            const size_t lo2 = lo + rng() % (held_lo - lo);
            if (std::max(hi, lo2) < held_hi) {
                const size_t hi2 = std::max(hi, lo2) + rng() % (held_hi - std::max(hi, lo2));
                ASSERT_EQ(places.most(lo2, hi2), f) << round << ": " << lo << ".." << hi
                                                    << " holds to " << held_lo << ".." << held_hi;
            }
        }
    }
}

// Where a long number's digits run over whole blocks of the window's table and end at or about
// the last place of one (then ',' and more numbers, ';', a line's end, a '$' number), the places
// right after them need what a reading of their own gives (no number in its digits after a ','):
// asked alone of a window that read nothing yet, right after a place within the digits, and as
// a send's stretches move on over them.
TEST(UploadFill, AWindowGivesThePlacesRightAfterALongNumbersDigitsTheirOwnFill)
{
    {
        // The places after the ',': the numbers not begun, none in its digits.
        Bytes s;
        add(s, std::string(80, 'a') + "#BR" + std::string(300, '7') + ",12," +
                   std::string(150, '3') + ";");
        const UploadFill after_comma{.numbers = 2};
        EXPECT_EQ(upload_fill_for(s, 384, 384), after_comma);
        EXPECT_EQ(UploadWindow(s).fill(384, 384), after_comma);
        EXPECT_EQ(UploadWindow(s).fill_at(384), after_comma);
        UploadWindow window(s);
        EXPECT_EQ(window.fill(300, 383), (UploadFill{.numbers = 2, .ends_number = true}));
        EXPECT_EQ(window.fill(384, 384), after_comma);
    }
    // The digits' ends pass the last places of two of the table's blocks (128 places each).
    for (size_t digits = 100; digits <= 420; ++digits) {
        for (const char* after : {",12,3333333333;", ";", "\r", ",$1F,7;"}) {
            Bytes s;
            add(s, std::string(80, 'a') + "#BR" + std::string(digits, '7') + after);
            add(s, "plain text");
            const PlaceFills places(s);
            const size_t end = 83 + digits;  // the place after the last digit
            SCOPED_TRACE(testing::Message() << digits << " digits, then " << after);
            for (size_t n = end - 1; n <= end + 2; ++n) {
                ASSERT_EQ(UploadWindow(s).fill(n, n), places.point[n]) << n;
                ASSERT_EQ(UploadWindow(s).fill(n, n + 1), places.most(n, n + 1)) << n;
                ASSERT_EQ(UploadWindow(s).fill_at(n), places.point[n]) << n;
            }
            UploadWindow alone(s);
            for (size_t n = 0; n <= s.size(); ++n)
                ASSERT_EQ(alone.fill(n, n), places.point[n]) << n;
            for (const size_t width : {size_t(1), size_t(40)}) {
                UploadWindow send(s);
                for (size_t hi = 0; hi <= s.size(); ++hi) {
                    const size_t lo = hi - std::min(hi, width);
                    ASSERT_EQ(send.fill(lo, hi), places.most(lo, hi)) << lo << ".." << hi;
                }
            }
        }
    }
}

// A stream with longer '#' commands than an upload holds (more numbers than a command is taken
// to have, decimal and hexadecimal, a '$' alone, spaces), unknown ESC commands that take the
// first bytes of what follows, and what mixed_stream holds.
Bytes odd_stream(std::mt19937& rng)
{
    Bytes b = mixed_stream(rng);
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    for (int part = 0; part < 6; ++part) {
        switch (pick(4)) {
        case 0: {
            std::string hash = "#TP ";
            for (int i = pick(300); i > 0; --i)
                hash += (pick(5) ? std::to_string(pick(70)) : std::string("$")) + ",";
            add(b, hash + "7;");
            break;
        }
        case 1:
            add(b,
                "\033q#X" + std::to_string(pick(99)) + std::string("\033qa\033&E\002\000\003", 10));
            break;
        case 2: add(b, "#BA$1F,," + std::to_string(pick(9)) + "\r"); break;
        default: {
            const Bytes more = mixed_stream(rng);
            b.insert(b.end(), more.begin(), more.begin() + pick(int(more.size())));
        }
        }
    }
    return b;
}

// Asked for stretches in any order (one behind another, or a place alone between them), a
// window gives each the most any of its places needs, and where it says the answer holds as
// the ends move on, it does.
TEST(UploadFill, AWindowAnswersAnyStretchAndSaysHowFarTheAnswerHolds)
{
    std::mt19937 rng(114);
    for (int round = 0; round < 120; ++round) {
        const Bytes s = odd_stream(rng);
        const PlaceFills places(s);
        const std::vector<UploadFill>& point = places.point;
        auto most = [&](size_t lo, size_t hi) { return places.most(lo, hi); };
        UploadWindow window(s);
        ASSERT_EQ(window.most(), most(0, s.size())) << round;
        for (int ask = 0; ask < 60; ++ask) {
            const size_t lo = rng() % (s.size() + 1);
            const size_t hi = std::min(s.size(), lo + rng() % (rng() % 4 ? 40 : s.size() + 1));
            const UploadFill f = window.fill(lo, hi);
            ASSERT_EQ(f, most(lo, hi)) << round << ": " << lo << ".." << hi;
            const size_t n = rng() % (s.size() + 1);
            ASSERT_EQ(window.fill_at(n), point[n]) << round << ": " << n;
            const size_t held_lo = window.held_lo(), held_hi = window.held_hi();
            ASSERT_GT(held_lo, lo);
            ASSERT_GT(held_hi, hi);
            for (int later = 0; later < 8; ++later) {
                const size_t lo2 = lo + rng() % (std::min(held_lo, s.size() + 1) - lo);
                const size_t top = std::min(held_hi, s.size() + 1);
                if (std::max(hi, lo2) >= top)
                    continue;
                const size_t hi2 = std::max(hi, lo2) + rng() % (top - std::max(hi, lo2));
                ASSERT_EQ(most(lo2, hi2), f)
                    << round << ": " << lo << ".." << hi << " holds to " << held_lo << ".."
                    << held_hi << ", not at " << lo2 << ".." << hi2;
            }
        }
    }
}

// The window reads the commands an upload is made of at once, the reader one by one: every form
// of them (upper and lower case, fields of either width, a mode that writes nothing, heads and
// numbers cut by the stream's end, '#' commands of numbers up to and past where one is read as
// long), alone, in pairs and before plain text, gets at each place and over each stretch what
// the reader gives, also asked behind where the window got to, and its answer holds as far as
// it says.
TEST(UploadFill, AWindowReadsEachFormOfACommandAsAReaderDoes)
{
    const auto numbers = [](size_t n) {
        std::string s;
        for (size_t i = 0; s.size() < n; ++i)
            s += i % 4 == 3 ? "$F" : i % 4 == 2 ? "," : std::to_string(i % 10);
        s.resize(n);
        return s;
    };
    const std::string forms[] = {
        std::string("\033&E\001\002\005\000W", 8) + "\033#&\033#",
        std::string("\033&e\001\002\003\000w", 8) + "ab#",
        std::string("\033&D\001\002\003\004\000\000W", 10) + "\033\033\033\033",
        std::string("\033&X\000\000\000\002\000\000w", 10) + "##",
        std::string("\033&D\001\002\003\004\000\001W", 10) + "\033#",
        std::string("\033&O\000\000\003\000R", 8),
        std::string("\033&E\000\000\300\000W", 8),
        std::string("\033&Q\001", 4),
        std::string("#&E\000\000\002\000W", 8) + "xy",
        "#&CF" + std::string(20, '\033'),
        std::string("\033BA\001\033", 5),
        std::string("\033ba\002#", 5),
        std::string("\033BR", 3) + std::string(8, '#'),
        std::string("\033B\005;", 4),
        std::string("\033X\000", 3),
        std::string("\033x\033", 3),
        std::string("\033+\005", 3),
        std::string("\033?", 2),
        std::string("\033ZT", 3) + "text",
        std::string("\033O\001\002", 4),
        std::string("\033!\001", 3),
        std::string("\033RO\001\002\003\004\005", 8),
        std::string("\033qa\033BA\001\002", 9),
        std::string("\033\033X\001", 4),
        "#TP3,$12AB;",
        "#tp 12,$;",
        "#X12\r",
        "#x$1F\n",
        "#+$",
        "#+5,6;",
        "#DL",
        "#BA$1F,,3\r",
        "#X-5;",
        "#FWD5,abcde",
        "#fwd3,",
        "##",
        "#TP" + numbers(63) + ";",
        "#TP" + numbers(64) + ";",
        "#TP" + numbers(65) + ";",
        "#X" + std::string(70, '7') + "\033",
        "#TP " + numbers(80),
    };
    std::vector<Bytes> streams;
    for (const std::string& f : forms) {
        for (size_t cut = 1; cut <= f.size(); ++cut) {
            Bytes b;
            add(b, f.substr(0, cut));
            streams.push_back(b);
        }
        for (const std::string& g :
             {forms[0], forms[10], forms[23], std::string("plain"), std::string(forms[29])}) {
            Bytes b;
            add(b, f + g);
            streams.push_back(b);
            b.clear();
            add(b, g + f);
            streams.push_back(b);
        }
    }
    for (const Bytes& s : streams) {
        const std::string shown(s.begin(), s.end());
        const size_t size = s.size();
        // The most of each stretch, from a reading of each place alone.
        const std::vector<UploadFill> point = PlaceFills(s).point;
        std::vector<std::vector<UploadFill>> most(size + 1, std::vector<UploadFill>(size + 1));
        for (size_t lo = 0; lo <= size; ++lo)
            for (size_t hi = lo; hi <= size; ++hi)
                most[lo][hi] =
                    upload_fill_max(hi > lo ? most[lo][hi - 1] : UploadFill{}, point[hi]);
        UploadWindow window(s);
        ASSERT_EQ(window.most(), most[0][size]) << shown;
        for (size_t lo = 0; lo <= size; ++lo) {
            for (size_t hi = lo; hi <= size; ++hi) {
                const UploadFill f = window.fill(lo, hi);
                ASSERT_EQ(f, most[lo][hi]) << shown << ": " << lo << ".." << hi;
                const size_t held_lo = window.held_lo(), held_hi = window.held_hi();
                ASSERT_GT(held_lo, lo) << shown;
                ASSERT_GT(held_hi, hi) << shown;
                // Its ends as far on as it holds, and halfway.
                const size_t last_lo = std::min(held_lo - 1, size),
                             last_hi = std::min(held_hi - 1, size);
                for (const size_t lo2 : {lo, (lo + last_lo) / 2, last_lo}) {
                    const size_t from = std::max(hi, lo2);
                    for (const size_t hi2 : {from, (from + last_hi) / 2, last_hi}) {
                        if (hi2 >= from && hi2 <= last_hi) {
                            ASSERT_EQ(most[lo2][hi2], f)
                                << shown << ": " << lo << ".." << hi << " holds to " << held_lo
                                << ".." << held_hi << ", not at " << lo2 << ".." << hi2;
                        }
                    }
                }
            }
            ASSERT_EQ(window.fill_at(lo), point[lo]) << shown << ": " << lo;
        }
    }
}

// A stream of 1 MiB, however long its commands are, sent in frames and raw (its stretch from
// 32 KiB back to the chunk in hand, asked again where the answer may have changed): the window
// reads each byte once and looks at a few runs a question, never the command again from its
// start.
TEST(UploadFill, ASendReadsItsStreamOnceWhateverItsCommandsLengths)
{
    constexpr size_t SIZE = 1 << 20;
    const auto upto = [](Bytes b) {
        b.resize(SIZE, '0');
        return b;
    };
    struct Shape {
        const char* what;
        Bytes bytes;
    };
    std::vector<Shape> shapes;
    {
        Bytes b;
        add(b, "#X");
        shapes.push_back({"one '#' command's digits", upto(b)});
    }
    {
        Bytes b;
        add(b, "#TP");
        while (b.size() < SIZE)
            add(b, "1,$A,");
        shapes.push_back({"one '#' command of many numbers", upto(b)});
    }
    {
        Bytes b;
        add_record(b, 'D', 3, 0, SIZE, 0);
        shapes.push_back({"one record", upto(b)});
    }
    {
        Bytes b;
        while (b.size() < SIZE)
            add(b, "\033q");
        shapes.push_back({"unknown ESC commands, each over the next", upto(b)});
    }
    {
        std::mt19937 rng(3);
        Bytes b;
        while (b.size() < SIZE) {
            const Bytes part = odd_stream(rng);
            b.insert(b.end(), part.begin(), part.end());
            add_record(b, 'E', 2, uint32_t(b.size()), 512, 0);
        }
        shapes.push_back({"an upload's commands and odd ones", upto(b)});
    }
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.what);
        const Bytes& s = shape.bytes;
        UploadWindow window(s);
        window.most();
        size_t asked = 0;
        for (size_t lo = 0; lo < s.size(); lo += 255, ++asked)
            window.fill(lo, lo + 255);
        size_t held_lo = 0, held_hi = 0;
        for (size_t hi = 8; hi <= s.size(); hi += 8) {
            const size_t lo = hi - std::min<size_t>(hi, 32768);
            if (lo < held_lo && hi < held_hi)
                continue;
            window.fill(lo, hi);
            held_lo = window.held_lo();
            held_hi = window.held_hi();
            ++asked;
        }
        EXPECT_EQ(window.bytes_read(), s.size());
        EXPECT_LE(window.work(), 3 * s.size()) << asked << " questions";
    }
}

// The window's table takes less than a byte for every two of the stream, whatever its commands:
// the most of them (two bytes each, and each over the next), tiny '#' commands, records of a
// byte, one '#' command of many numbers or of one long number, and '#' commands each just long
// enough to be kept whole in the table; what it answers is what a reading of its own gives.
TEST(UploadFill, AWindowsTableTakesLessThanAByteForEveryTwoOfItsStream)
{
    constexpr size_t SIZE = 1 << 20;
    const auto repeated = [](const std::string& part) {
        Bytes b;
        while (b.size() < SIZE)
            add(b, part);
        return b;
    };
    const std::string digits(70, '7');
    struct Shape {
        const char* what;
        Bytes bytes;
    } shapes[] = {
        {"unknown ESC commands", repeated("\033q")},
        {"'#' commands of a number", repeated("#A1;")},
        {"'#' as it stands", repeated("##")},
        {"records of a byte", repeated(std::string("\033&E\000\000\001\000Wx", 9))},
        {"a '#' command of many numbers", repeated("1,")},
        {"a '#' command of one number", repeated("7")},
        {"'#' commands just long enough to be kept", repeated("#X" + digits + "\r")},
        {"file writes whose head is just long enough to be kept",
         repeated("#FWD" + std::string(70, '0') + "1,x")},
    };
    shapes[4].bytes.insert(shapes[4].bytes.begin(), {'#', 'B', 'R'});
    shapes[5].bytes.insert(shapes[5].bytes.begin(), {'#', 'X'});
    std::mt19937 rng(12);
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.what);
        const Bytes& s = shape.bytes;
        UploadWindow window(s);
        EXPECT_EQ(window.most(), upload_fill_most(s));
        EXPECT_EQ(window.bytes_read(), s.size());
        EXPECT_LT(window.table_bytes(), s.size() / 2);
        for (int ask = 0; ask < 12; ++ask) {
            const size_t lo = rng() % (s.size() + 1), hi = lo + rng() % 3000;
            ASSERT_EQ(window.fill(lo, hi), upload_fill_for(s, lo, hi)) << lo << ".." << hi;
            ASSERT_EQ(window.fill_at(hi), UploadReader(s).fill_at(hi)) << hi;
        }
    }
}

}  // namespace

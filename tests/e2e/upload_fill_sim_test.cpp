// The fill that completes a cut upload (seriallink/upload_fill.h), checked against the
// simulators' own interpreter. Each example project with a simulated model is compiled
// in-process, and its upload file is cut at every place outside record data (the text head,
// its '#' and ESC commands, each record's head, the closing record) and after the first, the
// middle and before the last data byte of each record; a short stream of the commands whose
// first parameter the fill chooses (rate, wait) is cut at every place. A fresh module takes the
// first n bytes, then the fill for that cut at the module's rate, then ESC '?'. The fill must
// end the command the module is in with its last byte, the module must answer the
// identification request, no wait may start after the cut (a 0xFF taken as the wait of ESC 'X'
// would be 25.5 s), and the fill must change neither the rate, nor the module's addressing,
// nor its memory image, nor restart it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/devices/sim_devices.h"
#include "engine/sim_link.h"
#include "example_upload.h"
#include "seriallink/baud_rates.h"
#include "seriallink/upload_fill.h"
#include "sim_harness.h"

namespace {

struct FillExample {
    const char* folder;  // under examples/
    const char* source;
    const char* upload;
    SimModelId model;
};

void PrintTo(const FillExample& e, std::ostream* os)
{
    *os << e.folder << "/" << e.source;
}

// The places to cut an upload at (bytes taken): every place outside record data, and inside
// each record's data after its first byte, in its middle and before its last byte. Records are
// found as the model's programming command ESC '&' letter address length mode, read in turn.
std::vector<size_t> cut_places(const Bytes& s, const ModelRow& row)
{
    const size_t width = size_t(row.addr_bytes);
    const size_t head = 3 + 2 * width + 1;
    std::set<size_t> cuts{0};
    for (size_t i = 0; i < s.size();) {
        const bool record = i + head <= s.size() && s[i] == 0x1B && s[i + 1] == '&' &&
                            s[i + 2] == uint8_t(row.program_letter);
        if (!record) {
            cuts.insert(++i);
            continue;
        }
        size_t length = 0;
        for (size_t k = 0; k < width; ++k)
            length |= size_t(s[i + 3 + width + k]) << (8 * k);
        if (s[i + head - 1] != 'W')
            length = 0;
        for (size_t k = 1; k <= head; ++k)
            cuts.insert(i + k);
        const size_t data = i + head;
        length = std::min(length, s.size() - data);
        for (const size_t at : {data + 1, data + length / 2, data + length - 1})
            if (at > data && at < data + length)
                cuts.insert(at);
        i = data + length;
        cuts.insert(i);
    }
    return {cuts.begin(), cuts.end()};
}

std::string hex(const uint8_t* p, size_t n)
{
    std::string out;
    char buf[4];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(buf, sizeof buf, "%s%02X", i ? " " : "", p[i]);
        out += buf;
    }
    return out;
}

// The stream around a cut: up to 12 bytes before it and 12 after, the cut shown as '|'.
std::string around(const Bytes& s, size_t n)
{
    const size_t from = n > 12 ? n - 12 : 0;
    const size_t to = std::min(s.size(), n + 12);
    return hex(s.data() + from, n - from) + " | " + hex(s.data() + n, to - n);
}

// The firmware's waits without sleeping: each one is counted.
struct CountingClock : SimClock {
    std::atomic<int> waits{0};
    std::atomic<uint32_t> last_ms{0};
    std::atomic<uint64_t> now{0};
    uint64_t now_ms() override { return now; }
    void sleep_ms(uint32_t ms) override
    {
        ++waits;
        last_ms = ms;
        now += ms;
    }
};

// What a fill must leave as it found it: the rate, the addressing (whether the module
// listens), the memory image and the count of restarts.
struct Kept {
    int baud = 0;
    uint8_t address = 0;
    bool deselected = false;
    uint64_t power_ons = 0;
    bool overflow = false;
    bool changed = false;
    Bytes image;
};

Kept kept(SimModule& m)
{
    return {.baud = m.baud,
            .address = m.address,
            .deselected = m.deselected,
            .power_ons = sim_power_on_count(m),
            .overflow = m.flash.overflow,
            .changed = m.flash.changed,
            .image = m.flash.bytes};
}

// What of `before` the module holds no more ("" when nothing).
std::string changes(const Kept& before, SimModule& m)
{
    std::string out;
    auto note = [&out](bool differs, const std::string& what) {
        if (differs)
            out += (out.empty() ? "" : ", ") + what;
    };
    note(m.baud != before.baud,
         "rate " + std::to_string(before.baud) + " -> " + std::to_string(m.baud));
    note(m.address != before.address, "address");
    note(m.deselected != before.deselected, "deselected");
    note(sim_power_on_count(m) != before.power_ons, "restarted");
    note(m.flash.overflow != before.overflow, "overflow mark");
    note(m.flash.changed != before.changed, "image change mark");
    const Bytes& image = m.flash.bytes;
    if (std::memcmp(image.data(), before.image.data(), image.size()) != 0) {
        size_t at = 0;
        while (image[at] == before.image[at])
            ++at;
        note(true, "image from " + std::to_string(at));
    }
    return out;
}

// The rates the module was set to so far.
std::vector<int> rates_set(RecordingObserver& o)
{
    std::lock_guard lk(o.mu);
    return o.bauds;
}

// One cut of a stream: what went wrong, empty when nothing did. may_overshoot: the command
// may end before the fill's last byte (the rest is taken as plain characters).
std::string check_cut(const Bytes& stream, size_t n, SimModelId model, bool may_overshoot)
{
    CountingClock clock;
    // An image of at most 64 KB, room enough for the streams: a module is made for each cut.
    SimHarness h(model, uint32_t(std::min(model_row(model).mem_kb_default, 64)) * 1024u, false);
    h.m().clock = &clock;
    h.start();
    sim_input_write(h.m(), std::span(stream).first(n));
    h.idle();
    h.replies();
    const Kept before = kept(h.m());
    const int waits = clock.waits;
    const size_t rates_before = rates_set(h.observer).size();

    const UploadFill fill = upload_fill_for(stream, n, n);
    const Bytes bytes = upload_fill_bytes(fill, before.baud);
    std::string what;
    auto fail = [&what](const std::string& text) { what += (what.empty() ? "" : "; ") + text; };
    // The interpreter (read while it waits) is still inside the command before the fill's last
    // byte, and between two commands after it.
    if (!bytes.empty()) {
        sim_input_write(h.m(), std::span(bytes).first(bytes.size() - 1));
        h.idle();
        if (!h.m().command_active && !may_overshoot)
            fail("the command ended before the fill's last byte");
        sim_input_write(h.m(), std::span(bytes).last(1));
        h.idle();
    }
    if (h.m().command_active)
        fail("still inside a command after the fill");
    sim_input_write(h.m(), esc("?"));
    h.idle();

    const Bytes answer = h.replies();
    const ModelRow& row = h.m().model;
    if (answer != Bytes(row.id_reply, row.id_reply + row.id_len))
        fail("ESC '?' answered [" + hex(answer.data(), answer.size()) + "]");
    if (clock.waits != waits)
        fail("waited " + std::to_string(clock.last_ms) + " ms");
    const std::vector<int> rates = rates_set(h.observer);
    for (size_t i = rates_before; i < rates.size(); ++i)
        if (rates[i] != before.baud)
            fail("rate set to " + std::to_string(rates[i]));
    if (const std::string d = changes(before, h.m()); !d.empty())
        fail("changed: " + d);
    if (what.empty())
        return what;
    std::string shown = hex(bytes.data(), std::min<size_t>(bytes.size(), 8));
    if (bytes.size() > 8)
        shown += " ... (" + std::to_string(bytes.size()) + " bytes)";
    return "cut " + std::to_string(n) + " [" + around(stream, n) + "] fill [" + shown +
           "]: " + what;
}

// The LOM436 family reads the byte after ESC 'B' as a bar's number, or, with bit 6 set, as the
// direction letter of a bar definition: the fill's first 0xFF there ends the command at once,
// and its second, the bar value the Zolt family waits for after any number, shows as one
// character and is kept nowhere. One byte would leave a Zolt module waiting for the value and
// take the next program's ESC for it, so the fill sends both.
bool bar_number_cut(const Bytes& s, size_t n, SimModelId model)
{
    return model_row(model).lineage == SimLineage::LOM436 && n >= 2 && s[n - 2] == 0x1B &&
           s[n - 1] == 'B';
}

// Every cut of cuts checked: the failures, the first few shown.
void check_cuts(const Bytes& stream, const std::vector<size_t>& cuts, SimModelId model,
                const std::string& name, bool strict = false)
{
    std::vector<std::string> failures;
    for (const size_t n : cuts) {
        const bool may_overshoot = !strict && bar_number_cut(stream, n, model);
        if (std::string failure = check_cut(stream, n, model, may_overshoot); !failure.empty())
            failures.push_back(std::move(failure));
        if (testing::Test::HasFatalFailure())
            return;
    }
    std::string shown;
    for (size_t i = 0; i < failures.size() && i < 12; ++i)
        shown += "\n  " + failures[i];
    EXPECT_TRUE(failures.empty()) << failures.size() << " of " << cuts.size() << " cuts of " << name
                                  << " (" << stream.size() << " bytes) failed:" << shown;
}

class UploadFillOnSimulator : public testing::TestWithParam<FillExample> {};

TEST_P(UploadFillOnSimulator, EveryCutIsCompletedWithoutWaitOrRateChange)
{
    const FillExample& e = GetParam();
    const ExampleUpload compiled = example_upload(e.folder, e.source, e.upload);
    ASSERT_EQ(compiled.exit, 0) << compiled.console;
    const Bytes& upload = compiled.bytes;
    ASSERT_GT(upload.size(), 1000u);
    const std::vector<size_t> cuts = cut_places(upload, model_row(e.model));
    // The file has records, each cut inside: more places than its text head alone.
    ASSERT_GT(cuts.size(), 200u);
    check_cuts(upload, cuts, e.model, e.upload);
}

// A stream built of pieces, and the places to cut it at: inside and after each piece that is
// not a number's digits. A cut in the digits is ended with them, and the module then does what
// the stream's own number says.
struct CutStream {
    Bytes bytes;
    std::vector<size_t> cuts{0};
    void add(const Bytes& piece, bool cut = true)
    {
        for (const uint8_t b : piece) {
            bytes.push_back(b);
            if (cut)
                cuts.push_back(bytes.size());
        }
    }
    void add(const std::string& text, bool cut = true) { add(text_bytes(text), cut); }
};

// The commands whose first parameter the fill chooses (the rate of ESC '+', the wait of
// ESC 'X'), which the examples' files have only at their end if at all, and a record, as ESC
// commands and, on the models with '#', as '#' commands.
CutStream lead_commands(const ModelRow& row)
{
    const uint8_t rate = uint8_t(baud_index(row.baud_default));
    CutStream s;
    s.add("leads\r\n");
    s.add(cat({esc("+", {rate}), esc("X", {3}), esc("!", {5}), esc("x", {1})}));
    s.add(program_record(row, 0x2000, 5, 'W', {1, 2, 3, 4, 5}));
    if (!row.hash_introducer)
        return s;
    for (const auto& [letters, digits] : {std::pair{"#+", std::to_string(rate)},
                                          {"#x", "3"},
                                          {"#X ", "12"},
                                          {"#X$", "0A"},
                                          {"#X", "2"}}) {
        s.add(letters);
        s.add(digits, false);
        s.add(";");
    }
    Bytes record = program_record(row, 0x3000, 5, 'W', {1, 2, 3, 4, 5});
    record[0] = '#';
    s.add(record);
    s.add("#X");
    s.add("2", false);  // the stream ends in the number
    return s;
}

class UploadFillLeads : public testing::TestWithParam<SimModelId> {};

// The same on the models whose uploads have '#' commands.
class UploadFillHashLeads : public testing::TestWithParam<SimModelId> {};

constexpr SimModelId LEAD_MODELS[] = {SIM_ZOLT436_D, SIM_LOM436_D, SIM_LOM450_E, SIM_LOM450K_E};

std::vector<SimModelId> hash_models()
{
    std::vector<SimModelId> ids;
    for (const SimModelId id : LEAD_MODELS)
        if (model_row(id).hash_introducer)
            ids.push_back(id);
    return ids;
}

std::string model_test_name(const testing::TestParamInfo<SimModelId>& info)
{
    std::string name = model_row(info.param).name;
    for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

TEST_P(UploadFillLeads, KeepTheRateAndWaitNot)
{
    const ModelRow& row = model_row(GetParam());
    const CutStream stream = lead_commands(row);
    check_cuts(stream.bytes, stream.cuts, row.id, row.name);
}

// A rate number cut after its '$': the fill's number is its digits, the index of the line's rate
// read in hexadecimal (a carriage return alone would end it as 0: 1200 baud).
TEST_P(UploadFillHashLeads, AHexadecimalRateCutAfterItsDollarKeepsTheRate)
{
    const ModelRow& row = model_row(GetParam());
    CutStream s;
    s.add("#+$");
    s.add(std::to_string(baud_index(row.baud_default)), false);
    s.add(";");
    check_cuts(s.bytes, s.cuts, row.id, row.name, true);
}

INSTANTIATE_TEST_SUITE_P(Models, UploadFillLeads, testing::ValuesIn(LEAD_MODELS), model_test_name);
INSTANTIATE_TEST_SUITE_P(Models, UploadFillHashLeads, testing::ValuesIn(hash_models()),
                         model_test_name);

INSTANTIATE_TEST_SUITE_P(Examples, UploadFillOnSimulator,
                         testing::Values(FillExample{"zolt", "demo.lmc", "demo.EEP", SIM_ZOLT436_D},
                                         FillExample{"lom", "demo.lmc", "demo.EEP", SIM_LOM436_D},
                                         FillExample{"lom450", "demo.lmc", "demo.DF", SIM_LOM450_E},
                                         FillExample{"lom450", "colour.lmc", "colour.DF",
                                                     SIM_LOM450K_E}),
                         [](const auto& info) {
                             std::string name =
                                 std::string(info.param.folder) + "_" + info.param.source;
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

}  // namespace

// "Ready" as soon as the line has carried the upload's last byte, on a module that takes the
// bytes at its rate: once the module has the last byte the programmer waits only a moment more,
// and what the port says the line still carries is never more than what the module has not
// taken yet. The programmer's own sleeps are counted, not the clock, which a loaded machine
// stretches.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <time.h>

#include <cstdio>
#include <functional>
#include <thread>

#include "frontend/upload_file.h"
#include "platform/clock.h"
#include "platform/crc16.h"
#include "platform/serial_device.h"
#include "seriallink/com_link.h"
#include "support/prog_run.h"
#include "zolt/zolt_outputs.h"
#include "zolt/zolt_prog.h"
#include "zolt/zolt_profile.h"
#include "zolt/zolt_rows.h"

using ::testing::HasSubstr;

namespace {

// The real clock, with every sleep the test's own thread asks for told to `asked` first.
class SleepsTold {
public:
    explicit SleepsTold(std::function<void(uint32_t ms)> asked)
        : asked_(std::move(asked)), thread_(std::this_thread::get_id())
    {
        source_ = {.now_ms =
                       [](void*) {
                           timespec ts{};
                           clock_gettime(CLOCK_MONOTONIC, &ts);
                           return uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
                       },
                   .sleep_ms =
                       [](void* ctx, uint32_t ms) {
                           auto* self = static_cast<SleepsTold*>(ctx);
                           if (std::this_thread::get_id() == self->thread_)
                               self->asked_(ms);
                           timespec req{time_t(ms / 1000u), long(ms % 1000u) * 1000000L};
                           while (nanosleep(&req, &req) != 0) {
                           }
                       },
                   .ctx = this};
        clock_set_source(&source_);
    }
    ~SleepsTold() { clock_set_source(nullptr); }
    SleepsTold(const SleepsTold&) = delete;
    SleepsTold& operator=(const SleepsTold&) = delete;

private:
    std::function<void(uint32_t)> asked_;
    std::thread::id thread_;
    ClockSource source_{};
};

// A Zolt418-C upload file over an image of n bytes.
std::string upload_of(size_t n)
{
    std::vector<uint8_t> image(n);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = uint8_t(i * 7 + (i >> 8));
    const UploadFormat& format = zolt_upload_format();
    UploadFile file;
    file.block_size = upload_block_size(int64_t(image.size()), format);
    uint16_t crc = CRC16_XMODEM_START;
    crc16_feed(crc, image);
    char head[200];
    std::snprintf(head, sizeof head,
                  "#MS0;#DO0;#DL#TE#TC0;\fprogram Zolt418-C\r\n\033ZTReady#TP%zu,$%04X;"
                  "#BR1,0,26,127,39,0,%d,1,4;",
                  image.size(), unsigned(crc), int(image.size()) / file.block_size);
    file.header = head;
    file.next_number = format.first_number;
    upload_add_records(file, format, 0, 0, uint32_t(image.size()));
    std::vector<uint8_t> bytes;
    upload_bytes(format, file, image, bytes);
    return std::string(bytes.begin(), bytes.end());
}

TEST(ProgReady, ComesAsTheLineHasCarriedTheLastByte)
{
    struct Case {
        const char* what;
        bool small;
        int rate;
        size_t image;  // a few seconds of line: a twentieth of it is well above the moment
    };
    const Case cases[] = {
        {"raw", false, 19200, 6 * 1024},
        {"small protocol", true, 115200, 28 * 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgRun run;
        run.profile = &zolt_profile();
        run.programmer = &zolt_programmer();
        run.source("big.EEP", upload_of(c.image));
        FakeEepromConfig cfg;
        cfg.ident = ident_of(MODULE_ZOLT418_C);
        cfg.small = c.small;
        cfg.rate = cfg.pace_baud = c.rate;
        FakeEeprom module(run.pty, cfg);
        run.fresh();
        // Acknowledges waited for 1 s: a module thread on a loaded machine can be held off the
        // processor for a few hundred ms, and a packet sent again would be taken twice.
        run.port.timing = {.ack_wait = 100,
                           .small_header = 50,
                           .small_data = 50,
                           .short_header = 50,
                           .short_data = 50,
                           .attempts = 0,
                           .repeats = 0};
        run.ctx->options.port = 3;
        run.ctx->options.autoscan = 0;
        run.ctx->options.baud_rate = c.rate;
        bool ready = false;
        auto console = run.ctx->io.console_write;
        run.ctx->io.console_write = [&](std::string_view text, bool editor) {
            ready = ready || text.find("Ready: ") != std::string_view::npos;
            console(text, editor);
        };
        // What the module reads at once before the line has carried it (10 ms of line), a frame
        // in flight in the small protocol, and 50 ms of line for a write whose clock a loaded
        // machine reads late.
        const long read_ahead = c.rate / 1000 + 1 + (c.small ? 258 : 0) + c.rate / 200;
        long most_over = 0;
        uint64_t slept_after_last = 0;
        {
            SleepsTold sleeps([&](uint32_t ms) {
                // Sleeps here are the programmer's: the port is its own at this moment.
                if (run.port.dev.fd >= 0) {
                    const long ahead = com_output_ahead_at(run.port, serial_clock_us());
                    const long untaken = long(run.port.written) - module.heard();
                    most_over = std::max(most_over, ahead - untaken);
                }
                if (module.closed() && !ready)
                    slept_after_last += ms;
            });
            EXPECT_TRUE(prog_upload(*run.ctx, zolt_programmer(), "big.EEP").ok())
                << run.host.console;
        }
        module.stop();
        EXPECT_THAT(module.failures(), ::testing::IsEmpty());
        EXPECT_TRUE(module.closed());
        EXPECT_THAT(run.host.console, HasSubstr("Ready: "));
        EXPECT_LE(most_over, read_ahead) << "the port counted more than the module had to take";
        EXPECT_LT(slept_after_last, 100u) << "waited after the module had the last byte";
    }
}

}  // namespace

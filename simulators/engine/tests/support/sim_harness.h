// A running module for tests: create, start, feed bytes, wait until idle, read replies.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <utility>
#include <string>
#include <vector>

#include "engine/devices/sim_devices.h"
#include "engine/fw_thread.h"
#include "engine/sim_link.h"

using Bytes = std::vector<uint8_t>;

// Records what the module tells its surroundings.
struct RecordingObserver : SimObserver {
    std::mutex mu;
    std::string plain;                  // bytes that started no command
    std::vector<std::string> messages;  // title + "|" + text
    int power_ons = 0;
    std::vector<int> bauds;
    std::vector<int> beeps;       // the ticks of each beep heard
    std::atomic<int> settled{0};  // on_settled calls
    // Reports of changed display memory, and of new screen colours alone.
    std::atomic<int> display_changes{0}, colour_changes{0};

    void on_plain_char(uint8_t b) override
    {
        std::lock_guard lk(mu);
        plain.push_back(char(b));
    }
    void on_message(const std::string& title, const std::string& text) override
    {
        std::lock_guard lk(mu);
        messages.push_back(title + "|" + text);
    }
    void on_power_on(int) override
    {
        std::lock_guard lk(mu);
        ++power_ons;
    }
    void on_baud(int rate) override
    {
        std::lock_guard lk(mu);
        bauds.push_back(rate);
    }
    void on_settled() override { ++settled; }
    void on_display_changed(int, int, int, int) override { ++display_changes; }
    void on_colours_changed(int, int, int, int) override { ++colour_changes; }
    void on_beep(int ticks) override
    {
        std::lock_guard lk(mu);
        beeps.push_back(ticks);
    }
    std::vector<int> take_beeps()
    {
        std::lock_guard lk(mu);
        return std::exchange(beeps, {});
    }
    std::string take_plain()
    {
        std::lock_guard lk(mu);
        return std::exchange(plain, {});
    }
};

struct SimHarness {
    explicit SimHarness(SimModelId id, uint32_t image_bytes = 0, bool start = true);
    ~SimHarness();

    // Feeds bytes (or a text) and waits until the module is idle again.
    void run(const Bytes& bytes);
    void run(const std::string& text);
    // Waits until idle; fails the test after the time-out.
    void idle();
    // The replies queued so far (taken out of the output ring). The LOM450 lineage reports its
    // input port at every power-on and on each change (ESC 'P' 1 byte); those reports are left
    // out unless input_reports is set, so that a test of anything else sees its own replies.
    Bytes replies();
    bool input_reports = false;
    // Restarts the thread after the image was set up.
    void start();

    std::unique_ptr<SimModule> module;
    RecordingObserver observer;
    SimModule& m() { return *module; }
};

// Helpers to build streams.
Bytes esc(const std::string& letters, const Bytes& params = {});
Bytes cat(std::initializer_list<Bytes> parts);
Bytes text_bytes(const std::string& s);

// A programming record: ESC '&' letter, address, length (addr_bytes each), mode, data.
Bytes program_record(const ModelRow& row, uint32_t address, uint32_t length, uint8_t mode,
                     const Bytes& data = {});

// Writes macro entries into an image (as an upload would have) for tests of the macro
// engine: macro n of the table holds body, placed at `at` onwards; returns the next free
// offset.
uint32_t put_macro(SimModule& m, uint32_t table, uint32_t n, const Bytes& body, uint32_t at);

// A fresh directory below the system's temporary directory, removed with its contents.
struct SimTempDir {
    SimTempDir();
    ~SimTempDir();
    SimTempDir(const SimTempDir&) = delete;
    SimTempDir& operator=(const SimTempDir&) = delete;
    // The path of name inside the directory.
    std::string at(const std::string& name) const { return (path / name).string(); }
    // Writes a file of the given bytes; returns its path.
    std::string file(const std::string& name, const Bytes& bytes) const;
    std::filesystem::path path;
};

/*
 * Drives a simulated module from a test: run() writes bytes to its input and waits until it is
 * idle, and replies() then drains the output. The free functions build command streams to feed in,
 * while put_macro() bypasses the input and writes straight into the flash image, so a harness
 * created with start_now false can be prepared before start().
 */
#include "sim_harness.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <fstream>

SimHarness::SimHarness(SimModelId id, uint32_t image_bytes, bool start_now)
    : module(sim_create(id, image_bytes))
{
    module->observer = &observer;
    if (start_now)
        start();
}

SimHarness::~SimHarness()
{
    // The observer is declared after the module and so destroyed first; stopping here comes before
    // either goes.
    sim_stop(*module);
}

void SimHarness::start()
{
    sim_start(*module);
    idle();
}

void SimHarness::idle()
{
    // A failed ASSERT returns from idle() alone: the caller carries on with the test already
    // marked as failed.
    ASSERT_TRUE(sim_wait_idle(*module, 20000)) << "the module did not become idle";
}

void SimHarness::run(const Bytes& bytes)
{
    sim_input_write(*module, bytes);
    idle();
}

void SimHarness::run(const std::string& text)
{
    run(text_bytes(text));
}

Bytes SimHarness::replies()
{
    Bytes out = sim_output_take_all(*module);
    if (input_reports)
        return out;
    // Leaves out the input port's reports ESC 'P' 1 byte.
    Bytes kept;
    for (size_t i = 0; i < out.size(); ++i) {
        // All four bytes must be present, so a cut-off report is kept; i += 3 and the loop's ++i
        // together skip the four.
        if (i + 3 < out.size() && out[i] == 0x1B && out[i + 1] == 'P' && out[i + 2] == 1) {
            i += 3;
            continue;
        }
        kept.push_back(out[i]);
    }
    return kept;
}

Bytes esc(const std::string& letters, const Bytes& params)
{
    Bytes b{0x1B};
    b.insert(b.end(), letters.begin(), letters.end());
    b.insert(b.end(), params.begin(), params.end());
    return b;
}

Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes text_bytes(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

Bytes program_record(const ModelRow& row, uint32_t address, uint32_t length, uint8_t mode,
                     const Bytes& data)
{
    Bytes b{0x1B, '&', uint8_t(row.program_letter)};
    // Low byte first: with two address bytes 0x1234 goes out as 34 12.
    for (int i = 0; i < row.addr_bytes; ++i)
        b.push_back(uint8_t(address >> (8 * i)));
    for (int i = 0; i < row.addr_bytes; ++i)
        b.push_back(uint8_t(length >> (8 * i)));
    b.push_back(mode);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

uint32_t put_macro(SimModule& m, uint32_t table, uint32_t n, const Bytes& body, uint32_t at)
{
    const int w = m.model.addr_bytes;
    // An entry is address then length, w bytes each: with w = 2, macro 10 lies 40 bytes into the
    // table.
    const uint32_t entry = table + n * uint32_t(2 * w);
    for (int i = 0; i < w; ++i) {
        m.flash.bytes[entry + uint32_t(i)] = uint8_t(at >> (8 * i));
        m.flash.bytes[entry + uint32_t(w + i)] = uint8_t(body.size() >> (8 * i));
    }
    std::copy(body.begin(), body.end(), m.flash.bytes.begin() + at);
    return at + uint32_t(body.size());
}

SimTempDir::SimTempDir()
{
    static std::atomic<int> counter{0};
    // The process id separates test programs running at once, the counter the directories within
    // one.
    path = std::filesystem::temp_directory_path() /
           ("simengine_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::create_directories(path);
}

SimTempDir::~SimTempDir()
{
    std::error_code ec;
    // The error_code overload reports failure without throwing, which would end the program from a
    // destructor.
    std::filesystem::remove_all(path, ec);
}

std::string SimTempDir::file(const std::string& name, const Bytes& bytes) const
{
    const std::string p = at(name);
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return p;
}

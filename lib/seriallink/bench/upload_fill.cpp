// Reading an upload stream for the fill and for the end of the command a place is in, over
// streams of 32 KiB and 128 KiB: unknown ESC commands (ESC 'q' over and over: every place lies
// in several overlapping commands, one chain to the stream's end, the reader's worst case), and
// write records of 1024 bytes as the upload files hold them. The counter is the time per byte
// of the stream: alike for both sizes where the reading is linear.
//
// A reader asked for a place before the end it gave last reads the stream anew from its start
// (BM_ReaderCommandEndEveryStep, places inside the chain of ESC 'q' commands): its time per byte
// grows with the stream. A sender that goes on from the end it was given
// (BM_ReaderCommandEndAsSent) reads each byte once.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "seriallink/upload_fill.h"

namespace {

constexpr size_t STEP = 256;

enum Kind { ESC_Q = 0, RECORDS = 1 };

std::vector<uint8_t> stream_of(int64_t kind, int64_t n)
{
    std::vector<uint8_t> s;
    s.reserve(size_t(n));
    if (kind == ESC_Q) {
        while (s.size() < size_t(n)) {
            s.push_back(0x1B);
            s.push_back('q');
        }
    } else {
        for (uint32_t address = 0; s.size() < size_t(n); address += 1024) {
            const uint8_t head[] = {0x1B,
                                    'B',
                                    'A',
                                    1,
                                    uint8_t(address / 1024),
                                    0x1B,
                                    '&',
                                    'D',
                                    0,
                                    uint8_t(address >> 8),
                                    uint8_t(address >> 16),
                                    0,
                                    4,
                                    0,
                                    'W'};
            s.insert(s.end(), std::begin(head), std::end(head));
            for (int i = 0; i < 1024; ++i)
                s.push_back(i % 2 ? '#' : 0x1B);  // data that looks like commands
        }
    }
    s.resize(size_t(n));
    return s;
}

void per_byte(benchmark::State& state, size_t bytes)
{
    state.SetLabel(state.range(0) == ESC_Q ? "ESC q" : "records");
    state.counters["per_byte"] = benchmark::Counter(
        double(bytes), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void streams(benchmark::internal::Benchmark* b)
{
    for (const int64_t kind : {ESC_Q, RECORDS})
        for (const int64_t n : {32 << 10, 128 << 10})
            b->Args({kind, n});
    b->Unit(benchmark::kMicrosecond);
}

// The fill of any place of the stream (what a send notes before its first byte).
void BM_FillMost(benchmark::State& state)
{
    const std::vector<uint8_t> s = stream_of(state.range(0), state.range(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(upload_fill_most(s));
    per_byte(state, s.size());
}
BENCHMARK(BM_FillMost)->Apply(streams);

// One reader asked for the end of the command at every 256th place, in order (also inside a
// command whose end it gave already).
void BM_ReaderCommandEndEveryStep(benchmark::State& state)
{
    const std::vector<uint8_t> s = stream_of(state.range(0), state.range(1));
    for (auto _ : state) {
        UploadReader reader(s);
        for (size_t n = 0; n <= s.size(); n += STEP)
            benchmark::DoNotOptimize(reader.command_end(n));
    }
    per_byte(state, s.size());
}
BENCHMARK(BM_ReaderCommandEndEveryStep)->Apply(streams);

// A sender that goes in chunks of 256 and, at each, asks where the command it is in ends and
// sends up to there before it asks again (a send that may be lent away between commands).
void BM_ReaderCommandEndAsSent(benchmark::State& state)
{
    const std::vector<uint8_t> s = stream_of(state.range(0), state.range(1));
    for (auto _ : state) {
        UploadReader reader(s);
        for (size_t n = 0; n < s.size();)
            n = std::max(reader.command_end(n), n + STEP);
    }
    per_byte(state, s.size());
}
BENCHMARK(BM_ReaderCommandEndAsSent)->Apply(streams);

// UploadReader::command_end once, from the middle of the stream.
void BM_CommandEndOnce(benchmark::State& state)
{
    const std::vector<uint8_t> s = stream_of(state.range(0), state.range(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(UploadReader(s).command_end(s.size() / 2));
    per_byte(state, s.size());
}
BENCHMARK(BM_CommandEndOnce)->Apply(streams);

// The note of a send kept as it goes: the fill of the places from one chunk back to the next.
void BM_WindowEveryStep(benchmark::State& state)
{
    const std::vector<uint8_t> s = stream_of(state.range(0), state.range(1));
    for (auto _ : state) {
        UploadWindow window(s);
        for (size_t n = STEP; n <= s.size(); n += STEP)
            benchmark::DoNotOptimize(window.fill(n - STEP, n));
    }
    per_byte(state, s.size());
}
BENCHMARK(BM_WindowEveryStep)->Apply(streams);

}  // namespace

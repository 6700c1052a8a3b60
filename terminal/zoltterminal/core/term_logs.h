// The terminal's logs: every byte received and sent, both directions interleaved, and the
// bytes handed to the port that it has not yet reported sent.
//
// The window's thread alone appends, on the port's reports (logs_take_received on a
// received report, logs_apply_sent on a send report); the display reads under the same
// lock. Entries of data_both are the byte alone for a sent byte and the byte + 0x100 for a
// received one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "zoltterminal/core/glyph_table.h"
#include "zoltterminal/core/port.h"

constexpr uint16_t LOG_RECEIVED = 0x100;

struct TermLogs {
    mutable std::recursive_mutex output_mutex;  // the logs, the shown counters and the glyphs
    std::vector<uint8_t> data_rx;
    std::vector<uint8_t> data_tx;
    std::vector<uint16_t> data_both;
    std::vector<uint8_t> data_pending;  // queued, not yet reported
    // How much of each log the panes show (kept by the display).
    size_t shown_rx = 0;
    size_t shown_tx = 0;
    size_t shown_both = 0;
    GlyphTable glyphs;  // the display reads the current bases under the same lock
};

enum class LogResult {
    OK,
    NO_MEMORY,  // the logs could not grow; the bytes stay where they were
};

// A received report of n bytes: moves them from the port's ring into data_rx and data_both.
// *taken (when given) receives how many moved.
LogResult logs_take_received(TermLogs& logs, Port& port, int n, int* taken = nullptr);

// A send report: moves the bytes the job sent from the front of data_pending into data_tx and
// data_both, and drops those it consumed without sending. Bytes queued after the job's
// snapshot stay pending.
void logs_apply_sent(TermLogs& logs, const SendReport& report);

// What the log saving writes: raw bytes of one log, no header, no separators.
enum class LogChoice { RECEIVED = 1, SENT = 2, BOTH = 3 };
// The log's bytes (for BOTH the data byte of each entry, without the direction bit).
std::vector<uint8_t> logs_bytes(const TermLogs& logs, LogChoice choice);
// Writes them to path through a temporary file: false (and *error) when the file could not
// be written whole, and then an old file stays as it was.
bool logs_save(const TermLogs& logs, LogChoice choice, const std::string& path,
               std::string* error = nullptr);

// Queues bytes for sending: data_pending and the port's queue receive them in the same
// order. The ticket names this send in the port's reports.
uint64_t logs_queue_send(TermLogs& logs, Port& port, const uint8_t* data, size_t count);

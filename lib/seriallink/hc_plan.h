// What to ask a module for its screen, and how its reply decodes: made from the hardcopy
// columns of its module-table row (module_table.h).
//
// The programs that read a screen out send the same requests and read the same replies; they
// differ only in what their own HcPlanOptions say (their greys, the viewer's video frame of the
// newest series). The newest series' row must carry the size and colours its identification
// reported.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "imaging/hardcopy/hc_decode.h"
#include "seriallink/module_table.h"

// What a program chooses for its pictures.
struct HcPlanOptions {
    uint8_t grey_light = HC_GREY_LIGHT;  // colour table of the 4-bit pictures
    uint8_t grey_dark = HC_GREY_DARK;
    bool video = false;  // newest series: the video frame instead of the display
};

// The first bytes every reply of a model starts with: up to four positions, each matching
// one of its two values, or any value when its bit in `care` is clear. Empty for the models
// whose header says nothing certain.
struct HcHead {
    uint8_t len = 0;
    uint8_t care = 0;
    uint8_t one[4]{};
    uint8_t two[4]{};
};

struct HcPlan {
    std::vector<uint8_t> request;
    HcConfig cfg;
    HcHead head;
};

// Finds where the reply starts in what arrives after the request: bytes before a matching
// head (the late or stale output of an earlier request) are dropped, at most
// HC_HEAD_DROP_MAX of them.
constexpr size_t HC_HEAD_DROP_MAX = 4096;

struct HcHeadSync {
    std::vector<uint8_t> held;  // the start of a possible head
    bool found = false;
    size_t dropped = 0;
};

// The bytes of `in` that belong to the reply (appended to out). False once more than
// HC_HEAD_DROP_MAX bytes came without a matching head: the answer is no hardcopy.
bool hc_head_sync(const HcPlan& plan, HcHeadSync& sync, std::span<const uint8_t> in,
                  std::vector<uint8_t>& out);

// Depth of the picture a row gives: 1, 4, 8 or 24 bits; 0 when the row has no depth (the
// newest series' placeholder colours).
int hc_plan_bits(const ModuleInfo& m);

// The plan for a row; false for a row without a hardcopy (also the newest series with
// colours other than 65536 or 16777216).
bool hc_plan(const ModuleInfo& m, const HcPlanOptions& opt, HcPlan& plan);

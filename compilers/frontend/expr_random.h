// RANDOM of the macro language: a 15-bit pseudo-random generator of our own (values
// 0..32767) and the draw that never repeats the value it gave the time before.
#pragma once

#include <cstdint>

struct RandomState {
    uint64_t seed = 1;  // generator state
    int32_t last = 0;   // the value RANDOM returned last; 0 at start
};

// Seeds the generator from the millisecond clock and sets the last result to 0.
void random_seed(RandomState& state);

// Seeds with a given value (tests, reproducible runs) and sets the last result to 0.
void random_seed_value(RandomState& state, uint64_t seed);

// The next generator value, 0..32767.
int random_next15(RandomState& state);

// lo when lo == hi, else lo + (hi - lo + 1) * r / 32768 for the next generator value r,
// converted toward zero. Needs lo <= hi.
int32_t random_between(RandomState& state, int32_t lo, int32_t hi);

// The next RANDOM value in [min(a,b), max(a,b)], narrowed to last +- spread when spread is
// not 0, never equal to the previous result. When the allowed values hold nothing but the
// previous result it is given again; when the narrowed window lies outside the range the
// spread is ignored. Never loops without end.
int32_t random_no_repeat(RandomState& state, int32_t a, int32_t b, int32_t spread);

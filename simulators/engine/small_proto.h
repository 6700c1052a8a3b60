// The module side of the small protocol on the simulator's COM port: frames 0x11 (data for
// the module) and 0x12 (requests), each with a length, data and a sum byte, answered with
// ACK (0x06) or NAK (0x15) and, for requests, a reply frame; RS-485 address frames select
// and deselect the module. No Qt, no port: the link thread feeds bytes in and sends what
// comes out, so tests drive it directly.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "seriallink/proto_frame.h"

struct SimModule;

constexpr int SP_STATE_IDLE = 1;
constexpr int SP_STATE_DONE = 16;

struct SmallProtoServer {
    int state = SP_STATE_IDLE;
    uint8_t type = 0, length = 0, index = 0, sum = 0;
    uint8_t received = 0;  // data length of the finished frame
    std::array<uint8_t, 256> data{};
    uint8_t answer = 0xFF;             // ACK or NAK for the finished frame
    uint8_t packet_size = 64;          // largest 'S' reply (0 gives empty replies)
    uint8_t timeout = 200;             // frame time-out in 10 ms
    int countdown = 0;                 // reloaded with the time-out by every byte taken
    int selected = 1;                  // 0 deselected, 1 selected (bit 7: acknowledge pending)
    std::array<uint8_t, 260> reply{};  // the last reply frame ('R' repeats it)
    int reply_data = 0;                // its data length
};

// A fresh server for the module's own RS-485 address, as every power-on leaves it: 7 is
// selected from the start, any other address waits for its select frame.
SmallProtoServer smallproto_new(uint8_t own_address);

// The 100 ms tick: lowers the countdown by 10; a frame still unfinished when it runs out is
// dropped (the next byte is parsed as the start of a frame).
void smallproto_tick(SmallProtoServer& sp);

// One received byte; input_room is the free room of the module's input ring. Returns true
// when a frame is complete (state SP_STATE_DONE); the caller answers it and sets the state
// back to idle.
bool smallproto_parse(SmallProtoServer& sp, uint8_t byte, size_t input_room);

// The completed frame is an acknowledged request for the module's output ('S').
bool smallproto_asks_output(const SmallProtoServer& sp);

// Answers the completed frame: the bytes to send (nothing while the module is not
// selected), after carrying out the frame (data into the input ring, requests from the
// output ring). Leaves the parser idle.
std::vector<uint8_t> smallproto_answer(SmallProtoServer& sp, SimModule& m, uint8_t own_address);

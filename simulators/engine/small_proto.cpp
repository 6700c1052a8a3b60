/*
 * Parses the host's frames byte by byte and carries out the finished ones. The parser keeps its
 * place in SmallProtoServer between calls and leaves its verdict in sp.answer, which
 * smallproto_answer acts on before it sets the state back to idle. The tick drops a frame that
 * stalls. A finished frame must be answered before the next byte is parsed, because that byte
 * would overwrite the verdict and be lost itself.
 */
#include "engine/small_proto.h"

#include <algorithm>

#include "engine/fw_thread.h"
#include "engine/sim_module.h"

SmallProtoServer smallproto_new(uint8_t own_address)
{
    SmallProtoServer sp;
    sp.selected = own_address == 7 ? 1 : 0;
    return sp;
}

void smallproto_tick(SmallProtoServer& sp)
{
    if (sp.countdown == 0)
        return;
    // A time-out of 200 lasts 20 ticks, and one of 1 ends at the next tick. A finished frame keeps
    // its state, so it can still be answered.
    sp.countdown = sp.countdown > 10 ? sp.countdown - 10 : 0;
    if (sp.countdown == 0 && sp.state != SP_STATE_DONE)
        sp.state = SP_STATE_IDLE;
}

bool smallproto_parse(SmallProtoServer& sp, uint8_t byte, size_t input_room)
{
    sp.answer = 0xFF;
    // Stray bytes between frames do not start the countdown; a start byte does.
    if (sp.state != SP_STATE_IDLE || byte == SP_DC1 || byte == SP_DC2)
        sp.countdown = sp.timeout;
    switch (sp.state) {
    case SP_STATE_IDLE:
        if (byte == SP_DC1 || byte == SP_DC2) {
            sp.type = byte;
            sp.sum = byte;
            sp.state = 2;
        }
        break;
    case 2:
        sp.length = byte;
        sp.sum = uint8_t(sp.sum + byte);
        sp.index = 0;
        // An empty frame must skip the data state, where index is compared only after it has been
        // raised and so would not match 0 at the first byte.
        sp.state = byte == 0 ? 4 : 3;
        break;
    case 3:
        sp.data[sp.index++] = byte;
        sp.sum = uint8_t(sp.sum + byte);
        if (sp.index == sp.length)
            sp.state = 4;
        break;
    case 4:
        sp.received = sp.length;
        sp.length = 0;
        // The sum covers type, length and data modulo 256: 0x12, 0x01, 'I' (0x49) needs 0x5C. The
        // letter is changed to upper case only after this comparison, so the sum is checked
        // against the bytes as sent.
        if (byte == sp.sum) {
            sp.answer = SP_ACK;
            if (sp.type == SP_DC2 && sp.received > 0)
                sp.data[0] &= uint8_t(~0x20);  // the request letter in upper case
            if (sp.type == SP_DC1 && input_room < sp.received)
                sp.answer = SP_NAK;  // no room: the host sends it again later
        } else {
            sp.answer = SP_NAK;
        }
        sp.state = SP_STATE_DONE;
        return true;
    default: sp.state = SP_STATE_IDLE; break;
    }
    return false;
}

bool smallproto_asks_output(const SmallProtoServer& sp)
{
    return sp.state == SP_STATE_DONE && sp.answer == SP_ACK && sp.type == SP_DC2 &&
           sp.received > 0 && sp.data[0] == SP_REQ_SEND_BUFFER;
}

namespace {

// A reply frame of type t with n data bytes already in sp.reply[2..]; returns its length.
int close_reply(SmallProtoServer& sp, uint8_t t, int n)
{
    sp.reply[0] = t;
    sp.reply[1] = uint8_t(n);
    uint8_t sum = 0;
    for (int i = 0; i < n + 2; ++i)
        sum = uint8_t(sum + sp.reply[size_t(i)]);
    sp.reply[size_t(n + 2)] = sum;
    // Kept so that 'R' can send the frame again from sp.reply.
    sp.reply_data = n;
    return n + 3;
}

}  // namespace

std::vector<uint8_t> smallproto_answer(SmallProtoServer& sp, SimModule& m, uint8_t own)
{
    std::vector<uint8_t> out;
    sp.state = SP_STATE_IDLE;
    sp.countdown = 0;
    const uint8_t* d = sp.data.data();
    // Address frames are looked at whether or not the module is selected; one too short to
    // name an operation and an address selects nothing and is answered by nobody.
    if (sp.answer == SP_ACK && sp.type == SP_DC2 && sp.received >= 1 && d[0] == SP_REQ_SELECT) {
        const uint8_t op = sp.received >= 3 ? d[1] : 0, adr = sp.received >= 3 ? d[2] : 0;
        // Bit 7 requests one ACK and is cleared once that is queued. 'D' to the own address leaves
        // 0x80 and then 0, so the module acknowledges before it falls silent; 'S' leaves 0x81 and
        // then 1. A 'D' for another address changes nothing.
        if (adr == own && op == 'D')
            sp.selected = 0x80;
        else if (adr == own && op == 'S')
            sp.selected = 0x81;
        else if (sp.selected && op == 'S')
            sp.selected = 0;  // another module is chosen: silent from now on
        if (sp.selected & 0x80) {
            out.push_back(SP_ACK);
            sp.selected &= 0x7F;
        }
        return out;
    }
    if (!sp.selected)
        return out;
    out.push_back(sp.answer);
    if (sp.answer != SP_ACK || sp.received == 0)
        return out;
    if (sp.type == SP_DC1) {
        m.stop_auto = true;
        // The parser acknowledged this frame only with room for all its data. The wake follows the
        // write, so the firmware finds the bytes.
        m.input.write_all({d, sp.received});
        sim_wake(m);
        return out;
    }
    int n = 0;
    switch (d[0]) {
    case 'D':
        // A short frame changes only what it carries.
        if (sp.received > 1)
            sp.packet_size = std::min<uint8_t>(d[1], 64);
        if (sp.received > 2)
            sp.timeout = d[2];
        return out;
    case SP_REQ_BUFFER_INFO:
        // The limits keep both counts within one byte: 1000 waiting bytes are reported as 128.
        sp.reply[2] = uint8_t(std::min<size_t>(m.output.count(), 128));
        sp.reply[3] = uint8_t(std::min<size_t>(m.input.room(), 250));
        n = close_reply(sp, SP_DC2, 2);
        break;
    case SP_REQ_PROTOCOL_INFO:
        sp.reply[2] = 64;
        sp.reply[3] = sp.packet_size;
        sp.reply[4] = sp.timeout;
        n = close_reply(sp, SP_DC2, 3);
        break;
    // The 3 adds type, length and sum. Output already read from the ring for an 'S' reply can be
    // had again only this way.
    case SP_REQ_REPEAT: n = sp.reply_data + 3; break;
    case SP_REQ_SEND_BUFFER: {
        // Reading takes the bytes out of the ring. An empty ring still gives a frame, with length
        // 0.
        const size_t k = m.output.read(
            {sp.reply.data() + 2, std::min<size_t>(sp.packet_size, m.output.count())});
        n = close_reply(sp, SP_DC1, int(k));
        break;
    }
    // An unknown request gets just the ACK queued above.
    default: return out;
    }
    out.insert(out.end(), sp.reply.begin(), sp.reply.begin() + n);
    return out;
}

// Requests with replies, the module's output and its name.
#include <algorithm>
#include <cstring>

#include "com_internal.h"
#include "platform/clock.h"
#include "proto_internal.h"
#include "seriallink/com_link.h"
#include "seriallink/proto_link.h"

namespace {

bool use_short(const PortConfig& pc)
{
    return pc.protocol == PROTOCOL_SHORT;
}

bool send_request(PortConfig& pc, bool short_frame, std::initializer_list<uint8_t> request)
{
    std::span<const uint8_t> data(request.begin(), request.size());
    return short_frame ? proto_short_send(pc, SP_DC4, data) : proto_small_send(pc, SP_DC2, data);
}

// A reply in pc.frame: its type and data.
struct Reply {
    LinkError result = LinkError::TIMEOUT;
    uint8_t type = 0;
    std::span<const uint8_t> data;
};

Reply read_reply(PortConfig& pc, bool short_frame)
{
    Reply r;
    size_t length = 0;
    r.result = proto_read_reply(pc, short_frame, &length);
    if (r.result == LinkError::NONE) {
        size_t header = short_frame ? SP_SHORT_HEADER : SP_SMALL_HEADER;
        r.type = pc.frame[0];
        r.data = std::span<const uint8_t>(pc.frame).subspan(header, length - header -
                                                                        (short_frame ? 2 : 1));
    }
    return r;
}

// The port itself failed (or the caller ended the wait): no point in asking again.
bool port_failed(LinkError e)
{
    return e == LinkError::REMOVED || e == LinkError::NOT_OPEN || e == LinkError::CANCELLED ||
           e == LinkError::IO;
}

// Asks a request whose reply is a command frame of `size` bytes; the reply's data, or
// false on failure (pc.last says why; the data lies in pc.frame).
bool ask(PortConfig& pc, uint8_t request, size_t size, std::span<const uint8_t>* data)
{
    bool s = use_short(pc);
    uint8_t command = s ? SP_DC4 : SP_DC2;
    if (!send_request(pc, s, {request}))
        return false;
    Reply r = read_reply(pc, s);
    if (r.result == LinkError::NONE) {
        if (r.type != command || r.data.size() != size)
            return com_fail(pc, LinkError::BAD_REPLY);  // no repeat for these
        *data = r.data;
        com_ok(pc);
        return true;
    }
    LinkError why = r.result;
    for (int i = 0; i < proto_repeats(pc) && !port_failed(why); ++i) {
        if (pc.on_retry && !pc.on_retry(i + 1))
            return com_fail(pc, LinkError::CANCELLED);
        if (!send_request(pc, s, {SP_REQ_REPEAT})) {
            why = pc.last;
            continue;
        }
        r = read_reply(pc, s);
        if (r.result == LinkError::NONE && r.type == command && r.data.size() == size) {
            *data = r.data;
            com_ok(pc);
            return true;
        }
        why = r.result == LinkError::NONE ? LinkError::BAD_REPLY : r.result;
    }
    return com_fail(pc, why);
}

int le16(std::span<const uint8_t> d, size_t at)
{
    return d[at] | d[at + 1] << 8;
}

// One fetch: its request, the reply and the repeats a damaged or missing reply asks for.
long fetch_exchange(PortConfig& pc, std::span<uint8_t> out)
{
    bool s = use_short(pc);
    uint8_t data_type = s ? SP_DC3 : SP_DC1;
    pc.fetch = FetchStage::ASKING;
    if (!send_request(pc, s, {SP_REQ_SEND_BUFFER}))
        return -1;
    pc.fetch = FetchStage::ANSWERING;
    Reply r = read_reply(pc, s);
    if (r.result == LinkError::NONE) {
        com_ok(pc);
        if (r.type == data_type)
            return long(proto_take_output(pc, r.data, out));
        com_fail(pc, LinkError::BAD_REPLY);  // not output: no bytes
        return -1;
    }
    // A damaged reply (bad check, or cut off after its header: the module has sent it) is
    // asked for again with 'R'. So is one that did not come in time, or came behind a foreign
    // byte, once the module has acknowledged 'S': it has handed its output to that reply, which
    // may still come (a slow module, a loaded machine). 'S' again would take the output that
    // follows, and the late reply, thrown away, would leave the exchange out of step. Only
    // where acknowledges are not read may 'S' not have reached the module: it is asked again.
    bool repeat = pc.read_acks || r.result == LinkError::BAD_CHECK ||
                  r.result == LinkError::CUT_OFF || r.result == LinkError::TOO_LONG;
    uint8_t again = repeat ? SP_REQ_REPEAT : SP_REQ_SEND_BUFFER;
    LinkError why = r.result;
    for (int i = 0; i < proto_repeats(pc) && !port_failed(why); ++i) {
        if (pc.on_retry && !pc.on_retry(i + 1)) {
            why = LinkError::CANCELLED;
            break;
        }
        if (!send_request(pc, s, {again})) {
            why = pc.last;
            continue;
        }
        r = read_reply(pc, s);
        if (r.result == LinkError::NONE && r.type == data_type) {
            com_ok(pc);
            return long(proto_take_output(pc, r.data, out));
        }
        why = r.result == LinkError::NONE ? LinkError::BAD_REPLY : r.result;
    }
    if (why == LinkError::CUT_OFF || why == LinkError::TOO_LONG)
        why = LinkError::BAD_CHECK;
    com_fail(pc, why);
    return -1;
}

}  // namespace

int proto_buffer_info(PortConfig& pc)
{
    std::span<const uint8_t> d;
    bool s = use_short(pc);
    if (!ask(pc, SP_REQ_BUFFER_INFO, s ? 4 : 2, &d))
        return -1;
    pc.module_send_count = s ? le16(d, 0) : d[0];
    pc.module_input_room = s ? le16(d, 2) : d[1];
    return pc.module_input_room;
}

int proto_protocol_info(PortConfig& pc)
{
    std::span<const uint8_t> d;
    bool s = use_short(pc);
    if (!ask(pc, SP_REQ_PROTOCOL_INFO, s ? 6 : 3, &d))
        return -1;
    return s ? le16(d, 0) : d[0];
}

bool proto_select_address(PortConfig& pc, int address)
{
    return send_request(pc, false, {SP_REQ_SELECT, 'S', uint8_t(address)});
}

int proto_get_byte(PortConfig& pc, int n)
{
    if (!send_request(pc, false, {SP_REQ_GET, uint8_t(n)}))
        return -1;
    clock_sleep_ms(50);
    Reply r = read_reply(pc, false);
    if (r.result == LinkError::NONE && r.type == SP_DC2 && r.data.size() == 1) {
        com_ok(pc);
        return r.data[0];
    }
    com_fail(pc, r.result == LinkError::NONE ? LinkError::BAD_REPLY : r.result);
    return -1;
}

bool proto_send_data(PortConfig& pc, std::span<const uint8_t> data)
{
    return pc.protocol == PROTOCOL_SMALL ? proto_small_send(pc, SP_DC1, data)
                                         : proto_short_send(pc, SP_DC3, data);
}

size_t proto_take_output(PortConfig& pc, std::span<const uint8_t> data, std::span<uint8_t> out)
{
    size_t give = std::min(data.size(), out.size());
    std::copy_n(data.begin(), give, out.begin());
    pc.carry.insert(pc.carry.end(), data.begin() + long(give), data.end());
    return give;
}

long proto_fetch_output(PortConfig& pc, std::span<uint8_t> out)
{
    com_ok(pc);
    if (!pc.carry.empty()) {
        std::vector<uint8_t> rest;
        rest.swap(pc.carry);
        return long(proto_take_output(pc, rest, out));
    }
    const long r = fetch_exchange(pc, out);
    pc.fetch = FetchStage::NONE;
    return r;
}

namespace {

// Sends a text as data, waits 50 ms and fetches the answer; the name from byte `skip` on.
bool ask_name(PortConfig& pc, std::string_view request, size_t skip, std::string& name)
{
    if (!proto_send_data(pc, {reinterpret_cast<const uint8_t*>(request.data()), request.size()}))
        return false;
    clock_sleep_ms(50);
    std::vector<uint8_t> answer(SP_SHORT_MAX);
    long got = proto_fetch_output(pc, answer);
    if (got <= 0)
        return false;
    name.clear();
    for (size_t i = skip; i < size_t(got) && answer[i] != 0 && name.size() < PROTO_NAME_MAX; ++i)
        name.push_back(char(answer[i]));
    return true;
}

}  // namespace

int proto_module_name(PortConfig& pc, std::string& name)
{
    name = "unknown Module";
    pc.carry.clear();
    if (send_request(pc, false, {SP_REQ_GET, 0})) {
        Reply r = read_reply(pc, false);
        if (r.result == LinkError::NONE && r.type == SP_DC2 && r.data.size() == 1 &&
            ask_name(pc, "#XIV0\n", 4, name))
            return SERIES_NEWEST;
    }
    if (com_cancelled(pc))
        return SERIES_UNKNOWN;  // the caller ended the question: nothing more is asked
    if (ask_name(pc, "\x1bSV", 3, name))
        return SERIES_OLDER;
    name = "unknown Module";
    return SERIES_UNKNOWN;
}

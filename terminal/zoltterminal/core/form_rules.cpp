/*
 * Picks ports, addresses and log choices out of control texts and builds window titles, by plain
 * text search and without any shared state.
 */
#include "zoltterminal/core/form_rules.h"

#include <climits>

std::u16string form_port_entry_text(const std::u16string& entry)
{
    const size_t at = entry.find(u"(COM");
    if (at == std::u16string::npos)
        return entry;
    // Between the parenthesis and the entry's last character.
    const size_t len = entry.size() - at;
    // For "Port (COM3)" at is 5 and len 6, so the four characters from 6 on give "COM3".
    return len >= 2 ? entry.substr(at + 1, len - 2) : std::u16string();
}

std::u16string form_rs485_shown(const std::u16string& item)
{
    std::u16string text = item;
    const size_t at = text.find(u"Zolt");
    if (at != std::u16string::npos && at >= 4)
        text.erase(at - 4, 4);
    return text;
}

Rs485Pick form_rs485_pick(const std::u16string& item)
{
    Rs485Pick p;
    // Without a colon find returns npos, and substr then takes the whole text.
    const std::u16string head = item.substr(0, item.find(u':'));
    for (char16_t c : head)
        if (c >= u'0' && c <= u'9')
            p.digits.push_back(c);
    long long value = 0;
    for (char16_t c : p.digits) {
        value = value * 10 + (c - u'0');
        // Checked after each digit, so value cannot overflow however long the text is; digits
        // stays filled while ok remains false.
        if (value > INT_MAX)
            return p;
    }
    p.ok = !p.digits.empty();
    // An entry of 258 selects address 2.
    p.address = uint8_t(value & 0xFF);
    return p;
}

LogChoice form_log_choice(int filter)
{
    return filter == 2 ? LogChoice::SENT : filter == 3 ? LogChoice::BOTH : LogChoice::RECEIVED;
}

std::string form_title_connected(int port, const std::string& baud_text)
{
    return "Zolt Terminal - COM" + std::to_string(port) + ": " + baud_text + " baud";
}

std::string form_title_handed_over(bool for_compiler)
{
    return for_compiler ? "Zolt Terminal - closed for compiler"
                        : "Zolt Terminal - closed for hardcopy tool";
}

/*
 * Turns the argument words into one WsOptions that ws_run then works from. ws_parse walks the
 * words once from left to right, starting from the struct's defaults, and hands each option's text
 * to the small helpers above it. It prints nothing: complaints collect in messages, and a port or
 * rate that cannot be used becomes 0. ws_usable then reads those zeros to decide between sending
 * and printing the usage lines.
 */
#include "ws_options.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>

#include "seriallink/baud_rates.h"

namespace {

// The leading decimal number of a value (0 without digits), kept within the int range.
long number_of(const std::string& v)
{
    long n = 0;
    size_t i = 0;
    bool neg = !v.empty() && v[0] == '-';
    if (neg || (!v.empty() && v[0] == '+'))
        i = 1;
    // Stops at the first non-digit, so "64k" gives 64. The cast matters because isdigit is
    // undefined for negative char values.
    for (; i < v.size() && std::isdigit(uint8_t(v[i])); ++i)
        n = std::min<long>(n * 10 + (v[i] - '0'), INT_MAX);
    return neg ? -n : n;
}

// Tells a port number from a port name for -c; an empty or signed value such as "+5" counts as a
// name.
bool all_digits(const std::string& v)
{
    return !v.empty() &&
           std::all_of(v.begin(), v.end(), [](char c) { return std::isdigit(uint8_t(c)); });
}

// Strips at most one quote from each end, and the two need not match. A lone quote is gone after
// the first step, hence the second empty check.
std::string unquote(std::string v)
{
    if (!v.empty() && (v.front() == '"' || v.front() == '\''))
        v.erase(0, 1);
    if (!v.empty() && (v.back() == '"' || v.back() == '\''))
        v.pop_back();
    return v;
}

}  // namespace

WsOptions ws_parse(const std::vector<std::string>& args, const PortList& ports)
{
    WsOptions o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A plain word becomes the file; an empty word or a lone "-" is skipped.
        if (a.size() < 2 || a[0] != '-') {
            if (!a.empty() && a[0] != '-')
                o.file = a;
            continue;
        }
        std::string v = a.substr(2);
        long n = number_of(v);
        switch (std::tolower(uint8_t(a[1]))) {
        case 'c':
            // Cleared first so that -c5 after an earlier -cName no longer counts as chosen by
            // name.
            o.by_name = false;
            if (all_digits(v)) {
                o.port = int(n);
            } else {
                std::string name = unquote(v);
                // Stays 0 unless a row matches, so an unknown name leads to the usage text rather
                // than to the default port.
                o.port = 0;
                if (name.empty())
                    break;
                for (const PortEntry& row : ports.rows)
                    if (stristr(row.friendly_name, name) != std::string::npos) {
                        o.port = row.number;
                        o.by_name = true;
                        o.named = row;
                        break;
                    }
            }
            break;
        case 'b':
            o.baud = int(n);
            if (!baud_rate_listed(n)) {
                o.messages.push_back("\nBaudrate " + std::to_string(n) + " is not supported !");
                o.baud = 0;
            }
            break;
        case 'n':
            o.new_baud = int(n);
            if (!baud_rate_listed(n)) {
                o.messages.push_back("\nNew Baudrate " + std::to_string(n) + " is not supported !");
                // Unlike a refused -b, this does not block the send: 0 just means no rate switch.
                o.new_baud = 0;
            }
            break;
        case 's': o.block_size = int(std::clamp<long>(n, 1, 256)); break;
        case 't': o.cts_limit = int(std::max<long>(n, 0)); break;
        case 'p':
            o.protocol = 1;
            o.block_size = 16;
            // A packet size below 1 keeps the default of 64 bytes.
            if (n >= 1) {
                o.packet_size = int(n);
                // The size picks the protocol: -p64 stays 1, -p300 becomes 2, and -p5000 becomes 2
                // with 2042 bytes.
                if (n > 255) {
                    o.protocol = 2;
                    o.packet_size = int(std::min<long>(n, 2042));
                }
            }
            break;
        // A bare -a has no digits and so reads as 0, as does a bare -h.
        case 'a': o.read_acks = n ? 1 : 0; break;
        case 'h': o.handshake = n ? 1 : 0; break;
        case 'r': {
            o.restart = true;
            if (v.empty())
                break;
            // A quoted path may have been split at its blanks: join until the closing quote.
            if (v.front() == '\'' && (v.size() == 1 || v.back() != '\'')) {
                // For -r'C:\My followed by Tools\x.exe' the words are joined with one blank.
                // Advancing i keeps the pieces from being parsed as the file; without a closing
                // quote, all remaining words are taken.
                while (i + 1 < args.size()) {
                    v += " " + args[++i];
                    if (!args[i].empty() && args[i].back() == '\'')
                        break;
                }
            }
            std::string path = unquote(v);
            if (!path.empty())
                o.terminal = path;
            break;
        }
        default: break;
        }
    }
    return o;
}

bool ws_usable(const WsOptions& o)
{
    return !o.file.empty() && o.baud != 0 && o.port != 0;
}

const std::vector<std::string>& ws_usage_lines()
{
    // Built once, so the returned reference stays valid. ws_run adds a newline to each entry, so
    // those inside the texts make blank lines.
    static const std::vector<std::string> lines = {
        "wiresend V4.2  vom 29.03.2017\n",
        "Dieses Programm sendet eine Datei Binaer ueber die serielle Schnittstelle.",
        "\nAufruf:",
        "   wiresend datei [-cX] [-bXXX] [-nXXX] [-sXXX] [-tXXX] [-pXXX] [-r'PfadUndName']",
        "\nWird kein Schalter angegeben so wird auf COM1 9600 Baud gesendet.\n",
        "\nOptionen:",
        " -c Schnittstelle Nummer oder Name z.B -c5 fuer COM5 oder -c\"Zoltprogrammer\"",
        " -b stellt die Baudrate ein (-b1200..-b921600)",
        " -s stellt die Sendeblockgroesse ohne Protokoll ein (-s1..-s256) (default=3)",
        " -t stellt die Timeout Zeit in 1/100s ein (-t0..-t32767) (default=300)",
        " -n zum Umstellen der Baudrate vom LOM/Zolt (-n1200..-n921600)",
        " -p Smallprotokoll (-p64...-p255) Shortprotokoll (-p256...-p2042)",
        " -a Smallprotokoll Acknowledge lesen (-a0 -a1) (default=1)",
        " -h Handshake RTS/CTS (-h0 -h1) Aus/Ein (default=automatic",
        " -r ein geoeffnetes Terminal wird geschlossen und Restarted",
        "\n Beliebige Taste druecken...",
    };
    return lines;
}

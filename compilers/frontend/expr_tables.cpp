/*
 * Keeps the named numbers, named strings and character translation tables of one compile. Names
 * are first cut to the table's limit, then looked up in a case-blind hash index that gives a
 * position in the entries vector. Records are appended or overwritten in place and removed only by
 * a reset, so a position stays good until then. The index and entries must therefore change
 * together. Code tables are separate: a table gets storage when its first code is assigned.
 */
#include "frontend/expr_tables.h"

#include <algorithm>

#include "platform/path.h"
#include "platform/ascii.h"

bool expr_names_equal(std::string_view a, std::string_view b)
{
    return path_iequal(a, b);  // the same ASCII-only comparison
}

// Must agree with ExprNameEqual: names that differ only in ASCII case have to give one hash, or a
// look-up would miss an existing entry.
size_t ExprNameHash::operator()(std::string_view name) const
{
    // FNV-1a over the lower-cased bytes.
    uint64_t h = 1469598103934665603ULL;
    for (char c : name) {
        // The cast keeps bytes from 0x80 up from being sign-extended into the upper bits of h.
        h ^= static_cast<uint8_t>(ascii_lower(c));
        h *= 1099511628211ULL;
    }
    return static_cast<size_t>(h);
}

bool ExprNameEqual::operator()(std::string_view a, std::string_view b) const
{
    return expr_names_equal(a, b);
}

namespace {

std::string_view cut_name(std::string_view name, size_t limit)
{
    return name.substr(0, std::min(name.size(), limit));
}

int find_in(const ExprNameIndex& index, std::string_view name)
{
    auto it = index.find(name);
    return it == index.end() ? -1 : it->second;
}

}  // namespace

void expr_constants_reset(ConstantTable& table, size_t capacity, size_t name_limit)
{
    // The limits go in before the letters, because expr_set_constant reads both; with a capacity
    // below 26 the later letters are dropped.
    table.capacity = capacity;
    table.name_limit = name_limit;
    table.entries.clear();
    table.index.clear();
    for (char c = 'A'; c <= 'Z'; ++c)
        expr_set_constant(table, std::string_view(&c, 1), c);
}

// The pointer refers into the entries vector, so adding a new constant may move the record and
// leave it dangling.
const ConstantEntry* expr_find_constant(const ConstantTable& table, std::string_view name)
{
    int i = find_in(table.index, cut_name(name, table.name_limit));
    return i < 0 ? nullptr : &table.entries[static_cast<size_t>(i)];
}

int expr_set_constant(ConstantTable& table, std::string_view name, int32_t value)
{
    name = cut_name(name, table.name_limit);
    if (name.empty())
        return 0;
    int i = find_in(table.index, name);
    if (i >= 0) {
        ConstantEntry& e = table.entries[static_cast<size_t>(i)];
        e.value = value;
        e.name.assign(name);  // the key compares equal, so the index stays valid
        return 1;
    }
    // Only new names reach this test; a full table still accepts new values for existing ones.
    if (table.entries.size() >= table.capacity)
        return 0;
    table.entries.push_back(ConstantEntry{value, std::string(name)});
    table.index.emplace(std::string(name), static_cast<int>(table.entries.size() - 1));
    return 1;
}

void expr_strings_reset(StringTable& table, size_t capacity, size_t name_limit)
{
    table.capacity = capacity;
    table.name_limit = name_limit;
    table.entries.clear();
    table.index.clear();
}

void strconst_define(StringTable& table, std::string_view name, std::string_view text)
{
    name = cut_name(name, table.name_limit);
    if (name.empty())
        return;
    size_t zero = text.find('\0');
    if (zero != std::string_view::npos)
        text = text.substr(0, zero);
    int i = find_in(table.index, name);
    if (i < 0) {
        if (table.entries.size() >= table.capacity)
            return;
        table.entries.emplace_back();
        i = static_cast<int>(table.entries.size() - 1);
        table.index.emplace(std::string(name), i);
    }
    StringConstant& s = table.entries[static_cast<size_t>(i)];
    s.name.assign(name);
    s.text.assign(text);
}

int strconst_find_index(const StringTable& table, std::string_view name)
{
    return find_in(table.index, cut_name(name, table.name_limit));
}

const std::string* strconst_find(const StringTable& table, std::string_view name)
{
    int i = strconst_find_index(table, name);
    return i < 0 ? nullptr : &table.entries[static_cast<size_t>(i)].text;
}

void code_table_reset(CodeTable& codes)
{
    codes.stored.fill(0);
    codes.defined.clear();
    codes.selected = 1;
    codes.translate = true;
}

// Stored numbers are one-based, so 0 can mean identity and 3 means defined[2]. The mask wraps the
// selection: 257 uses table 1. The translate switch is not consulted here.
uint8_t code_table_map(const CodeTable& codes, uint8_t b)
{
    const uint16_t n = codes.stored[static_cast<size_t>(codes.selected & 255)];
    return n == 0 ? b : codes.defined[n - 1u][b];
}

bool code_table_assign(CodeTable& codes, std::string_view text, std::string_view bytes)
{
    if (text.size() != bytes.size())
        return false;
    uint16_t& n = codes.stored[static_cast<size_t>(codes.selected & 255)];
    if (n == 0 && !text.empty()) {
        // Starting from the identity lets characters without a code map to themselves.
        std::array<uint8_t, 256> identity;
        for (size_t c = 0; c < 256; ++c)
            identity[c] = static_cast<uint8_t>(c);
        codes.defined.push_back(identity);
        n = static_cast<uint16_t>(codes.defined.size());
    }
    if (n == 0)
        return true;
    auto& t = codes.defined[n - 1u];
    // A character repeated in text keeps its last byte.
    for (size_t i = 0; i < text.size(); ++i)
        t[static_cast<uint8_t>(text[i])] = static_cast<uint8_t>(bytes[i]);
    return true;
}

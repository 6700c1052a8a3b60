// The macro language's named values: numeric constants, string constants and the
// character translation tables for quoted text.
//
// Both constant tables keep their records in definition order (indexes stay valid for the
// whole compile) and a case-blind hash index beside it, so a look-up never scans.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Case-blind (ASCII) hashing and comparison for the name indexes; both take string_view
// so a look-up needs no copy of the name.
struct ExprNameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const;
};
struct ExprNameEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};
using ExprNameIndex = std::unordered_map<std::string, int, ExprNameHash, ExprNameEqual>;

bool expr_names_equal(std::string_view a, std::string_view b);

// One numeric constant: its value and its name as last written.
struct ConstantEntry {
    int32_t value = 0;
    std::string name;
};

// The numeric constants of one compile.
struct ConstantTable {
    size_t capacity = 5000;  // records at most; a new name beyond it is dropped
    size_t name_limit = 80;  // characters of a name that are stored and compared
    std::vector<ConstantEntry> entries;
    ExprNameIndex index;
};

// Empties the table, sets its limits and enters "A".."Z" = 65..90.
void expr_constants_reset(ConstantTable& table, size_t capacity, size_t name_limit);

// The record of a name (compared without regard to case over name_limit characters), or
// nullptr.
const ConstantEntry* expr_find_constant(const ConstantTable& table, std::string_view name);

// Defines or overwrites a constant. An existing record takes the value and the new spelling;
// a new name is appended. 1 when stored; 0 when the name is new and the table is full, or
// the name is empty (nothing is stored then). No message in any case.
int expr_set_constant(ConstantTable& table, std::string_view name, int32_t value);

// One string constant: its text (up to its first zero byte) and its name.
struct StringConstant {
    std::string text;
    std::string name;
};

// The string constants of one compile.
struct StringTable {
    size_t capacity = 5000;
    size_t name_limit = 80;
    std::vector<StringConstant> entries;
    ExprNameIndex index;
};

void expr_strings_reset(StringTable& table, size_t capacity, size_t name_limit);

// Defines or replaces a string constant; a replaced one keeps its index. The text ends at
// its first zero byte. A new name in a full table is dropped without a message.
void strconst_define(StringTable& table, std::string_view name, std::string_view text);

// The text of a defined string constant, or nullptr.
const std::string* strconst_find(const StringTable& table, std::string_view name);

// The index of a defined string constant, or -1.
int strconst_find_index(const StringTable& table, std::string_view name);

// The 256 translation tables of 256 bytes for quoted text, the selected table and the
// switch that says whether text is translated at the moment. A table no code was defined in
// is the identity and is not stored: most sources define none.
struct CodeTable {
    std::array<uint16_t, 256> stored{};             // 0: identity; else defined[n - 1]
    std::vector<std::array<uint8_t, 256>> defined;  // the tables codes were defined in
    int selected = 1;
    bool translate = true;
};

// Every table the identity, table 1 selected, translation on.
void code_table_reset(CodeTable& codes);

// The byte b through the selected table.
uint8_t code_table_map(const CodeTable& codes, uint8_t b);

// A character-code definition: the characters of text get the given bytes in the selected
// table, in order. False (nothing changed) when the counts differ.
bool code_table_assign(CodeTable& codes, std::string_view text, std::string_view bytes);

// The ZoltTFT compiler's display commands and macro kinds.
#include "zolttft/tft_commands.h"

#include <array>
#include <vector>

#include "frontend/compiler_profile.h"
#include "frontend/enc_bytes.h"
#include "frontend/enc_command.h"
#include "frontend/report.h"
#include "zolttft/tft_pictures.h"
#include "zolttft/tft_rows.h"

namespace {

// YQ: a text of at most 42 bytes; a 0x00 closes it, written or not.
bool text_of_42(CompileContext& ctx, std::vector<uint8_t>& command, const CommandRule&)
{
    // Marks where the text will begin. What the vector already holds stays in front and counts
    // neither as text nor towards the limit.
    const size_t head = command.size();
    // The list is read with the dialect's own limit. The tighter bound of 42 is checked below,
    // once a written terminator is out of the way.
    parse_byte_list(ctx, command, ctx.profile.enc_dialect.list_limit);
    // Takes off one written 0x00 so that the push further down doesn't double it. The size test
    // comes first because an empty list would otherwise let back() look at a byte from before
    // head, or at nothing in an empty vector. Only the last byte is examined, so a 0x00 inside the
    // text stays where it is.
    if (command.size() > head && command.back() == 0)
        command.pop_back();
    // The 42 leaves out the terminator. A list of 43 bytes ending in 0x00 shrinks to 42 and
    // passes; 43 bytes ending in anything else are refused. Checking before the pop would turn the
    // first one away too.
    if (command.size() - head > 42) {
        report_error(ctx, ENC_INVALID_MSG);
        // Returns before the append, so a text that is too long never reaches enc_append_command.
        // The bytes read so far remain in the vector.
        return false;
    }
    // Closes the text in every accepted case, so an empty list still yields a single 0x00 and the
    // longest text takes 43 bytes.
    command.push_back(0);
    return enc_append_command(ctx, command);
}

// Both masks go into the last data argument of rule(). A row without a mark passes 0 there.
constexpr uint64_t LARGE = TFT_LARGE;              // marked * : ZoltTFT68-R and ZoltTFT72-R
constexpr uint64_t ONLY_66 = row_bit(TFT_ROW_66);  // marked °

// The steps are constexpr so that the signatures built from them, and the whole command table, can
// be constants as well.
constexpr EncStep B1 = enc_bytes(1), B2 = enc_bytes(2), B3 = enc_bytes(3), B4 = enc_bytes(4);
constexpr EncStep W1 = enc_words(1), W2 = enc_words(2), W4 = enc_words(4);

// The signatures, named by their steps (T: a text up to the module's limit, Tn: up to n
// bytes with its 0x00).
constexpr EncSignature NONE = enc_sig({});
constexpr EncSignature SIG_B1 = enc_sig({B1}), SIG_B2 = enc_sig({B2}), SIG_B3 = enc_sig({B3}),
                       SIG_B4 = enc_sig({B4}), SIG_B5 = enc_sig({enc_bytes(5)}),
                       SIG_B6 = enc_sig({enc_bytes(6)});
constexpr EncSignature ANY_BYTES = enc_sig({enc_min_bytes(0)});
constexpr EncSignature SIG_W2 = enc_sig({W2}), SIG_W4 = enc_sig({W4}),
                       SIG_W6 = enc_sig({enc_words(6)});
constexpr EncSignature B1_W1 = enc_sig({B1, W1});
// Differs from a plain B1, W2 signature by the second argument of enc_words; VG is the row that
// uses it.
constexpr EncSignature B1_W2_BOUNDED = enc_sig({B1, enc_words(2, true)});
constexpr EncSignature W2_B1 = enc_sig({W2, B1}), W2_B2 = enc_sig({W2, B2});
constexpr EncSignature W4_B2 = enc_sig({W4, B2}), W4_B1 = enc_sig({W4, B1});
constexpr EncSignature B1_W2_B3 = enc_sig({B1, W2, B3}), B1_W2_B4 = enc_sig({B1, W2, B4});
constexpr EncSignature B1_W4_B3 = enc_sig({B1, W4, B3});
// The limit in enc_text(n) includes the closing 0x00, so T100 leaves 99 bytes for the text itself.
// text_of_42 counts the other way, without the terminator.
constexpr EncSignature T = enc_sig({enc_text()}), T100 = enc_sig({enc_text(100)});
constexpr EncSignature B1_T = enc_sig({B1, enc_text()}), B1_T26 = enc_sig({B1, enc_text(26)});
constexpr EncSignature W2_T = enc_sig({W2, enc_text()}), W2_B1_T = enc_sig({W2, B1, enc_text()});
constexpr EncSignature W2_B2_T = enc_sig({W2, B2, enc_text()});
constexpr EncSignature W4_B2_T = enc_sig({W4, B2, enc_text()});
constexpr EncSignature W4_B1_T = enc_sig({W4, B1, enc_text()});
constexpr EncSignature W4_B3_T = enc_sig({W4, B3, enc_text()});
constexpr EncSignature B1_W2_T22 = enc_sig({B1, W2, enc_text(22)});
// Steps stand in the order of the parameters: two bytes, four words, then the text. Swapping them
// would describe another command layout.
constexpr EncSignature B2_W4_T100 = enc_sig({B2, W4, enc_text(100)});
// The counted lists: $c takes bytes, GX and GY one byte and then words.
constexpr EncSignature COUNTED_BYTES = enc_sig({enc_bytes(0)});
// A count of 0 is used here and in COUNTED_BYTES, and the rows with these signatures also name
// enc_counted_list as their handler. Keep the two together when adding a row.
constexpr EncSignature B1_COUNTED_WORDS = enc_sig({B1, enc_words(0)});

// Each character of seconds is a second letter of its own, so rule('D', "ILS", NONE) covers DI, DL
// and DS. Letters can share a row only if signature, module mask and handler are all the same.
constexpr CommandRule rule(char group, const char* seconds, EncSignature sig, uint64_t only = 0,
                           EncHandler special = nullptr)
{
    // The initialisers are positional and must follow the field order of CommandRule.
    return CommandRule{group, seconds, sig, only, 0, special};
}
// A null seconds means that no second letter is listed. any() passes null as well, and any_second
// tells the two apart.
constexpr CommandRule one(char group, EncSignature sig)
{
    return rule(group, nullptr, sig);
}
constexpr CommandRule any(char group, EncSignature sig, EncHandler special = nullptr)
{
    // The flag isn't among the values rule() fills in, so it is set on a local copy, which
    // constexpr evaluation allows.
    CommandRule r = rule(group, nullptr, sig, 0, special);
    r.any_second = true;
    return r;
}

// Rows are grouped by signature, so one group letter is spread over several sections. FE, FK and
// FS all take six bytes, but FE has its own row because the other two are marked LARGE. No pair of
// letters occurs in two rows; keep it so, and the order of rows can't decide which signature
// applies.
constexpr auto TFT_COMMANDS = std::to_array<CommandRule>({
    // One-letter commands.
    one('=', NONE),
    one('?', NONE),
    one('@', NONE),
    one('!', SIG_B1),
    one('+', SIG_B1),
    one('X', SIG_B1),
    // $c, %c and &D / &I.
    any('$', COUNTED_BYTES, enc_counted_list),
    any('%', ANY_BYTES),
    rule('&', "D", enc_sig({enc_min_bytes(7)})),
    rule('&', "I", enc_sig({enc_min_bytes(5)})),
    // No parameters.
    rule('A', "@", NONE),
    rule('C', "BR", NONE, LARGE),
    rule('D', "ILS", NONE),
    rule('M', "RW", NONE),
    rule('N', "ANPS", NONE, LARGE),
    rule('S', "IJV", NONE),
    rule('T', "AEIJQRSV", NONE),
    rule('U', "R", NONE),
    rule('Y', "@NP", NONE),
    // One byte.
    rule('A', "+ABFGINQRSWX", SIG_B1),
    rule('A', "*", SIG_B1, LARGE),
    rule('B', "BEFMNSW", SIG_B1),
    rule('C', "TU", SIG_B1, LARGE),
    rule('D', "FR", SIG_B1),
    rule('D', "O", SIG_B1, ONLY_66),
    rule('E', "ABEFGH", SIG_B1, LARGE),
    rule('G', "M", SIG_B1),
    rule('I', "FNW", SIG_B1),
    rule('K', "A", SIG_B1),
    rule('K', "D", SIG_B1, LARGE),
    rule('M', "BCKNPSTVX", SIG_B1),
    rule('M', "M", SIG_B1, LARGE),
    rule('N', "FMTW", SIG_B1, LARGE),
    rule('S', "T", SIG_B1),
    rule('T', "C", SIG_B1),
    rule('U', "TWX", SIG_B1),
    rule('V', "ADRST", SIG_B1),
    rule('W', "LNPTWX", SIG_B1),
    rule('Y', "+ABHILRSZ", SIG_B1),
    rule('Z', "FJW", SIG_B1),
    // Two bytes.
    rule('A', "ELOPYZ", SIG_B2),
    rule('B', "ADYZ", SIG_B2),
    rule('C', "W", SIG_B2, LARGE),
    rule('D', "T", SIG_B2, ONLY_66),
    rule('E', "DP", SIG_B2, LARGE),
    rule('F', "ADGIMTUWXZ", SIG_B2),
    rule('F', "FY", SIG_B2, LARGE),
    rule('G', "Z", SIG_B2),
    rule('I', "ADYZ", SIG_B2),
    rule('K', "EHMOS", SIG_B2, LARGE),
    rule('M', "GZ", SIG_B2),
    rule('N', "YZ", SIG_B2, LARGE),
    rule('R', "E", SIG_B2),
    rule('T', "P", SIG_B2),
    rule('U', "Z", SIG_B2),
    rule('V', "+BFMW", SIG_B2),
    rule('W', "CFMYZ", SIG_B2),
    rule('Y', "-", SIG_B2, LARGE),
    rule('Y', "WX", SIG_B2),
    rule('Z', "YZ", SIG_B2),
    // Three to six bytes.
    rule('A', "-", SIG_B3, LARGE),
    rule('E', "T", SIG_B3, LARGE),
    rule('F', "BRV", SIG_B3),
    rule('F', "NQ", SIG_B3, LARGE),
    rule('M', "AEJLU", SIG_B3),
    rule('V', "YZ", SIG_B3),
    rule('Y', "DEM", SIG_B3),
    rule('A', "C", SIG_B4),
    rule('E', "O", SIG_B4, LARGE),
    rule('F', "CP", SIG_B4),
    rule('F', "H", SIG_B4, LARGE),
    rule('K', "F", SIG_B4, LARGE),
    rule('V', "K", SIG_B4),
    rule('Y', "V", SIG_B4, LARGE),
    rule('M', "D", SIG_B5),
    rule('T', "W", SIG_B5),
    rule('F', "E", SIG_B6),
    rule('F', "KS", SIG_B6, LARGE),
    // Any number of bytes.
    rule('Z', "T", ANY_BYTES),
    // Words, and bytes and words.
    rule('C', "K", SIG_W2, LARGE),
    rule('G', "PSW", SIG_W2),
    rule('A', "H", SIG_W4),
    rule('C', "S", SIG_W4, LARGE),
    rule('G', "DR", SIG_W4),
    rule('R', "ILRS", SIG_W4),
    rule('U', "H", SIG_W4),
    rule('C', "ACP", SIG_W6, LARGE),
    rule('R', "C", SIG_W6),
    rule('V', "@", B1_W1),
    rule('V', "G", B1_W2_BOUNDED),
    rule('A', "V", W2_B1),
    rule('C', "I", W2_B1, LARGE),
    rule('U', "I", W2_B1),
    rule('C', "F", W2_B2, LARGE),
    rule('W', "I", W2_B2),
    rule('A', "D", W4_B2),
    rule('K', "P", W4_B1, LARGE),
    rule('R', "FMO", W4_B1),
    rule('W', "D", B1_W2_B3),
    rule('I', "P", B1_W2_B4),
    rule('B', "LORU", B1_W4_B3),
    // Texts.
    rule('Y', "T", T, LARGE),
    rule('E', "S", T100, LARGE),
    rule('K', "BL", B1_T, LARGE),
    rule('V', "E", B1_T26),
    rule('Z', "CLR", W2_T),
    rule('N', "D", W2_B1_T, LARGE),
    rule('A', "JU", W2_B2_T),
    rule('A', "KT", W4_B2_T),
    rule('Z', "B", W4_B1_T),
    rule('A', "M", W4_B3_T, LARGE),
    rule('B', "X", B1_W2_T22),
    rule('I', "X", B1_W2_T22),
    rule('E', "CLR", B2_W4_T100, LARGE),
    // Commands that read and append by themselves.
    rule('S', "B", NONE, 0, enc_send_bytes),
    rule('G', "XY", B1_COUNTED_WORDS, 0, enc_counted_list),
    rule('Y', "Q", NONE, LARGE, text_of_42),
    rule('C', "L", SIG_W2, LARGE, tft_picture_command),
    rule('U', "L", SIG_W2, 0, tft_picture_command),
});

// The second value is where a kind's entries start. The system kinds share 0 and are told apart by
// the equal pair after it, 0 to 3. The others follow in blocks of TFT_KIND_ENTRIES, so MatrixMacro
// starts five blocks after Macro. The multipliers are written by hand: a kind inserted in the
// middle means renumbering those behind it.
constexpr auto TFT_MACRO_KINDS = std::to_array<MacroKind>({
    {"PowerOnMacro", 0, 0, 0, TFT_GROUP_SYSTEM},
    {"ResetMacro", 0, 1, 1, TFT_GROUP_SYSTEM},
    {"WatchdogMacro", 0, 2, 2, TFT_GROUP_SYSTEM},
    {"BrownOutMacro", 0, 3, 3, TFT_GROUP_SYSTEM},
    {"Macro", TFT_SYSTEM_SLOTS, -1, 255, TFT_GROUP_MACRO, MACRO_PAGES},
    {"TouchMacro", TFT_SYSTEM_SLOTS + TFT_KIND_ENTRIES, -1, 255, TFT_GROUP_TOUCH, MACRO_PAGES},
    {"MenuMacro", TFT_SYSTEM_SLOTS + 2 * TFT_KIND_ENTRIES, -1, 255, TFT_GROUP_MENU, MACRO_PAGES},
    {"PortMacro", TFT_SYSTEM_SLOTS + 3 * TFT_KIND_ENTRIES, -1, 255, TFT_GROUP_PORT, MACRO_PAGES},
    {"BitMacro", TFT_SYSTEM_SLOTS + 4 * TFT_KIND_ENTRIES, -1, 255, TFT_GROUP_BIT, MACRO_PAGES},
    {"MatrixMacro", TFT_SYSTEM_SLOTS + 5 * TFT_KIND_ENTRIES, -1, 255, TFT_GROUP_MATRIX,
     MACRO_PAGES},
    {"AnalogueMacro", TFT_SYSTEM_SLOTS + 6 * TFT_KIND_ENTRIES, -1, 255, TFT_GROUP_ANALOG,
     MACRO_PAGES},
    {"ProcessMacro", TFT_SYSTEM_SLOTS + 7 * TFT_KIND_ENTRIES, -1, 255, TFT_GROUP_PROCESS,
     MACRO_PAGES},
});

// Ties the table to the TFT_MACRO_ constants: with twelve entries, ProcessMacro sits at index 11
// and TFT_MACRO_PROCESS must be 11. An added or dropped entry stops the build, but two swapped
// entries would still pass.
static_assert(TFT_MACRO_KINDS.size() == TFT_MACRO_PROCESS + 1);

}  // namespace

std::span<const CommandRule> tft_commands()
{
    // The span only points at the table. That is sound because the array is a constant at
    // namespace scope and lives as long as the program.
    return TFT_COMMANDS;
}

std::span<const MacroKind> tft_macro_kinds()
{
    // Hands out the kinds in table order, so a position in the span is the index that the
    // assertion above checks for the last entry.
    return TFT_MACRO_KINDS;
}

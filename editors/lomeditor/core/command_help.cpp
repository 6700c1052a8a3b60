/*
 * Turns one section of commands.ini into a flat table of help texts and answers questions about
 * macro lines and words from it. Loading must come first, since the lookups work from the keyword
 * list, the texts and the command count it leaves behind. The line lookup and the word classifier
 * bring a word into the same form (upper case, one spelling) and hand it to one matcher, so status
 * text and colouring agree on which keyword a word means.
 */
#include "command_help.h"

#include "char_class.h"
#include "platform/ini.h"

#include <algorithm>

namespace {

std::string upper_text(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(ide_upper(static_cast<unsigned char>(c)));
    return out;
}

bool starts_with_nocase(std::string_view s, std::string_view prefix)
{
    if (s.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (ide_upper(static_cast<unsigned char>(s[i])) !=
            ide_upper(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

// The spellings the compilers take as one: "PROZESS" at the start reads "PROCESS", "MAKRO"
// anywhere reads "MACRO". The word is in upper case already.
void normalise_word(std::string& w)
{
    // Both spellings have seven letters, so the rest of the word keeps its position.
    if (w.starts_with("PROZESS"))
        w.replace(0, 7, "PROCESS");
    // The search goes on behind the five letters just replaced, so each occurrence is visited
    // once.
    for (size_t at = w.find("MAKRO"); at != std::string::npos; at = w.find("MAKRO", at + 5))
        w.replace(at, 5, "MACRO");
}

bool is_macro_keyword(std::string_view k)
{
    return k.find("MACRO") != std::string_view::npos && k.find("EXPORT") == std::string_view::npos;
}

// How many leading characters of a keyword a word must share: all of them, but a keyword
// that ends in a macro kind ("TOUCHMACRO") is known by what stands before "MACRO".
size_t compared_length(std::string_view k)
{
    // Searching from position 1 leaves a keyword that begins with "MACRO" to be compared whole.
    // "TOUCHMACRO" has 10 characters and gives 5, so any word beginning with "TOUCH" matches it.
    size_t at = k.find("MACRO", 1);
    if (at != std::string_view::npos && k.find("EXPORT") == std::string_view::npos && k.size() >= 5)
        return k.size() - 5;
    return k.size();
}

// The first keyword (1-based) the normalised word begins with; 0 for none.
int match_keyword(const CommandHelp& help, std::string_view word)
{
    // File order decides: a short keyword listed before a longer one with the same beginning takes
    // the longer one's words. Keywords are compared as stored against an upper-case word, so the
    // section has to spell them in upper case.
    for (size_t k = 0; k < help.keywords.size(); ++k) {
        const std::string& kw = help.keywords[k];
        size_t n = compared_length(kw);
        if (word.size() >= n && word.compare(0, n, kw, 0, n) == 0)
            return int(k) + 1;
    }
    return 0;
}

}  // namespace

int ide_help_index(char x, char y)
{
    unsigned char ux = ide_upper(static_cast<unsigned char>(x));
    if (!ide_is_letter(ux))
        return 0;
    // "#A" gives 1 * 256 + 0 = 256, just above the fixed entries, and "Z" with a second byte of
    // 255 gives 6911, the last entry of the table.
    return (ux - 64) * 256 + ide_upper(static_cast<unsigned char>(y));
}

void ide_load_command_help(CommandHelp& help, const IniFile& ini, const std::string& section,
                           int family)
{
    // Starting from a fresh table keeps texts of the previously loaded family from showing
    // through.
    help = CommandHelp{};
    help.family = family;
    for (const auto& [key, raw] : ini_section_entries(ini, section)) {
        std::string value = ini_unquote(raw);
        if (key.empty() || value.empty())
            continue;
        unsigned char first = static_cast<unsigned char>(key[0]);
        if (first == '#') {
            if (key.size() < 2 || !ide_is_letter(static_cast<unsigned char>(key[1])))
                continue;
            // Characters after the second are ignored, so "#ABC" fills the entry of "#AB".
            int index = ide_help_index(key[1], key.size() > 2 ? key[2] : 0);
            help.texts[size_t(index)] = value;  // a later key of the same index replaces it
            ++help.command_count;
        } else if (ide_is_letter(first)) {
            if (int(help.keywords.size()) >= IDE_HELP_MAX_KEYWORDS)
                continue;
            help.keywords.push_back(key);
            // The push comes first, so the new size is already the keyword's 1-based index.
            help.texts[help.keywords.size()] = value;
        }
    }
    help.texts[IDE_HELP_INVALID] = IDE_HELP_INVALID_TEXT;
    help.texts[IDE_HELP_COMMENT] = IDE_HELP_COMMENT_TEXT;
}

HelpLookup ide_command_help(const CommandHelp& help, std::string_view line)
{
    HelpLookup out;
    line = line.substr(0, 127);
    size_t i = 0;
    while (i < line.size() && static_cast<unsigned char>(line[i]) <= 32)
        ++i;
    if (i >= line.size())
        return out;
    // Reading past the end yields 0, so a line that stops after "#" or "#A" needs no length checks
    // below.
    auto at = [&](size_t p) { return p < line.size() ? static_cast<unsigned char>(line[p]) : 0; };
    unsigned char c = at(i);
    if (c == ';') {
        out.index = IDE_HELP_COMMENT;
    } else if (c == '#') {
        unsigned char x = ide_upper(at(i + 1));
        if (!ide_is_letter(x))
            return out;
        unsigned char y = ide_upper(at(i + 2));
        // A blank or control character ends the command, so "#A 5" is looked up as the one-letter
        // command at index 256.
        if (y <= 32)
            y = 0;
        out.index = ide_help_index(char(x), char(y));
        // Without a loaded command list nothing is called invalid: the index and keyword are still
        // given, with an empty text.
        if (help.command_count > 0 && help.texts[size_t(out.index)].empty()) {
            out.index = IDE_HELP_INVALID;
            out.text = help.texts[IDE_HELP_INVALID];
            // The template begins with "#xx", so positions 1 and 2 take the typed letters. A
            // command count above 0 means the load has stored that template. The keyword stays
            // empty here.
            out.text[1] = char(x);
            out.text[2] = y ? char(y) : ' ';
            return out;
        }
        out.keyword = std::string("#") + char(x);
        if (y)
            out.keyword += char(y);
    } else if (ide_is_letter(c)) {
        size_t e = i;
        while (e < line.size() && ide_is_word_char(static_cast<unsigned char>(line[e])))
            ++e;
        std::string word = upper_text(line.substr(i, e - i));
        // A port number written onto the word is dropped, so "COM12" is matched as "COM".
        if (word.starts_with("COM"))
            while (word.size() > 3 && ide_is_digit(static_cast<unsigned char>(word.back())))
                word.pop_back();
        normalise_word(word);
        int k = match_keyword(help, word);
        if (k == 0)
            return out;
        out.index = k;
        out.keyword = help.keywords[size_t(k - 1)];
    }
    out.text = help.texts[size_t(out.index)];
    return out;
}

IdeWordKind ide_keyword_kind(const CommandHelp& help, const std::vector<CompilerFamily>& families,
                             std::string_view word)
{
    // Family names must match in full length and are tested first, so they win over a keyword with
    // the same beginning.
    for (const CompilerFamily& f : families)
        if (!f.name.empty() && f.name.size() == word.size() && starts_with_nocase(word, f.name))
            return WORD_KEYWORD;
    if (!help.keywords.empty()) {
        std::string w = upper_text(word.substr(0, 199));
        normalise_word(w);
        int k = match_keyword(help, w);
        if (k == 0)
            return WORD_NONE;
        return is_macro_keyword(help.keywords[size_t(k - 1)]) ? WORD_MACRO : WORD_KEYWORD;
    }
    // These prefixes are tested before the keyword lists. "TOUCH" also covers longer words that
    // begin with it, while the entries of KEYWORDS must match whole: "PATH" does, "PATHS" does
    // not.
    static constexpr std::string_view MACRO_PREFIXES[] = {
        "MAKRO",   "MACRO",   "TOUCH", "MENU",    "PORT",  "BIT",      "MATRIX",
        "PROZESS", "PROCESS", "ANALO", "POWERON", "RESET", "WATCHDOG", "BROWNOUT"};
    static constexpr std::string_view KEYWORD_PREFIXES[] = {"OBJECT", "COM"};
    static constexpr std::string_view KEYWORDS[] = {
        "SIMULATION", "USB",    "INCLUDE", "PATH",    "VERIFY", "DESTINATION", "PICTURE",
        "FONT",       "BUTTON", "BORDER",  "PATTERN", "BAUD",   "INFO"};
    for (std::string_view p : MACRO_PREFIXES)
        if (starts_with_nocase(word, p))
            return WORD_MACRO;
    for (std::string_view p : KEYWORD_PREFIXES)
        if (starts_with_nocase(word, p))
            return WORD_KEYWORD;
    for (std::string_view k : KEYWORDS)
        if (word.size() == k.size() && starts_with_nocase(word, k))
            return WORD_KEYWORD;
    return WORD_NONE;
}

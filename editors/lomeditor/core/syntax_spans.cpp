/*
 * Cuts one line into tokens and lists the range and colour slot of those that take a colour.
 * ide_colour_spans uses next_token to find a character that can open a token, and that character
 * chooses the branch. The branch moves pos past what it took, so spans come in order and do not
 * overlap. A comment or an unclosed quote or bracket ends the work on the line. A word's colour
 * comes from ide_keyword_kind, while a display command is looked up in the help texts.
 */
#include "syntax_spans.h"

#include "char_class.h"

namespace {

bool starts_token(unsigned char c)
{
    switch (c) {
    case '#':
    case '"':
    case '!':
    case '$':
    case '%':
    case '\'':
    case ';':
    case '<':
    case '{': return true;
    default: return ide_is_letter(c) || ide_is_digit(c);
    }
}

size_t next_token(std::string_view s, size_t pos)
{
    while (pos < s.size() && !starts_token(static_cast<unsigned char>(s[pos])))
        ++pos;
    return pos;
}

// "name = value": a '=' follows on the line with no ';' or quote before it.
bool is_assignment(std::string_view s, size_t from)
{
    for (size_t i = from; i < s.size(); ++i) {
        char c = s[i];
        if (c == '=')
            return true;
        if (c == ';' || c == '"' || c == '\'')
            return false;
    }
    return false;
}

}  // namespace

void ide_colour_spans(std::string_view s, const CommandHelp& help,
                      const std::vector<CompilerFamily>& families, std::vector<SyntaxSpan>& out)
{
    out.clear();
    auto at = [&](size_t p) { return p < s.size() ? static_cast<unsigned char>(s[p]) : 0; };
    auto run = [&](size_t p, bool (*in)(unsigned char)) {
        while (p < s.size() && in(static_cast<unsigned char>(s[p])))
            ++p;
        return p;
    };
    auto add = [&](size_t from, size_t to, SyntaxSlot slot) {
        out.push_back({from, to - from, slot});
    };
    size_t pos = next_token(s, 0);
    for (int token = 0; pos < s.size(); ++token, pos = next_token(s, pos)) {
        unsigned char c = at(pos);
        if (ide_is_letter(c)) {
            size_t end = run(pos, ide_is_word_char);
            // Only the line's first token can be a keyword; in "x = 5" the x stays plain.
            if (token == 0 && !is_assignment(s, end)) {
                IdeWordKind kind = ide_keyword_kind(help, families, s.substr(pos, end - pos));
                if (kind != WORD_NONE)
                    add(pos, end, kind == WORD_MACRO ? SYNTAX_MAKRO : SYNTAX_KEYWORD);
            }
            pos = end;
        } else if (ide_is_digit(c)) {
            size_t end = run(pos, ide_is_digit);
            add(pos, end, SYNTAX_NUMBER);
            pos = end;
        } else if (c == '$' || c == '%') {
            // A '$' or '%' without digits after it is still coloured, one character long.
            size_t end = run(pos + 1, c == '$' ? ide_is_hex : ide_is_digit);
            add(pos, end, SYNTAX_NUMBER);
            pos = end;
        } else if (c == ';') {
            add(pos, s.size(), SYNTAX_COMMENT);
            return;
        } else if (c == '#') {
            size_t end = run(pos, [](unsigned char ch) { return ch == '#'; });
            int key = 0;
            // Two or more '#' leave key at 0, and the run is coloured without a help lookup.
            if (end == pos + 1 && ide_is_letter(at(end))) {
                key = ide_help_index(char(at(end)), 0);
                ++end;
                if (ide_is_letter(at(end))) {
                    key += ide_upper(at(end));
                    ++end;
                } else if (end < s.size() && !help.texts[size_t(key)].empty() &&
                           !help.texts[size_t(key + ide_upper(at(end)))].empty()) {
                    key += ide_upper(at(end));
                    ++end;
                }
            }
            // With no commands loaded none can be called unknown, so every command is coloured.
            if (key == 0 || !help.texts[size_t(key)].empty() || help.command_count == 0)
                add(pos, end, SYNTAX_COMMAND);
            pos = end;
        } else {
            // A file name, a string or a brace group: up to its closing character.
            unsigned char close = c == '<' ? '>' : c == '{' ? '}' : c;
            // In "a;b" ;c the first ';' lies inside the string, so the comment starts at 6.
            size_t end = s.find(char(close), pos + 1);
            if (end == std::string_view::npos)
                return;
            add(pos, end + 1, c == '<' ? SYNTAX_FILENAME : SYNTAX_STRING);
            pos = end + 1;
        }
    }
}

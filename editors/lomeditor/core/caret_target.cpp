/*
 * Works out what a click in a macro line points at and how the file it names is opened.
 * ide_caret_action gets the bracketed token and the line's command word from ide_caret_token and
 * decides by both. For a file name, the nearest PATH line above gives a prefix, the joined name is
 * resolved against the document's directory, and its extension selects a tool or a document. The
 * functions keep no state; columns are zero-based indexes into the line.
 */
#include "caret_target.h"

#include "char_class.h"
#include "commands.h"

namespace {

bool is_open(char c)
{
    return c == '"' || c == '\'' || c == '<' || c == '{';
}

// Quotes and apostrophes close themselves, which is why the search for the close must not start at
// the opening character.
char closing_of(char c)
{
    return c == '<' ? '>' : c == '{' ? '}' : c;
}

bool is_ident(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return ide_is_letter(u) || ide_is_digit(u) || c == '_';
}

bool is_separator(char c)
{
    return c == '\\' || c == '/';
}

}  // namespace

// Returns the word with its leading '#' or '!', so "  #GD 0,0" gives "#GD". The range 'A' to 'z'
// also takes in the ASCII characters between the two alphabets, such as '_'; a digit ends the
// word.
std::string ide_command_word(std::string_view line)
{
    size_t i = 0;
    while (i < line.size() && line[i] >= 1 && line[i] <= 32)
        ++i;
    std::string word;
    if (i < line.size() && (line[i] == '#' || line[i] == '!'))
        word += line[i++];
    while (i < line.size() && line[i] >= 'A' && line[i] <= 'z')
        word += line[i++];
    return word;
}

// An unset .open means no token. In `#ZL 1,2,"ab"` a caret at 10 walks left to the quote at 8,
// finds the close at 11 and gives "ab" with column 9. Caret 0 has nothing to its left, so it
// stands for the first '<' of the line instead.
CaretToken ide_caret_token(std::string_view line, size_t caret)
{
    CaretToken t;
    if (line.empty() || (caret < line.size() && line[caret] == '"'))
        return t;
    const std::string word = ide_command_word(line);
    size_t open = 0;
    if (caret == 0) {
        open = line.find('<');
        if (open == std::string_view::npos)
            return t;
    } else {
        // Leftwards from the caret (a caret behind the line's end starts at its last column).
        open = std::min(caret, line.size() - 1);
        while (open > 0 && !is_open(line[open]))
            --open;
    }
    if (!is_open(line[open]))
        return t;
    // Searching from the caret keeps a quote from matching itself and rejects a caret past the
    // close: in "PATH <abc> x" a caret at 11 finds no '>' and gives nothing.
    const size_t from = caret == 0 ? open : std::min(caret, line.size());
    const size_t close = line.find(closing_of(line[open]), from);
    if (close == std::string_view::npos)
        return t;
    t.open = line[open];
    t.word = word;
    t.column = open + 1;
    // A click on an apostrophe finds it as both ends: the token runs to the line's end.
    t.token = close == open ? std::string(line.substr(open + 1))
                            : std::string(line.substr(open + 1, close - open - 1));
    return t;
}

std::string ide_path_prefix(const std::function<std::string(int)>& line_at, int line)
{
    // Goes upwards so that the nearest PATH wins. An empty "PATH <>" also ends the search and so
    // cancels an earlier one.
    for (int k = line - 1; k >= 0; --k) {
        const CaretToken t = ide_caret_token(line_at(k), 0);
        if (!t.open || !path_iequal(t.word, "PATH"))
            continue;
        std::string prefix = t.token;
        if (!prefix.empty() && !is_separator(prefix.back()))
            prefix += '\\';
        return prefix;
    }
    return {};
}

CaretAction ide_caret_action(std::string_view line, size_t caret)
{
    CaretAction a;
    a.token = ide_caret_token(line, caret);
    const CaretToken& t = a.token;
    // Decides what a quote means: in such a command it holds a string, elsewhere it matters only
    // for WINFONT.
    const bool string_command =
        !t.word.empty() && (t.word[0] == '#' || t.word[0] == '!' || path_iequal(t.word, "STRING"));
    auto select_token = [&](CaretKind kind) {
        a.kind = kind;
        a.start = t.column;
        a.length = t.token.size();
        return a;
    };
    // Must come before the plain quote test below, which would otherwise return first. '<' is left
    // out, so a file name in a '#' command still counts as a file.
    if (string_command && (t.open == '"' || t.open == '\'' || t.open == '{'))
        return select_token(CaretKind::STRING);
    if (t.open == '"') {
        if (path_iequal(t.word, "WINFONT"))
            a.kind = CaretKind::WINFONT;
        return a;
    }
    if (t.open == '<')
        return select_token(path_iequal(t.word, "PATH") ? CaretKind::PATH : CaretKind::FILE);
    // Also reached with an apostrophe or brace token outside string commands; the word under the
    // caret then decides.
    if (caret >= line.size() || !is_ident(line[caret]))
        return a;
    // Widens both ways: in "MAKRO Step_1" a caret at 8 gives start 6 and length 6.
    size_t from = caret, to = caret;
    while (from > 0 && is_ident(line[from - 1]))
        --from;
    while (to < line.size() && is_ident(line[to]))
        ++to;
    a.kind = CaretKind::WORD;
    a.start = from;
    a.length = to - from;
    return a;
}

std::string ide_prefixed_name(std::string_view prefix, std::string_view token)
{
    // A name with a colon, or one starting with a dot or separator, already says where it lies.
    // With the prefix "img\", "a.bmp" becomes "img\a.bmp" while "..\a.bmp" stays.
    if (token.find(':') != std::string_view::npos ||
        (!token.empty() && (token[0] == '.' || is_separator(token[0]))))
        return std::string(token);
    return std::string(prefix) + std::string(token);
}

PathResult ide_resolve_path(std::string_view doc_path, std::string_view name)
{
    return path_resolve(name, path_dir_part(doc_path));
}

// The first row holding the extension decides: its tool if present, then its fallback, then
// .otherwise. ".FXT" thus tries the font tool, the bitmap tool and at last a document; an unlisted
// extension goes straight to a document.
OpenAction ide_open_action(std::string_view path, const std::function<bool(int)>& tool_present)
{
    struct Kind {
        const char* extensions;  // upper case, each followed by '.'
        int tool;
        int fallback_tool;
        OpenHow otherwise;
        bool with_position;
    };
    static constexpr Kind KINDS[] = {
        {.extensions = ".BMP.GIF.JPG.TGA.PNG.",
         .tool = CMD_TOOL_BITMAP,
         .fallback_tool = 0,
         .otherwise = OpenHow::SYSTEM,
         .with_position = false},
        {.extensions = ".BH7.BLH.BLV.BLG.G16.",
         .tool = CMD_TOOL_BITMAP,
         .fallback_tool = 0,
         .otherwise = OpenHow::NOTHING,
         .with_position = false},
        {.extensions = ".I16.",
         .tool = CMD_TOOL_INSTRUMENT,
         .fallback_tool = 0,
         .otherwise = OpenHow::NOTHING,
         .with_position = true},
        {.extensions = ".FXT.",
         .tool = CMD_TOOL_FONT,
         .fallback_tool = CMD_TOOL_BITMAP,
         .otherwise = OpenHow::DOCUMENT,
         .with_position = false},
    };
    std::string ext = path_extension(path);
    for (char& c : ext)
        c = char(ide_upper(static_cast<unsigned char>(c)));
    if (ext.size() > 1) {
        // The closing dot makes the match whole: ".BM." is not found in ".BMP.GIF.", ".BMP." is.
        const std::string key = ext + ".";
        for (const Kind& k : KINDS) {
            if (std::string_view(k.extensions).find(key) == std::string_view::npos)
                continue;
            // A tool of 0 means none and is skipped without asking tool_present.
            for (int tool : {k.tool, k.fallback_tool})
                if (tool && tool_present(tool))
                    return {.how = OpenHow::TOOL, .tool = tool, .with_position = k.with_position};
            return {.how = k.otherwise};
        }
    }
    return {.how = OpenHow::DOCUMENT};
}

std::vector<std::string> ide_tool_argv(const std::string& tool, const std::string& file,
                                       const OpenAction& action, int x, int y)
{
    std::vector<std::string> argv{tool, file};
    if (action.with_position) {
        argv.push_back(std::to_string(x));
        argv.push_back(std::to_string(y));
    }
    return argv;
}

// In `WINFONT "Arial",12 ; c` face column 9 gives start 8 (the opening quote), face "Arial", end
// 18 and params ",12". Without a closing quote the face runs to the line's end and params stay
// empty.
WinfontLine ide_winfont_line(std::string_view line, size_t face_column)
{
    WinfontLine w;
    w.start = face_column > 0 ? face_column - 1 : 0;
    size_t close = line.find('"', std::min(face_column, line.size()));
    if (close == std::string_view::npos)
        close = line.size();
    const size_t face = std::min(face_column, close);
    w.face = std::string(line.substr(face, close - face));
    // Up to the last digit before a comment (a comment stays, also when no number stands
    // before it), else to the line's end.
    w.end = line.size();
    // Starts behind the closing quote, so a semicolon within the face name is not taken for a
    // comment.
    const size_t semi = close < line.size() ? line.find(';', close + 1) : std::string_view::npos;
    if (semi != std::string_view::npos) {
        // Stands if no digit comes before the comment; params are then empty.
        w.end = close + 1;
        for (size_t k = semi; k > close + 1; --k)
            if (ide_is_digit(static_cast<unsigned char>(line[k - 1]))) {
                w.end = k;
                break;
            }
    }
    if (close < line.size())
        w.params = std::string(line.substr(close + 1, w.end > close + 1 ? w.end - close - 1 : 0));
    return w;
}

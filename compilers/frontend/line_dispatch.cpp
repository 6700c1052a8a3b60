// Line classification and keyword dispatch.
#include "frontend/line_dispatch.h"

#include <algorithm>
#include <cstring>

#include "frontend/line_hooks.h"
#include "platform/ascii.h"
#include "frontend/report.h"
#include "frontend/source_names.h"

namespace {

bool letter(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The count is clamped to the keyword's length, so a row whose compare length exceeds its word
// compares the whole word. Text shorter than the count fails here, which also keeps both substr
// calls in range.
bool same_prefix(std::string_view text, std::string_view keyword, size_t count)
{
    if (count > keyword.size())
        count = keyword.size();
    if (text.size() < count)
        return false;
    return ascii_iequal(text.substr(0, count), keyword.substr(0, count));
}

bool step_at(const CompileContext& ctx, size_t pos)
{
    return (ctx.at(pos) == '-' && ctx.at(pos + 1) == '-') ||
           (ctx.at(pos) == '+' && ctx.at(pos + 1) == '+');
}

// Everything from the first ';' on is a comment.
void cut_comment(CompileContext& ctx)
{
    // The search starts at the cursor, so text in front of it is never cut.
    size_t semicolon = ctx.line.find(';', ctx.cursor);
    if (semicolon != std::string::npos)
        ctx.line.resize(semicolon);
}

// A row that takes its line as it stands and matches the word, or nullptr.
const KeywordEntry* literal_row(const CompileContext& ctx, std::string_view word,
                                std::string_view line)
{
    // This runs on the uncut line, before compile_statement looks for ';' or '='. A matching row
    // therefore keeps both characters as part of its text.
    for (const KeywordEntry& entry : ctx.profile.keywords)
        if (entry.literal_line && keyword_matches(entry, word, line) &&
            keyword_available(entry, ctx.module_row))
            return &entry;
    return nullptr;
}

// A display-command line: '#' with a macro open goes to the build's encoder.
void display_line(CompileContext& ctx)
{
    // A negative number means no macro is open, as macro_begin leaves it after a failure.
    if (ctx.macro.number < 0) {
        report_error(ctx, "No Macronumber defined !");
        return;
    }
    ++ctx.cursor;
    if (ctx.profile.display_command)
        ctx.profile.display_command(ctx);
}

// !NAME!=text: the name runs over letters, digits and '_' and must end with '!'.
void string_constant_line(CompileContext& ctx)
{
    size_t pos = ctx.cursor + 1;
    size_t start = pos;
    // For "!AB!=x" with the cursor at 0, start is 1 and the loop stops at 3, giving the name "AB".
    // The '=' is at 4, so the cursor ends at 5. No comment is cut on this path, so a ';' stays in
    // the text.
    while (source_is_name_char(ctx.at(pos)))
        ++pos;
    if (ctx.at(pos) != '!') {
        report_error(ctx, "Wrong string-constant name (!NAME!)");
        return;
    }
    std::string name = ctx.line.substr(start, pos - start);
    size_t equals = ctx.line.find('=');
    if (equals == std::string::npos) {
        report_error(ctx, "Wrong string-constant definition !");
        return;
    }
    ctx.cursor = equals + 1;
    line_string_constant(ctx, name);
}

}  // namespace

bool keyword_available(const KeywordEntry& entry, int module_row)
{
    return rows_allow(entry.only_rows, entry.not_rows, module_row);
}

bool keyword_matches(const KeywordEntry& entry, std::string_view word, std::string_view line)
{
    std::string_view text = entry.on_line ? line : word;
    if (entry.whole_word)
        return ascii_iequal(text, entry.word);
    // A compare length of 4 for "INCLUDE" accepts each word starting with "INCL", whatever
    // follows. Rows that need an exact word set whole_word instead.
    const size_t count = std::min(size_t(entry.compare_len), std::strlen(entry.word));
    if (!same_prefix(text, entry.word, count))
        return false;
    // The digit must stand directly behind the compared characters: with "COM" and a count of 3,
    // "COM2" matches through text[3], while "COM" and "COMX" do not.
    return !entry.digit_follows ||
           (text.size() > count && text[count] >= '0' && text[count] <= '9');
}

const KeywordEntry* keyword_find(std::span<const KeywordEntry> table, std::string_view word,
                                 std::string_view line, int module_row)
{
    // Table order decides between overlapping prefixes, so a longer keyword must stand before a
    // shorter one that also matches it. An unavailable row is passed over, which lets later rows
    // give the same word another meaning for other modules.
    for (const KeywordEntry& entry : table) {
        if (keyword_matches(entry, word, line) && keyword_available(entry, module_row))
            return &entry;
    }
    return nullptr;
}

void dispatch_macro_close(CompileContext& ctx)
{
    if (ctx.profile.macro_close)
        ctx.profile.macro_close(ctx);
}

bool keyword_parameter(CompileContext& ctx, int32_t& value, const char* missing)
{
    // The cursor must stand at the keyword's start, where compile_statement puts it. On failure
    // value is left untouched, so callers can preset it.
    source_skip_word(ctx);
    if (ctx.at_end()) {
        report_error(ctx, missing ? missing : "missing parameter");
        return false;
    }
    ++ctx.cursor;
    value = line_evaluate_parameter(ctx);
    return true;
}

void compile_statement(CompileContext& ctx)
{
    size_t start = ctx.cursor;
    // A line starting with -- or ++ has no word in front to read, so it goes straight to the
    // constant stage.
    if (step_at(ctx, start)) {
        cut_comment(ctx);
        line_constant(ctx);
        return;
    }
    std::string word = source_read_word(ctx);
    const bool step = step_at(ctx, ctx.cursor);
    std::string_view line_start = std::string_view(ctx.line).substr(start);
    // Literal rows are tried before the comment is cut, because cutting shortens ctx.line for
    // good. A step behind the word, as in "N++", rules them out.
    const KeywordEntry* literal = step ? nullptr : literal_row(ctx, word, line_start);
    if (!literal) {
        cut_comment(ctx);
        // The '=' is sought after the cut, so "VERIFY ; a=b" remains a keyword line and does not
        // become an assignment.
        if (step || ctx.line.find('=', start) != std::string::npos) {
            ctx.cursor = start;
            line_constant(ctx);
            return;
        }
    }
    // The view is taken again because cut_comment may have shortened the line, and the earlier
    // view still has the old length.
    line_start = std::string_view(ctx.line).substr(start);
    const KeywordEntry* entry =
        literal ? literal : keyword_find(ctx.profile.keywords, word, line_start, ctx.module_row);
    if (!entry || !entry->handler) {
        report_error(ctx, "Unknown Command !");
        return;
    }
    // Closing comes before the handler, which may replace ctx.macro or append its own data. An
    // unknown command has already returned, so it leaves the open macro alone.
    if (entry->closes)
        dispatch_macro_close(ctx);
    ctx.cursor = start;
    entry->handler(ctx, *entry);
}

void compile_line(CompileContext& ctx)
{
    ctx.cursor = 0;
    source_skip_blanks(ctx);
    unsigned char c = ctx.at();
    // INFO is tested before the statement branch and without looking at the fifth character, so
    // any line starting with these four letters, in either case, goes there.
    if (same_prefix(std::string_view(ctx.line).substr(ctx.cursor), "INFO", 4)) {
        ctx.cursor += 4;
        line_info_statement(ctx);
    } else if (c == '#') {
        display_line(ctx);
    } else if (c == '\'' || c == '"') {
        line_code_definition(ctx);
    } else if (c == '!') {
        string_constant_line(ctx);
    } else if (letter(c) || c == '_' || step_at(ctx, ctx.cursor)) {
        compile_statement(ctx);
    }
}

// Module line and title.
#include "frontend/module_line.h"

#include "frontend/compiler_profile.h"
#include "frontend/source_names.h"

namespace {

void append_title_char(const CompileContext& ctx, std::string& title, char c)
{
    title.push_back(c);
    if (c == '#' && ctx.profile.title_double_hash)
        title.push_back('#');
}

}  // namespace

void macro_select_module(CompileContext& ctx, std::string_view text)
{
    // Without module_reselect the first module that matched stays; a line that matched none leaves
    // the row negative, so a later one can still select.
    if (ctx.module_row >= 0 && !ctx.profile.module_reselect)
        return;
    int row = module_find_by_name(ctx.modules, text, ctx.profile.module_compare_len);
    if (row < 0)
        return;
    // The row is stored before module_selected runs, because that step receives only ctx. The
    // image length is set outright, on a reselection too.
    ctx.module_row = row;
    if (ctx.profile.data_start)
        ctx.image.length = ctx.profile.data_start(row);
    if (ctx.profile.module_selected)
        ctx.profile.module_selected(ctx);
}

bool module_read_title(CompileContext& ctx, std::string& title)
{
    std::string_view rest = std::string_view(ctx.line).substr(ctx.cursor);
    size_t open = rest.find('<');
    char close = '>';
    // The kind of delimiter decides, not its position: in "'A' <B>" the title is B.
    if (open == std::string_view::npos) {
        open = rest.find('\'');
        close = '\'';
    }
    if (open == std::string_view::npos) {
        open = rest.find('"');
        close = '"';
    }
    if (open == std::string_view::npos)
        return false;
    std::string out;
    size_t taken = 0;
    // The limit counts source characters, so a doubled '#' uses up one: with a limit of 4,
    // "#ab#cd" gives "##ab##". A missing closing character is accepted, and an empty pair yields
    // an empty title with true.
    for (size_t i = open + 1; i < rest.size() && taken < ctx.profile.title_limit; ++i, ++taken) {
        unsigned char c = (unsigned char)rest[i];
        if (c == (unsigned char)close || c < 0x20 || (c >= 0x80 && ctx.profile.title_stops_high))
            break;
        append_title_char(ctx, out, char(c));
    }
    title = out;
    return true;
}

std::string module_title_from_path(const CompileContext& ctx, std::string_view path)
{
    size_t slash = path.find_last_of("/\\");
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    std::string out;
    for (size_t i = 0; i < name.size() && i < ctx.profile.title_limit; ++i) {
        if ((unsigned char)name[i] >= 0x80 && ctx.profile.title_stops_high)
            break;
        append_title_char(ctx, out, name[i]);
    }
    return out;
}

void kw_module_line(CompileContext& ctx, const KeywordEntry&)
{
    // The model is matched from the start of the line's word, so this must come before the word is
    // skipped. The title is read even when no module was selected.
    macro_select_module(ctx, std::string_view(ctx.line).substr(ctx.cursor));
    source_skip_word(ctx);
    module_read_title(ctx, ctx.title);
}

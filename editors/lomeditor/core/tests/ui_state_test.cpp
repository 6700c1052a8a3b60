/*
 * Checks which commands ide_command_enabled allows as the editor's state gains documents, changes
 * and a selection. A helper asks about a fixed list of ids and returns those enabled, so each set
 * comparison catches a command wrongly on as well as one wrongly off. The states build on one
 * another: the busy state is a copy of the one-document state, and the two-document state a copy
 * of the busy one.
 */
#include "lomeditor/core/commands.h"
#include "lomeditor/core/ui_state.h"

#include <gtest/gtest.h>

#include <set>

namespace {
std::set<int> enabled(const IdeUiState& s)
{
    std::set<int> out;
    // A command takes part in the set comparisons only if it stands in this list.
    for (int id : {CMD_RELOAD,      CMD_CLOSE,  CMD_CLOSE_ALL,  CMD_SAVE,     CMD_SAVE_AS,
                   CMD_SAVE_ALL,    CMD_PRINT,  CMD_WS_SAVE_AS, CMD_WS_CLOSE, CMD_UNDO,
                   CMD_CUT,         CMD_COPY,   CMD_PASTE,      CMD_DELETE,   CMD_DELETE_LINE,
                   CMD_SELECT_ALL,  CMD_FIND,   CMD_FIND_NEXT,  CMD_COMPILE,  CMD_HELP_COMPILER,
                   CMD_HELP_EDITOR, CMD_TILE_H, CMD_NEW,        CMD_OPEN,     CMD_WS_OPEN,
                   CMD_FONT,        CMD_ABOUT,  CMD_EXIT})
        if (ide_command_enabled(id, s))
            out.insert(id);
    return out;
}
}  // namespace

TEST(EnableTable, DocumentsModifiedSelectionAndClipboard)
{
    // These ids have no case of their own in the table and fall to its default, so they are
    // expected in every state.
    const std::set<int> always{CMD_NEW, CMD_OPEN, CMD_WS_OPEN, CMD_FONT, CMD_ABOUT, CMD_EXIT};
    auto with = [&](std::set<int> more) {
        more.insert(always.begin(), always.end());
        return more;
    };
    IdeUiState none;
    EXPECT_EQ(enabled(none), always);
    none.workspace = true;
    none.help_file = true;
    EXPECT_EQ(enabled(none), with({CMD_WS_CLOSE, CMD_HELP_EDITOR}));

    IdeUiState one{.documents = 1, .active = true};
    const std::set<int> one_doc{CMD_CLOSE,      CMD_SAVE_AS,     CMD_PRINT,
                                CMD_WS_SAVE_AS, CMD_SELECT_ALL,  CMD_FIND,
                                CMD_TILE_H,     CMD_DELETE_LINE, CMD_FIND_NEXT};
    EXPECT_EQ(enabled(one), with(one_doc));
    IdeUiState busy = one;
    busy.modified = 1;
    busy.active_modified = true;
    busy.active_has_path = true;
    busy.can_undo = true;
    busy.selection = true;
    busy.clipboard_text = true;
    busy.compile_target = true;
    std::set<int> want = with(one_doc);
    want.erase(CMD_DELETE_LINE);  // only with an empty selection
    want.insert({CMD_RELOAD, CMD_SAVE, CMD_UNDO, CMD_CUT, CMD_COPY, CMD_PASTE, CMD_DELETE,
                 CMD_COMPILE, CMD_HELP_COMPILER});
    EXPECT_EQ(enabled(busy), want);

    IdeUiState two = busy;
    two.documents = 2;
    two.modified = 2;
    // CMD_CLOSE_ALL looks at documents and CMD_SAVE_ALL at modified, so raising documents alone
    // would add only the first.
    want.insert({CMD_CLOSE_ALL, CMD_SAVE_ALL});
    EXPECT_EQ(enabled(two), want);
    // A modified document without a path cannot be reloaded.
    two.active_has_path = false;
    EXPECT_FALSE(ide_command_enabled(CMD_RELOAD, two));
    EXPECT_TRUE(ide_command_enabled(CMD_SAVE, two));
}

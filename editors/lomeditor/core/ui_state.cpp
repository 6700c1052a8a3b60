/*
 * Decides from a snapshot of the editor's state whether a command can be used; nothing is stored
 * or changed.
 */
#include "ui_state.h"

#include "commands.h"

bool ide_command_enabled(int id, const IdeUiState& s)
{
    switch (id) {
    case CMD_RELOAD: return s.active && s.active_modified && s.active_has_path;
    case CMD_CLOSE:
    case CMD_SAVE_AS:
    case CMD_PRINT:
    case CMD_INFO:
    case CMD_WS_SAVE_AS:
    case CMD_SELECT_ALL:
    case CMD_FIND:
    case CMD_REPLACE:
    case CMD_GOTO:
    case CMD_TILE_H:
    case CMD_TILE_V:
    case CMD_CASCADE:
    case CMD_ARRANGE: return s.documents >= 1;
    case CMD_CLOSE_ALL: return s.documents >= 2;
    case CMD_SAVE: return s.active && s.active_modified;
    case CMD_SAVE_ALL: return s.modified >= 2;
    case CMD_WS_CLOSE: return s.workspace;
    case CMD_COMPILE:
    case CMD_HELP_COMPILER: return s.compile_target;
    case CMD_HELP_EDITOR: return s.help_file;
    case CMD_UNDO: return s.active && s.can_undo;
    case CMD_CUT:
    case CMD_COPY:
    case CMD_DELETE:
    case CMD_LOWER:
    case CMD_UPPER: return s.active && s.selection;
    case CMD_PASTE: return s.active && s.clipboard_text;
    // The reverse of the selection test above: with an active document either CMD_DELETE or this
    // command is enabled, not both.
    case CMD_DELETE_LINE: return s.active && !s.selection;
    case CMD_FIND_NEXT:
    case CMD_FIND_PREV: return s.active;
    // A new command that depends on the state needs its own case, or it is enabled here in every
    // state.
    default: return true;
    }
}

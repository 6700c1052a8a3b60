// Which of the macro editor's commands can be used in the editor's present state.
#pragma once

struct IdeUiState {
    int documents = 0;    // open documents
    int modified = 0;     // modified documents
    bool active = false;  // there is an active document
    bool active_modified = false;
    bool active_has_path = false;
    bool can_undo = false;        // the active document can undo
    bool selection = false;       // the active document's selection is not empty
    bool clipboard_text = false;  // the clipboard holds text
    bool workspace = false;       // a workspace is open
    bool compile_target = false;  // a document can be compiled
    bool help_file = false;       // the editor's help file exists
};

// True when command id is enabled in that state; ids the table does not name always are.
bool ide_command_enabled(int id, const IdeUiState& s);

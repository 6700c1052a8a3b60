// The family's command groups as handlers of its command table (lom436_table.cpp). Each gets
// its parameters read and draws while it holds the display memory's lock, so the view never
// waits for input. Group handlers act by the sub-letter.
#pragma once

struct SimModule;
struct CmdArgs;

void lom436_cmd_bar(SimModule& m, const CmdArgs& a);        // 'B'
void lom436_cmd_clip(SimModule& m, const CmdArgs& a);       // 'C'
void lom436_cmd_user_char(SimModule& m, const CmdArgs& a);  // 'E'
void lom436_cmd_font(SimModule& m, const CmdArgs& a);       // 'F'
void lom436_cmd_line(SimModule& m, const CmdArgs& a);       // 'G'
void lom436_cmd_hardcopy(SimModule& m, const CmdArgs& a);   // 'H'
void lom436_cmd_beep(SimModule& m, const CmdArgs& a);       // 'J'
void lom436_cmd_text_mode(SimModule& m, const CmdArgs& a);  // 'L'
void lom436_cmd_menu(SimModule& m, const CmdArgs& a);       // 'N'
void lom436_cmd_position(SimModule& m, const CmdArgs& a);   // 'O'
void lom436_cmd_point(SimModule& m, const CmdArgs& a);      // 'P'
void lom436_cmd_cursor(SimModule& m, const CmdArgs& a);     // 'Q'
void lom436_cmd_area(SimModule& m, const CmdArgs& a);       // 'R'
void lom436_cmd_keys(SimModule& m, const CmdArgs& a);       // 'T'
void lom436_cmd_picture(SimModule& m, const CmdArgs& a);    // 'U'
void lom436_cmd_line_mode(SimModule& m, const CmdArgs& a);  // 'V'
void lom436_cmd_line_to(SimModule& m, const CmdArgs& a);    // 'W'
void lom436_cmd_port(SimModule& m, const CmdArgs& a);       // 'Y'
void lom436_cmd_string(SimModule& m, const CmdArgs& a);     // 'Z'

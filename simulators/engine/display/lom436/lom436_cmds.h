// The family's command groups as handlers of its command table (lom436_table.cpp). Each reads
// its parameters first and then draws while it holds the display memory's lock, so the view
// never waits for input. Group handlers read their sub-letter's parameters (m.current holds
// the sub-letter).
#pragma once

struct SimModule;

void lom436_cmd_bar(SimModule& m);        // 'B'
void lom436_cmd_clip(SimModule& m);       // 'C'
void lom436_cmd_user_char(SimModule& m);  // 'E'
void lom436_cmd_font(SimModule& m);       // 'F'
void lom436_cmd_line(SimModule& m);       // 'G'
void lom436_cmd_hardcopy(SimModule& m);   // 'H'
void lom436_cmd_beep(SimModule& m);       // 'J'
void lom436_cmd_text_mode(SimModule& m);  // 'L'
void lom436_cmd_menu(SimModule& m);       // 'N'
void lom436_cmd_position(SimModule& m);   // 'O'
void lom436_cmd_point(SimModule& m);      // 'P'
void lom436_cmd_cursor(SimModule& m);     // 'Q'
void lom436_cmd_area(SimModule& m);       // 'R'
void lom436_cmd_keys(SimModule& m);       // 'T'
void lom436_cmd_picture(SimModule& m);    // 'U'
void lom436_cmd_line_mode(SimModule& m);  // 'V'
void lom436_cmd_line_to(SimModule& m);    // 'W'
void lom436_cmd_port(SimModule& m);       // 'Y'
void lom436_cmd_string(SimModule& m);     // 'Z'

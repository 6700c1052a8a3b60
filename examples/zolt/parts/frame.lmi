; The frame around the screen, as its own macro. Included from demo.lmc.

FRAME_MACRO = 10

MACRO FRAME_MACRO
#GR MARGIN, MARGIN, RIGHT, BOTTOM     ; outer rectangle
#GR MARGIN + 2, MARGIN + 2, RIGHT - 2, BOTTOM - 2
#GD MARGIN, BOTTOM - 24, RIGHT, BOTTOM - 24

; The frame macro, with a rectangle short of one corner.

FRAME_MACRO = 10

MACRO FRAME_MACRO
#RL MARGIN, MARGIN, RIGHT

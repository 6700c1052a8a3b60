/* Macro 7 as include */

#define MACRO_7_LEN  25

unsigned char MACRO_7[MACRO_7_LEN] =
{
   27, 90, 76, 10, 20, 72,101,108,108,111, 32,119,111,114,  0, 27, 71, 68,  1,  2,
    3,  4, 27, 88,  7
};

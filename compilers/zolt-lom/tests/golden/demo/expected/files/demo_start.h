/* Macro 1 as include */

#define DEMO_START_LEN  36

unsigned char DEMO_START[DEMO_START_LEN] =
{
   27, 77, 78, 10, 27, 85, 73,208,  8,  1, 27, 90, 67,120, 40, 62, 62, 32,103,111,
    0, 27, 90, 67,120, 60, 66,111,120,101,115, 58, 32, 48, 54,  0
};

/* BitMacro 7 as include */

#define NAMED_LEN  4

const uint8_t NAMED[NAMED_LEN] =
{
   27, 65, 83, 12
};

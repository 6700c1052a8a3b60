// Zolt436-D: the simulator of the Zolt436-D display module (240 x 128, touch).
#include "simshell/sim_main.h"

int main(int argc, char** argv)
{
    return sim_main(SIM_ZOLT436_D, argc, argv);
}

// LOM450-E: the simulator of the LOM450-E display module (320 x 240, blink plane, matrix keys).
#include "shell/sim_main.h"
#include "shell/core/sim_models.h"

int main(int argc, char** argv)
{
    return sim_main(sim_desc_lom450e(), argc, argv);
}

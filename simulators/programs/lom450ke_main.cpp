// LOM450K-E: the simulator of the LOM450K-E display module (320 x 240 in colour, touch,
// analog inputs).
#include "shell/sim_main.h"
#include "shell/core/sim_models.h"

int main(int argc, char** argv)
{
    return sim_main(sim_desc_lom450ke(), argc, argv);
}

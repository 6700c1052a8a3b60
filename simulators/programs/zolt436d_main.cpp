// Zolt436-D: the simulator of the Zolt436-D display module (240 x 128, touch).
#include "shell/sim_main.h"
#include "shell/core/sim_models.h"

int main(int argc, char** argv)
{
    return sim_main(sim_desc_zolt436d(), argc, argv);
}

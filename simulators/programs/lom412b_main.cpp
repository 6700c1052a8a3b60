// LOM412-B: the simulator of the LOM412-B display module (120 x 32, key grid).
#include "shell/sim_main.h"
#include "shell/core/sim_models.h"

int main(int argc, char** argv)
{
    return sim_main(sim_desc_lom436(SIM_LOM412_B), argc, argv);
}

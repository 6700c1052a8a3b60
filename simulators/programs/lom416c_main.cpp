// LOM416-C: the simulator of the LOM416-C display module (128 x 64, key grid).
#include "shell/sim_main.h"
#include "shell/core/sim_models.h"

int main(int argc, char** argv)
{
    return sim_main(sim_desc_lom436(SIM_LOM416_C), argc, argv);
}

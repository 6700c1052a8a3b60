// LOM422-D: the simulator of the LOM422-D display module (160 x 128, key grid).
#include "shell/sim_main.h"
#include "shell/core/sim_models.h"

int main(int argc, char** argv)
{
    return sim_main(sim_desc_lom436(SIM_LOM422_D), argc, argv);
}

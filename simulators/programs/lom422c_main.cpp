// LOM422-C: the simulator of the LOM422-C display module (160 x 80, key grid).
#include "shell/sim_main.h"
#include "shell/core/sim_models.h"

int main(int argc, char** argv)
{
    return sim_main(sim_desc_lom436(SIM_LOM422_C), argc, argv);
}

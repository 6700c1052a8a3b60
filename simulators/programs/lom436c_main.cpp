// LOM436-C: the simulator of the LOM436-C display module (240 x 64, key grid).
#include "shell/sim_main.h"
#include "shell/core/sim_models.h"

int main(int argc, char** argv)
{
    return sim_main(sim_desc_lom436(SIM_LOM436_C), argc, argv);
}

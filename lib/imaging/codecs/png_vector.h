// The state of the processor's vector registers between ISA-L's code and ours.
#pragma once

// Call after ISA-L's inflate and CRC code. They may return with the upper halves of the AVX
// registers in use; the SSE code of the filters and the conversion, run after that, then
// waits on those halves at every instruction and runs far slower on some processors. This
// clears them where the processor has AVX, and does nothing elsewhere.
void png_vector_settle();

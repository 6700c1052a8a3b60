/*
 * Clears the upper register halves behind a processor check made once; on other targets the call
 * is empty.
 */
#include "imaging/codecs/png_vector.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>

namespace {

__attribute__((target("avx"))) void clear_upper()
{
    _mm256_zeroupper();
}

}  // namespace

void png_vector_settle()
{
    static const bool avx = __builtin_cpu_supports("avx");
    if (avx)
        clear_upper();
}

#else

void png_vector_settle() {}

#endif

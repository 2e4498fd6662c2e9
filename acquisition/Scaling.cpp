/*
 * Turns raw 16- or 32-bit samples into doubles as gain × (sample + offset). Both overloads share
 * one template, which reads count samples spaced step apart into consecutive outputs.
 */
#include "acquisition/Scaling.h"

namespace {

template <class T>
void scale(const T* samples, std::ptrdiff_t step, std::size_t count, float gain, int32_t offset,
           double* values) {
    const double g = gain;
    const double o = offset;
    // A step of 1 takes the plain indexed loop. Any other step reads samples 0, step, 2 × step…,
    // so a step of 4 reads indices 0, 4 and 8.
    if (step == 1) {
        for (std::size_t j = 0; j < count; ++j)
            values[j] = g * (double(samples[j]) + o);
        return;
    }
    for (std::size_t j = 0; j < count; ++j)
        values[j] = g * (double(samples[std::ptrdiff_t(j) * step]) + o);
}

} // namespace

void ScaleSamples(const int16_t* samples, std::ptrdiff_t step, std::size_t count, float gain,
                  int32_t offset, double* values) {
    scale(samples, step, count, gain, offset, values);
}

void ScaleSamples(const int32_t* samples, std::ptrdiff_t step, std::size_t count, float gain,
                  int32_t offset, double* values) {
    scale(samples, step, count, gain, offset, values);
}

#pragma once

// Raw samples to values: gain × (sample + offset), in double precision. The hot loop of
// every pass, kept plain so the compiler vectorises it.

#include <cstddef>
#include <cstdint>

// `step` is the distance between samples, in samples.
void ScaleSamples(const int16_t* samples, std::ptrdiff_t step, std::size_t count, float gain,
                  int32_t offset, double* values);
void ScaleSamples(const int32_t* samples, std::ptrdiff_t step, std::size_t count, float gain,
                  int32_t offset, double* values);

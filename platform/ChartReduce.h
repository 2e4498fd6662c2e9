#pragma once

#include <QPointF>

#include <cstddef>
#include <vector>

// Min/max reduction of a line series before drawing: at more than two points per pixel
// column, each column keeps only its lowest and highest point (in their x order), which is
// all a 1-pixel line can show there. The first and last point of the visible range are
// always kept, so the line runs into the plot edges. A frame therefore costs about the same
// for a thousand or a million points.
//
// Points are (x[i], y[i]) with x non-decreasing. The visible range is [xMin, xMax] plus the
// nearest point outside it on either side. It is split into `columns` equal columns. Points
// whose y is NaN are left out. `out` is overwritten; its capacity is reused between frames.
void reduceMinMax(const double* x, const double* y, std::size_t n, double xMin, double xMax,
                  int columns, std::vector<QPointF>& out);

// The same for evenly spaced points: x[i] = firstX + i * stepX, stepX > 0.
void reduceMinMax(double firstX, double stepX, const double* y, std::size_t n, double xMin,
                  double xMax, int columns, std::vector<QPointF>& out);

// Lowest and highest of y[0, n), NaN left out; false when there is no such value.
bool valueRange(const double* y, std::size_t n, double& lo, double& hi);

#include "platform/ChartReduce.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

constexpr std::size_t kNone = std::size_t(-1);

// Lowest and highest value of y[begin, end), NaN left out (then +inf and -inf).
std::pair<double, double> extremes(const double* y, std::size_t begin, std::size_t end) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    // Four independent chains: one running minimum would wait for each compare to finish
    // before the next (and without -ffast-math the compiler may not split it itself).
    double l0 = inf, l1 = inf, l2 = inf, l3 = inf;
    double h0 = -inf, h1 = -inf, h2 = -inf, h3 = -inf;
    std::size_t k = begin;
    for (; k + 4 <= end; k += 4) {
        l0 = std::min(l0, y[k]); // a NaN y never replaces the running value
        l1 = std::min(l1, y[k + 1]);
        l2 = std::min(l2, y[k + 2]);
        l3 = std::min(l3, y[k + 3]);
        h0 = std::max(h0, y[k]);
        h1 = std::max(h1, y[k + 1]);
        h2 = std::max(h2, y[k + 2]);
        h3 = std::max(h3, y[k + 3]);
    }
    for (; k < end; ++k) {
        l0 = std::min(l0, y[k]);
        h0 = std::max(h0, y[k]);
    }
    return {std::min(std::min(l0, l1), std::min(l2, l3)),
            std::max(std::max(h0, h1), std::max(h2, h3))};
}

// Indices of the first lowest and first highest value of y[begin, end), NaN left out; kNone
// when there is no such value. Scanned in short blocks: the value pass has no index
// bookkeeping, and only the block that improved last is searched again for the index.
std::pair<std::size_t, std::size_t> columnExtremes(const double* y, std::size_t begin,
                                                   std::size_t end) {
    constexpr std::size_t kBlock = 32;
    constexpr double inf = std::numeric_limits<double>::infinity();
    double lo = inf;
    double hi = -inf;
    std::size_t loBlock = kNone;
    std::size_t hiBlock = kNone;
    for (std::size_t b = begin; b < end; b += kBlock) {
        const auto [blockLo, blockHi] = extremes(y, b, std::min(b + kBlock, end));
        // A block of nothing but +inf (or -inf) still holds a lowest (highest) value.
        if (blockLo < lo || (loBlock == kNone && blockLo == inf && blockHi == inf)) {
            lo = blockLo;
            loBlock = b;
        }
        if (blockHi > hi || (hiBlock == kNone && blockHi == -inf && blockLo == -inf)) {
            hi = blockHi;
            hiBlock = b;
        }
    }
    const auto find = [&](std::size_t block, double v) {
        if (block == kNone) return kNone;
        std::size_t k = block;
        while (!(y[k] == v))
            ++k;
        return k;
    };
    return {find(loBlock, lo), find(hiBlock, hi)};
}

// XS supplies x(i) and lowerBound(v, from): the first index whose x is not below v, searched
// from `from` on (the caller knows every x before it is below v).
template <class XS>
void reduce(const XS& xs, const double* y, std::size_t n, double xMin, double xMax, int columns,
            std::vector<QPointF>& out) {
    out.clear();
    if (n == 0) return;
    columns = std::max(columns, 1);

    // One point beyond each end of the range, so the line is cut by the plot edge, not
    // ended short of it.
    std::size_t first = xs.lowerBound(xMin);
    if (first > 0) --first;
    std::size_t last = xs.lowerBound(xMax);
    // lowerBound(xMax) is the first point at or after xMax: step past points equal to xMax.
    while (last < n && !(xs.x(last) > xMax))
        ++last;
    if (last >= n) last = n - 1;
    if (last < first) last = first;

    const auto put = [&](std::size_t i) {
        if (!std::isnan(y[i])) out.emplace_back(xs.x(i), y[i]);
    };

    const std::size_t count = last - first + 1;
    if (count <= 2 * std::size_t(columns)) {
        for (std::size_t i = first; i <= last; ++i)
            put(i);
        return;
    }

    put(first);
    const double width = (xMax - xMin) / columns;
    std::size_t i = first + 1;
    for (int c = 0; c < columns && i < last; ++c) {
        std::size_t end = last;
        if (c + 1 < columns) end = std::clamp(xs.lowerBound(xMin + (c + 1) * width, i), i, last);
        if (end == i) continue;

        const auto [lo, hi] = columnExtremes(y, i, end);
        if (lo != kNone) {
            const std::size_t a = std::min(lo, hi);
            const std::size_t b = std::max(lo, hi);
            out.emplace_back(xs.x(a), y[a]);
            if (b != a) out.emplace_back(xs.x(b), y[b]);
        }
        i = end;
    }
    put(last);
}

struct ArrayX {
    const double* xs;
    std::size_t n;
    double x(std::size_t i) const { return xs[i]; }
    std::size_t lowerBound(double v, std::size_t from = 0) const {
        // Column ends lie a few points ahead of the previous one: gallop forward from there
        // instead of searching the whole array, which would miss the cache at every step.
        if (from >= n || !(xs[from] < v)) return from;
        std::size_t lo = from; // xs[lo] < v
        std::size_t step = 1;
        while (lo + step < n && xs[lo + step] < v) {
            lo += step;
            step *= 2;
        }
        const std::size_t hi = std::min(lo + step, n);
        return std::size_t(std::lower_bound(xs + lo + 1, xs + hi, v) - xs);
    }
};

struct EvenX {
    double firstX;
    double stepX;
    std::size_t n;
    double x(std::size_t i) const { return firstX + double(i) * stepX; }
    std::size_t lowerBound(double v, std::size_t = 0) const {
        const double pos = std::ceil((v - firstX) / stepX);
        if (!(pos > 0)) return 0;
        if (pos >= double(n)) return n;
        std::size_t i = std::size_t(pos);
        // The division may be off by one ulp against x(i): settle on the exact comparison.
        while (i > 0 && !(x(i - 1) < v))
            --i;
        while (i < n && x(i) < v)
            ++i;
        return i;
    }
};

} // namespace

void reduceMinMax(const double* x, const double* y, std::size_t n, double xMin, double xMax,
                  int columns, std::vector<QPointF>& out) {
    reduce(ArrayX{x, n}, y, n, xMin, xMax, columns, out);
}

void reduceMinMax(double firstX, double stepX, const double* y, std::size_t n, double xMin,
                  double xMax, int columns, std::vector<QPointF>& out) {
    if (!(stepX > 0)) {
        // Not a rising series: nothing to split into columns, keep every point.
        out.clear();
        for (std::size_t i = 0; i < n; ++i)
            if (!std::isnan(y[i])) out.emplace_back(firstX + double(i) * stepX, y[i]);
        return;
    }
    reduce(EvenX{firstX, stepX, n}, y, n, xMin, xMax, columns, out);
}

bool valueRange(const double* y, std::size_t n, double& lo, double& hi) {
    const auto [l, h] = extremes(y, 0, n);
    if (l > h) return false; // nothing but NaN
    lo = l;
    hi = h;
    return true;
}

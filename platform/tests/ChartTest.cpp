/*
 * Tests the chart code in four groups: the min/max reduction of a series to a few points per pixel
 * column, the choice of a 1-2-5 tick step, number labels formatted by pattern, and the TChart
 * widget itself. The widget tests cover automatic axis ends, series colours, drawing, layout,
 * panning, wheel and rectangle zoom, the crosshair readout, the context menu and CSV export.
 * Reduction tests build synthetic series with makeY and judge the output by recomputing each
 * column's extremes in expectReduced. Widget tests need a running QApplication and render the
 * chart once so its plot area is laid out before mouse events are sent. ChartMouseTest restates
 * the linear pixel mapping the chart is expected to use, so expected ranges are derived from
 * pixels rather than written as constants.
 */
#include "platform/ChartReduce.h"
#include "platform/ChartWidget.h"
#include "platform/NumberFormat.h"

#include "tests/DialogRecorder.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <ostream>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

// Readable failure messages for point comparisons.
static void PrintTo(const QPointF& p, std::ostream* os) {
    *os << "(" << p.x() << ", " << p.y() << ")";
}

namespace {

// A missing value in test series; any comparison with NaN is false, so the checks below detect it
// only through std::isnan.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// ---------------------------------------------------------------------------------------------
// Min/max reduction

enum class Shape { Noise, Ramp, Constant, SineWithSpikes, NoiseWithNaN };

// The generator is seeded with a fixed value on every call, so each shape gives the same data in
// every run and a failure can be reproduced.
std::vector<double> makeY(Shape shape, std::size_t n) {
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    std::vector<double> y(n);
    for (std::size_t i = 0; i < n; ++i) {
        switch (shape) {
        case Shape::Noise:
            y[i] = noise(rng);
            break;
        case Shape::Ramp:
            y[i] = double(i) * 0.5;
            break;
        case Shape::Constant:
            y[i] = 3.0;
            break;
        case Shape::SineWithSpikes:
            // Adds +50 at every index divisible by 997 and -50 at every index divisible by 1499;
            // at index 0 both apply and cancel, so y[0] is sin(0) = 0 and the first point stays
            // finite.
            y[i] = std::sin(double(i) * 0.01) + (i % 997 == 0 ? 50.0 : 0.0) -
                   (i % 1499 == 0 ? 50.0 : 0.0);
            break;
        case Shape::NoiseWithNaN:
            // NaN at indices 3, 10, 17 and so on. The generator is not drawn at those indices, so
            // the remaining values differ from the Noise shape with the same n. For the sizes used
            // here, index 0 and the last index are never NaN.
            y[i] = i % 7 == 3 ? kNaN : noise(rng);
            break;
        }
    }
    return y;
}

// Checks `out` as the reduction of (x, y) over [xMin, xMax) split into `columns` columns of
// exact width, where columnOf(x) gives the column of a point inside the range.
template <class ColumnOf>
void expectReduced(const std::vector<double>& x, const std::vector<double>& y,
                   const std::vector<QPointF>& out, int columns, ColumnOf columnOf) {
    const std::size_t n = x.size();
    // At least the two end points; at most a low and a high for each column plus those two ends,
    // which gives the 2 * columns + 2 bound.
    ASSERT_GE(out.size(), 2u);
    EXPECT_LE(out.size(), 2 * std::size_t(columns) + 2);

    for (const QPointF& p : out) {
        EXPECT_FALSE(std::isnan(p.x()) || std::isnan(p.y()));
    }
    // x may repeat but must never fall, so the reduced line is drawn left to right.
    for (std::size_t i = 1; i < out.size(); ++i)
        EXPECT_LE(out[i - 1].x(), out[i].x()) << "points out of x order at " << i;

    // The first and last points stay (the shapes here have finite ends).
    EXPECT_EQ(out.front(), QPointF(x.front(), y.front()));
    EXPECT_EQ(out.back(), QPointF(x.back(), y.back()));

    // Every column keeps exactly its lowest and highest value, nothing else.
    struct Extent {
        // Starting at plus and minus infinity lets the first finite value in a column replace both
        // ends.
        double lo = std::numeric_limits<double>::infinity();
        double hi = -std::numeric_limits<double>::infinity();
        std::multiset<double> kept;
    };
    std::map<int, Extent> cols;
    // Only interior input points are bucketed because the two ends were checked above. NaN values
    // count toward no column, so a column's expected extremes come only from its finite values.
    for (std::size_t i = 1; i + 1 < n; ++i) {
        if (std::isnan(y[i])) continue;
        Extent& e = cols[columnOf(x[i])];
        e.lo = std::min(e.lo, y[i]);
        e.hi = std::max(e.hi, y[i]);
    }
    // Interior output points are bucketed by the same columnOf, so a kept point is compared with
    // the column it falls in.
    for (std::size_t i = 1; i + 1 < out.size(); ++i)
        cols[columnOf(out[i].x())].kept.insert(out[i].y());
    // A column whose input has no finite value gets lo = +inf in the expected set and fails if
    // anything was kept in it. A column with input but no kept points has an empty `kept` and
    // fails too.
    for (const auto& [c, e] : cols) {
        std::multiset<double> expected{e.lo};
        // A column whose values are all equal must keep exactly one point, not two copies of the
        // same value.
        if (e.hi != e.lo) expected.insert(e.hi);
        EXPECT_EQ(e.kept, expected) << "column " << c;
    }
}

// One parametrised case: n points on x = 0..n-1, reduced into `columns` columns.
struct ReduceCase {
    const char* name;
    Shape shape;
    std::size_t n;
    int columns;
};

// Lets gtest print a case by its name in failure messages instead of as raw bytes.
void PrintTo(const ReduceCase& c, std::ostream* os) {
    *os << c.name;
}

class ChartReduceTest : public ::testing::TestWithParam<ReduceCase> {};

TEST_P(ChartReduceTest, KeepsEachColumnsMinimumAndMaximumInOrder) {
    const ReduceCase& c = GetParam();
    const std::vector<double> y = makeY(c.shape, c.n);

    // Integer x over [0, n) with columns of exact width.
    std::vector<double> x(c.n);
    for (std::size_t i = 0; i < c.n; ++i)
        x[i] = double(i);
    // For example, noise has 100000 / 1000 = 100 x per column, and threePerColumn has 3000 / 1000
    // = 3.
    const double width = double(c.n) / c.columns;
    ASSERT_EQ(width, std::floor(width)) << "table rows need whole-number column widths";
    // With width 100, x = 250 falls in column 2; whole-number widths keep column boundaries
    // exactly on integer x.
    const auto columnOf = [&](double v) { return int(std::floor(v / width)); };

    std::vector<QPointF> fromArray;
    // The arguments are x, y, count, xMin, xMax, columns and the output vector; xMax = n makes the
    // range [0, n) cover every point.
    reduceMinMax(x.data(), y.data(), c.n, 0, double(c.n), c.columns, fromArray);
    expectReduced(x, y, fromArray, c.columns, columnOf);

    // Evenly spaced x must give the very same points as the same x given as an array.
    std::vector<QPointF> fromStep;
    // First x 0 and step 1 describe the same x as the array, so both overloads must produce
    // identical vectors.
    reduceMinMax(0.0, 1.0, y.data(), c.n, 0, double(c.n), c.columns, fromStep);
    EXPECT_EQ(fromStep, fromArray);
}

TEST_P(ChartReduceTest, IrregularXKeepsEachColumnsMinimumAndMaximum) {
    const ReduceCase& c = GetParam();
    const std::vector<double> y = makeY(c.shape, c.n);
    // Sorted random x in [0, 1) with repeats; 1/columns is exact for power-of-two columns.
    std::mt19937 rng(99);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<double> x(c.n);
    for (double& v : x)
        v = std::floor(u(rng) * 1e6) / 1e6;
    std::sort(x.begin(), x.end());
    const int columns = 64;
    // Maps x in [0, 1) to one of 64 columns; for example, 0.5 * 64 = 32 gives column 32.
    const auto columnOf = [&](double v) { return std::min(int(std::floor(v * columns)), 63); };

    std::vector<QPointF> out;
    reduceMinMax(x.data(), y.data(), c.n, 0, 1, columns, out);
    // The case's own `columns` is not used here. With n greater than 128 there are more points
    // than two per column, which is the case where the per-column check applies; every listed case
    // has n of at least 3000.
    if (c.n > 2 * columns) expectReduced(x, y, out, columns, columnOf);
}

// threePerColumn still leaves one extra point per column to drop. The name generator turns each
// case's name into the test's suffix.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ChartReduceTest,
    ::testing::Values(ReduceCase{"noise", Shape::Noise, 100000, 1000},
                      ReduceCase{"ramp", Shape::Ramp, 10000, 100},
                      ReduceCase{"constant", Shape::Constant, 10000, 50},
                      ReduceCase{"spikes", Shape::SineWithSpikes, 1000000, 1000},
                      ReduceCase{"nan", Shape::NoiseWithNaN, 20000, 500},
                      ReduceCase{"threePerColumn", Shape::Noise, 3000, 1000}),
    [](const ::testing::TestParamInfo<ReduceCase>& info) { return std::string(info.param.name); });

TEST(ChartReduce, AtMostTwoPointsPerColumnPassUnchanged) {
    // 2000 points at x = 10, 10.5, …, 1009.5 spread over 1000 columns; the test expects every
    // point back, in order and unchanged.
    const std::vector<double> y = makeY(Shape::Noise, 2000);
    std::vector<double> x(y.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = 10.0 + double(i) * 0.5;

    std::vector<QPointF> out;
    reduceMinMax(x.data(), y.data(), x.size(), x.front(), x.back(), 1000, out);
    ASSERT_EQ(out.size(), x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        EXPECT_EQ(out[i], QPointF(x[i], y[i]));

    // First x 10 and step 0.5 reproduce the array's x. The same `out` is reused, so its size check
    // shows the call replaces the vector's contents rather than appending to them.
    reduceMinMax(10.0, 0.5, y.data(), y.size(), x.front(), x.back(), 1000, out);
    ASSERT_EQ(out.size(), x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        EXPECT_EQ(out[i], QPointF(x[i], y[i]));
}

TEST(ChartReduce, VisibleRangeKeepsOneNeighbourOnEachSide) {
    const std::vector<double> y = makeY(Shape::Noise, 100000);
    // Range [30000.5, 60000.5]: the neighbours outside are the points at 30000 and 60001.
    for (const bool even : {false, true}) {
        std::vector<double> x(y.size());
        for (std::size_t i = 0; i < x.size(); ++i)
            x[i] = double(i);
        std::vector<QPointF> out;
        if (even)
            reduceMinMax(0.0, 1.0, y.data(), y.size(), 30000.5, 60000.5, 200, out);
        else
            reduceMinMax(x.data(), y.data(), y.size(), 30000.5, 60000.5, 200, out);
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(out.front(), QPointF(30000, y[30000])) << "even=" << even;
        EXPECT_EQ(out.back(), QPointF(60001, y[60001])) << "even=" << even;
        // 402 is 2 * 200 columns plus the two outside neighbours.
        EXPECT_LE(out.size(), 402u);
    }
}

// NaN at the first point, the middle point and the last point, so the ends themselves can be
// dropped.
TEST(ChartReduce, NaNValuesAreLeftOut) {
    std::vector<double> y = makeY(Shape::Noise, 50);
    y[0] = kNaN;
    y[25] = kNaN;
    y[49] = kNaN;
    std::vector<QPointF> out;
    // 50 points into 100 columns are too few to reduce, so only the three NaN points are left out:
    // 50 - 3 = 47.
    reduceMinMax(0.0, 1.0, y.data(), y.size(), 0, 49, 100, out); // unreduced
    EXPECT_EQ(out.size(), 47u);
    for (const QPointF& p : out)
        EXPECT_FALSE(std::isnan(p.y()));

    const std::vector<double> big = makeY(Shape::NoiseWithNaN, 100000);
    // With 100000 points in 100 columns the reduction path runs; the test only checks that no NaN
    // comes through it.
    reduceMinMax(0.0, 1.0, big.data(), big.size(), 0, 100000, 100, out); // reduced
    for (const QPointF& p : out)
        EXPECT_FALSE(std::isnan(p.y()));
}

TEST(ChartReduce, DegenerateInputsGiveFinitePoints) {
    const std::vector<double> y = makeY(Shape::Noise, 5000);
    // Every x equals 7, so each case below puts all points at one place or outside the range
    // entirely.
    std::vector<double> x(y.size(), 7.0); // every point at one x
    struct Case {
        const char* name;
        double xMin, xMax;
        int columns;
    };
    const Case cases[] = {
        {"empty range", 7, 7, 100},
        {"no columns", 0, 10, 0},
        {"range left of data", -5, -1, 100},
        {"range right of data", 20, 30, 100},
    };
    std::vector<QPointF> out;
    for (const Case& c : cases) {
        reduceMinMax(x.data(), y.data(), x.size(), c.xMin, c.xMax, c.columns, out);
        // Even an empty range, zero columns or a range that misses the data must still give at
        // least one point.
        EXPECT_FALSE(out.empty()) << c.name;
        for (const QPointF& p : out)
            EXPECT_TRUE(std::isfinite(p.x()) && std::isfinite(p.y())) << c.name;
        // Zero columns are bounded as if they were one column: at most 2 + 2 = 4 points.
        EXPECT_LE(out.size(), 2 * std::size_t(std::max(c.columns, 1)) + 2) << c.name;
    }
    const double one = 1.5;
    // A single value yields a single point at the first x, 0. `out` still holds the loop's last
    // result, so the equality check also shows the old contents are replaced.
    reduceMinMax(0.0, 1.0, &one, 1, 0, 10, 100, out);
    EXPECT_EQ(out, std::vector<QPointF>{QPointF(0, 1.5)});
    // A count of zero is the only input expected to give no points.
    reduceMinMax(0.0, 1.0, &one, 0, 0, 10, 100, out);
    EXPECT_TRUE(out.empty());
}

// ---------------------------------------------------------------------------------------------
// Tick steps

TEST(NiceTickStep, TableOfRanges) {
    struct Case {
        double span;
        int maxTicks;
        double step;
    };
    // For example, span 100 with at most 7 ticks rejects 10 (10 steps) and takes 20 (5 steps).
    // Span 2.5 with one tick rejects 2 (1.25 steps) and takes 5. Span 24951 with 12 ticks rejects
    // 2000 (12.5 steps) and takes 5000. A negative span is expected to behave like its size, and a
    // zero span to give 1.
    const Case cases[] = {
        {20, 10, 2},  {100, 10, 10},   {100, 7, 20},      {7, 10, 1},
        {3, 10, 0.5}, {0.03, 5, 0.01}, {1e6, 7, 200000},  {0.3, 3, 0.1},
        {1, 1, 1},    {2.5, 1, 5},     {4096, 11, 500},   {1e-9, 4, 5e-10},
        {-20, 10, 2}, {0, 10, 1},      {24951, 12, 5000}, {1, 1000, 0.001},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(niceTickStep(c.span, c.maxTicks), c.step)
            << "span " << c.span << ", at most " << c.maxTicks << " ticks";
}

TEST(NiceTickStep, IsTheSmallestOneTwoFiveStepThatFits) {
    // Multiplying by 1.37 moves through fifteen decades on values that are never round, so every
    // mantissa position is reached.
    for (double span = 1e-6; span < 1e9; span *= 1.37) {
        for (const int maxTicks : {1, 3, 5, 8, 13}) {
            const double step = niceTickStep(span, maxTicks);
            // mag is the power of ten at or below the step; the 1e-9 keeps log10 of an exact power
            // from landing just under an integer. For example, 0.2 gives log10 -0.699, floor -1,
            // mag 0.1 and m = 2.
            const double mag = std::pow(10.0, std::floor(std::log10(step) + 1e-9));
            const double m = step / mag;
            EXPECT_TRUE(std::fabs(m - 1) < 1e-9 || std::fabs(m - 2) < 1e-9 ||
                        std::fabs(m - 5) < 1e-9)
                << "step " << step << " for span " << span;
            // The chosen step must fit: span / step is at most maxTicks, within a relative
            // tolerance for rounding.
            EXPECT_LE(span / step, maxTicks * (1 + 1e-9)) << "span " << span;
            // The nice step below would need more ticks.
            const double below = m < 1.5 ? 0.5 * step : m < 3.5 ? 0.5 * step : 0.4 * step;
            // If the step below already needs more than maxTicks ticks, the chosen step is the
            // smallest that fits.
            EXPECT_GT(span / below, maxTicks * (1 - 1e-9)) << "span " << span;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Label format

TEST(FormatFloatPattern, TableOfPatternsAndValues) {
    struct Case {
        const char* pattern;
        double value;
        const char* text;
    };
    // The cases show the pattern rules: '0' always prints a digit, '#' prints only a digit that is
    // not zero, halves round away from zero, and a value that rounds to zero loses its minus sign.
    // A leading '-' and any trailing text are copied as written, and "#.##" prints nothing at all
    // for 0.
    const Case cases[] = {
        // at least three decimals, up to six
        {"0.000###", 1.5, "1.500"},
        {"0.000###", 0.1234567, "0.123457"},
        {"0.000###", -2, "-2.000"},
        {"0.000###", 0, "0.000"},
        {"0.000###", 0.0001, "0.0001"},
        {"0.000###", -10, "-10.000"},
        {"0.000###", 123456.789, "123456.789"},
        {"0.000###", -0.0000001, "0.000"}, // rounds to zero: no sign
        // up to ten decimals, none required
        {"0.##########", 0.1, "0.1"},
        {"0.##########", 2, "2"},
        {"0.##########", -0.25, "-0.25"},
        {"0.##########", 1e-11, "0"},
        {"0.##########", 1.23456789012, "1.2345678901"},
        {"0.##########", 0.30000000000000004, "0.3"},
        {"0.##########", 1e6, "1000000"},
        // plain integer; halves go away from zero
        {"0", 2.5, "3"},
        {"0", -2.5, "-3"},
        {"0", 0.4, "0"},
        {"0", -0.4, "0"},
        {"0", 1234.6, "1235"},
        {"0", 100, "100"},
        // leading zeros, optional integer digit, literal sign
        {"00.0", 1.25, "01.3"},
        {"000", 7, "007"},
        {"#.##", 0.5, ".5"},
        {"#.##", 0, ""},
        {"-0.0", 1.5, "-1.5"},
        {"0.0 V", 2, "2.0 V"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatFloatPattern(QString::fromLatin1(c.pattern), c.value).toStdString(), c.text)
            << "pattern \"" << c.pattern << "\", value " << c.value;
}

TEST(FormatFloatPattern, NonFiniteValues) {
    // Non-finite values ignore the pattern and print as NAN, INF or -INF.
    EXPECT_EQ(formatFloatPattern("0.000", kNaN), "NAN");
    EXPECT_EQ(formatFloatPattern("0.000", std::numeric_limits<double>::infinity()), "INF");
    EXPECT_EQ(formatFloatPattern("0.000", -std::numeric_limits<double>::infinity()), "-INF");
}

// ---------------------------------------------------------------------------------------------
// The widget

// Three series: y spans [-1, 4] over x [0, 10], [2, 9] over x [5, 20], and [-3, 0] over
// x [-2, 1] given with explicit x.
class ChartFixture : public ::testing::Test {
protected:
    // Series a uses evenly spaced x from 0 in steps of 1, b uses explicit x, and c starts at -2
    // with a NaN as its last value.
    void SetUp() override {
        ASSERT_NE(QApplication::instance(), nullptr);
        chart.resize(700, 400);
        const double a[] = {0, 4, -1, 2, 1, 3, 0, 0, 1, 2, 3};
        const double b[] = {2, 9, 5, 5};
        const double bx[] = {5, 10, 15, 20};
        const double c[] = {0, -3, -1, kNaN};
        chart.setPoints(chart.addSeries("a"), 0.0, 1.0, a, std::size(a));
        chart.setPoints(chart.addSeries("b"), bx, b, std::size(b));
        chart.setPoints(chart.addSeries("c"), -2.0, 1.0, c, std::size(c));
    }
    // Returns the two ends as a pair so a whole range can be compared with EXPECT_EQ.
    static std::pair<double, double> range(const TChartAxis& axis) {
        return {axis.minimum(), axis.maximum()};
    }

    TChart chart;
};

TEST_F(ChartFixture, AutomaticEndsFitTheVisibleData) {
    struct Case {
        const char* name;
        bool autoMin, autoMax;
        std::pair<double, double> bottom, left;
    };
    // Every iteration first sets both axes to ±50. A fixed end keeps that value, while an
    // automatic end takes the data: bottom -2 (series c) to 20 (series b), left -3 (c) to 9 (b).
    const Case cases[] = {
        {"both fixed", false, false, {-50, 50}, {-50, 50}},
        {"both automatic", true, true, {-2, 20}, {-3, 9}},
        {"automatic maximum, fixed minimum", false, true, {-50, 20}, {-50, 9}},
        {"automatic minimum, fixed maximum", true, false, {-2, 50}, {-3, 50}},
    };
    for (const Case& c : cases) {
        for (TChartAxis* axis : {&chart.bottomAxis(), &chart.leftAxis()}) {
            axis->setRange(-50, 50);
            axis->setAutomaticMinimum(c.autoMin);
            axis->setAutomaticMaximum(c.autoMax);
        }
        EXPECT_EQ(range(chart.bottomAxis()), c.bottom) << c.name;
        EXPECT_EQ(range(chart.leftAxis()), c.left) << c.name;
    }
}

TEST_F(ChartFixture, HiddenSeriesLeaveTheAutomaticRange) {
    chart.bottomAxis().setAutomatic(true);
    chart.leftAxis().setAutomatic(true);
    // Hiding b drops the bottom maximum to a's 10 and the left range to [-3, 4]; hiding c as well
    // raises the left minimum to a's -1.
    chart.setSeriesVisible(1, false);
    EXPECT_FALSE(chart.isSeriesVisible(1));
    EXPECT_EQ(range(chart.bottomAxis()), std::make_pair(-2.0, 10.0));
    EXPECT_EQ(range(chart.leftAxis()), std::make_pair(-3.0, 4.0));

    chart.setSeriesVisible(2, false);
    EXPECT_EQ(range(chart.leftAxis()), std::make_pair(-1.0, 4.0));

    chart.setSeriesVisible(1, true);
    EXPECT_EQ(range(chart.leftAxis()), std::make_pair(-1.0, 9.0));
}

TEST(ChartAxis, NonFiniteValuesStayOutOfTheAutomaticRange) {
    TChart chart;
    chart.leftAxis().setAutomatic(true);
    chart.bottomAxis().setAutomatic(true);
    const double inf = std::numeric_limits<double>::infinity();
    // The expected left maximum 8 belongs to the point at x = +inf, so the test expects a finite
    // value to count even where its x is infinite. Infinite x and non-finite values are left out
    // of the ranges.
    const double x[] = {-inf, 1, 2, 3, 4, 5, inf};
    const double y[] = {7, 1, inf, kNaN, -inf, 3, 8};
    chart.setPoints(chart.addSeries(), x, y, std::size(x));
    EXPECT_EQ(chart.leftAxis().minimum(), 1);
    EXPECT_EQ(chart.leftAxis().maximum(), 8);
    EXPECT_EQ(chart.bottomAxis().minimum(), 1);
    EXPECT_EQ(chart.bottomAxis().maximum(), 5);
}

TEST_F(ChartFixture, AutomaticEndKeepsItsLastValueWithoutData) {
    chart.leftAxis().setRange(0, 100);
    chart.leftAxis().setAutomaticMaximum(true);
    // With data visible, the automatic maximum is b's 9.
    EXPECT_EQ(chart.leftAxis().maximum(), 9);
    for (int i = 0; i < chart.seriesCount(); ++i)
        chart.setSeriesVisible(i, false);
    // With every series hidden, the maximum reads 100 again, the value set before it became
    // automatic.
    EXPECT_EQ(range(chart.leftAxis()), std::make_pair(0.0, 100.0));

    // Fixing an automatic end keeps it where the data had put it.
    chart.setSeriesVisible(1, true);
    chart.leftAxis().setAutomaticMaximum(false);
    chart.clearPoints();
    // b is visible again when the maximum is fixed, so it stays at 9 even after clearPoints
    // removes all data. clearPoints keeps the three series.
    EXPECT_EQ(range(chart.leftAxis()), std::make_pair(0.0, 9.0));
    EXPECT_EQ(chart.seriesCount(), 3);
}

TEST_F(ChartFixture, AutomaticMaximumBelowAFixedMinimumMeetsIt) {
    chart.leftAxis().setRange(20, 30);
    chart.leftAxis().setAutomaticMaximum(true); // data reaches 9 only
    // The data top of 9 is below the fixed minimum of 20, so the range collapses to the single
    // value 20.
    EXPECT_EQ(range(chart.leftAxis()), std::make_pair(20.0, 20.0));
}

TEST_F(ChartFixture, InvertedRangesAreRefused) {
    chart.bottomAxis().setRange(0, 100);
    EXPECT_THROW(chart.bottomAxis().setMinimum(150), std::invalid_argument);
    EXPECT_THROW(chart.bottomAxis().setMaximum(-1), std::invalid_argument);
    EXPECT_THROW(chart.bottomAxis().setRange(5, 4), std::invalid_argument);
    EXPECT_THROW(chart.bottomAxis().setMinimum(kNaN), std::invalid_argument);
    // Each refused call must leave the range exactly as it was before the call.
    EXPECT_EQ(range(chart.bottomAxis()), std::make_pair(0.0, 100.0));

    // 100 equals the current maximum, which is allowed; after that, 250 lies above the new
    // minimum.
    chart.bottomAxis().setMinimum(100); // equal ends are allowed
    chart.bottomAxis().setMaximum(250);
    EXPECT_EQ(range(chart.bottomAxis()), std::make_pair(100.0, 250.0));
    EXPECT_FALSE(chart.bottomAxis().isAutomaticMinimum());
}

TEST_F(ChartFixture, SeriesColoursCycleThroughDistinctPaletteColours) {
    chart.clearSeries();
    EXPECT_EQ(chart.seriesCount(), 0);
    std::vector<QColor> colours;
    for (int i = 0; i < 25; ++i) {
        EXPECT_EQ(chart.addSeries(), i);
        colours.push_back(chart.seriesColor(i));
    }
    // The search starts at the second colour so colour 0 cannot match itself. If no colour
    // repeats, period equals 25 and the ASSERT_LT below fails.
    const auto period =
        std::size_t(std::find(colours.begin() + 1, colours.end(), colours[0]) - colours.begin());
    ASSERT_GE(period, 8u) << "too few distinct colours";
    ASSERT_LT(period, colours.size());
    for (std::size_t i = 0; i < period; ++i) {
        // White would vanish against the white background used by render below.
        EXPECT_NE(colours[i], QColor(Qt::white));
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_NE(colours[i], colours[j]);
    }
    for (std::size_t i = period; i < colours.size(); ++i)
        EXPECT_EQ(colours[i], colours[i - period]);

    chart.clearSeries(); // colours start over
    chart.addSeries();
    EXPECT_EQ(chart.seriesColor(0), colours[0]);
    // Index 1 is out of range once clearSeries has left only one series; -1 is always out of
    // range.
    EXPECT_THROW(chart.seriesColor(1), std::out_of_range);
    EXPECT_THROW(chart.setPoints(-1, 0.0, 1.0, nullptr, 0), std::out_of_range);
}

// Counts only exact matches, so antialiased edge pixels blended with white are not counted.
int countColour(const QImage& image, QColor colour) {
    int n = 0;
    const QRgb want = colour.rgb();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) == want;
    return n;
}

QImage render(TChart& chart) {
    // The image is filled white first, so any pixel the chart leaves unpainted reads as white; the
    // edge checks below depend on this.
    QImage image(chart.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    chart.render(&image);
    return image;
}

TEST(ChartWidget, DrawsVisibleSeriesOnly) {
    TChart chart;
    chart.resize(700, 400);
    chart.bottomAxis().setRange(0, 100);
    chart.leftAxis().setRange(-10, 10);
    // Flat lines at +5 and -5 across the whole x range of 0 to 100.
    const std::vector<double> up(101, 5.0);
    const std::vector<double> down(101, -5.0);
    chart.setPoints(chart.addSeries(), 0.0, 1.0, up.data(), up.size());
    chart.setPoints(chart.addSeries(), 0.0, 1.0, down.data(), down.size());

    QImage image = render(chart);
    // A flat line across the plot: hundreds of pixels in each colour.
    EXPECT_GT(countColour(image, chart.seriesColor(0)), 300);
    EXPECT_GT(countColour(image, chart.seriesColor(1)), 300);

    chart.setSeriesVisible(1, false);
    image = render(chart);
    EXPECT_GT(countColour(image, chart.seriesColor(0)), 300);
    // A hidden series must leave no pixel of its colour anywhere.
    EXPECT_EQ(countColour(image, chart.seriesColor(1)), 0);
}

TEST(ChartWidget, ASingleSampleSpikeAmongAMillionPointsIsDrawn) {
    TChart chart;
    chart.resize(700, 400);
    const std::size_t n = 1000000;
    // The chart has about 700 pixels for a million points, so the single spike only shows if the
    // reduction keeps each column's maximum.
    chart.bottomAxis().setRange(0, double(n - 1));
    chart.leftAxis().setRange(-10, 10);
    std::vector<double> y(n, 0.0);
    y[500123] = 9.5;
    chart.setPoints(chart.addSeries(), 0.0, 1.0, y.data(), n);

    const QImage image = render(chart);
    // Top of the spike: the series colour in the upper tenth of the widget.
    const QRgb colour = chart.seriesColor(0).rgb();
    bool found = false;
    // 9.5 on a -10 to 10 scale sits near the top of the plot; the 20 extra rows allow for the
    // title and margins above the plot.
    for (int py = 0; py < image.height() / 10 + 20 && !found; ++py)
        for (int px = 0; px < image.width() && !found; ++px)
            found = image.pixel(px, py) == colour;
    EXPECT_TRUE(found);
}

// Widget edges stay blank: labels and titles are laid out inside, not cut off.
TEST(ChartWidget, LabelsStayInsideTheWidget) {
    struct Case {
        const char* name;
        QSize size;
        double xMin, xMax, yMin, yMax;
        const char* yFormat;
        bool legend;
    };
    // The format named yFormat is applied to both axes. "wide first label" puts a long label at
    // the left end of the x axis.
    const Case cases[] = {
        {"analog", {700, 400}, 0, 100, -10, 10, "0.000###", false},
        {"small", {320, 200}, 0, 4096, -10, 10, "0.000###", false},
        {"wide labels", {700, 400}, 1000000, 1002000, -123456, 987654, "0.##########", true},
        {"fractions", {700, 400}, 0.000123, 0.000987, 0, 0.0345, "0.##########", true},
        {"wide first label", {700, 400}, -100000000000, 0, 0, 1, "0", false},
    };
    for (const Case& c : cases) {
        TChart chart;
        chart.resize(c.size);
        chart.setTitle("Title");
        chart.setLegendVisible(c.legend);
        chart.bottomAxis().setTitle("Hz");
        chart.bottomAxis().setLabelFormat(c.yFormat);
        chart.bottomAxis().setRange(c.xMin, c.xMax);
        chart.leftAxis().setTitle("V");
        chart.leftAxis().setLabelFormat(c.yFormat);
        chart.leftAxis().setRange(c.yMin, c.yMax);
        chart.addSeries("CTR #0");
        const QImage image = render(chart);
        const QRgb white = QColor(Qt::white).rgb();
        int touching = 0;
        // Counts non-white pixels in the top and bottom rows and the left and right columns; any
        // label or title cut at the border shows up here.
        for (int x = 0; x < image.width(); ++x)
            touching +=
                (image.pixel(x, 0) != white) + (image.pixel(x, image.height() - 1) != white);
        for (int y = 0; y < image.height(); ++y)
            touching += (image.pixel(0, y) != white) + (image.pixel(image.width() - 1, y) != white);
        EXPECT_EQ(touching, 0) << c.name;
    }
}

// The parts a paint lays out: the title above the plot, the legend right of it with as many
// entries as its height holds, nothing overlapping, everything inside the widget, and no
// plot where there is no room; a paint puts the plot where the layout said.
TEST(ChartWidget, PartsAreLaidOutWithoutOverlap) {
    const struct {
        const char* name;
        QSize size;
        bool title, legend;
        int series;
        // A case with -1 entries expects the legend to hold fewer entries than there are series,
        // but at least one.
        int entries; // -1: fewer than the series, at least one
        bool plot;
    } cases[] = {
        {"title and legend", {700, 400}, true, true, 3, 3, true},
        {"no title", {700, 400}, false, true, 3, 3, true},
        {"no legend", {700, 400}, true, false, 3, 0, true},
        {"more series than lines", {700, 160}, true, true, 30, -1, true},
        {"no room", {40, 30}, true, true, 3, 0, false},
    };
    // SCOPED_TRACE adds the case name to every failure inside the loop body.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TChart chart;
        chart.resize(c.size);
        chart.setTitle("Title");
        chart.setTitleVisible(c.title);
        chart.setLegendVisible(c.legend);
        chart.bottomAxis().setTitle("Hz");
        chart.leftAxis().setTitle("V");
        for (int i = 0; i < c.series; ++i)
            chart.addSeries(QStringLiteral("CH #%1").arg(i));
        // The layout is read before any paint. render then checks that the plot area a paint
        // records matches it.
        const TChart::Layout l = chart.partsLayout();
        const QRect widget = chart.rect();
        EXPECT_EQ(l.title.isEmpty(), !c.title);
        EXPECT_EQ(l.plot.isEmpty(), !c.plot);
        if (c.entries >= 0) {
            EXPECT_EQ(l.legendEntries, c.entries);
        } else {
            EXPECT_GT(l.legendEntries, 0);
            EXPECT_LT(l.legendEntries, c.series);
        }
        // The legend rectangle is empty exactly when it holds no entries.
        EXPECT_EQ(l.legend.isEmpty(), l.legendEntries == 0);
        render(chart);
        EXPECT_EQ(chart.plotArea(), l.plot);
        if (!c.plot) continue;
        EXPECT_TRUE(widget.contains(l.plot));
        if (c.title) {
            EXPECT_TRUE(widget.contains(l.title));
            EXPECT_LT(l.title.bottom(), l.plot.top());
        }
        if (l.legendEntries > 0) {
            EXPECT_TRUE(widget.contains(l.legend));
            EXPECT_GT(l.legend.left(), l.plot.right());
            // The legend may reach at most one pixel below the plot's bottom edge.
            EXPECT_LE(l.legend.bottom(), l.plot.bottom() + 1);
        }
    }
}

TEST(ChartWidget, DraggingMovesTheRangesInTheAllowedDirections) {
    TChart chart;
    chart.resize(700, 400);
    chart.bottomAxis().setRange(0, 100);
    chart.leftAxis().setAutomatic(true);
    // Two values, -10 and 10, at x 0 and 100, so the automatic left range is exactly [-10, 10].
    const double y[] = {-10, 10};
    chart.setPoints(chart.addSeries(), 0.0, 100.0, y, 2);
    render(chart); // lays out the plot

    // Press, move and release are sent directly. The release carries no held buttons because the
    // left button has just been let go.
    const auto drag = [&](QPoint from, QPoint to) {
        const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
            QMouseEvent event(type, QPointF(at), chart.mapToGlobal(QPointF(at)), Qt::LeftButton,
                              buttons, Qt::NoModifier);
            QApplication::sendEvent(&chart, &event);
        };
        send(QEvent::MouseButtonPress, from, Qt::LeftButton);
        send(QEvent::MouseMove, to, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, to, Qt::NoButton);
    };

    // Only sideways: moving the mouse right brings earlier x into view.
    chart.setPanning(Qt::Horizontal);
    // The drag goes 100 px right and 50 px down; with horizontal panning only, the vertical part
    // is ignored.
    drag({350, 200}, {450, 250});
    EXPECT_LT(chart.bottomAxis().minimum(), 0);
    EXPECT_DOUBLE_EQ(chart.bottomAxis().maximum() - chart.bottomAxis().minimum(), 100);
    EXPECT_TRUE(chart.leftAxis().isAutomaticMinimum());
    // The left axis stays automatic and at the data's -10 because vertical panning was not
    // allowed.
    EXPECT_EQ(chart.leftAxis().minimum(), -10);

    // Both ways: moving the mouse down brings higher y into view and fixes the axis.
    chart.setPanning(Qt::Horizontal | Qt::Vertical);
    const double x0 = chart.bottomAxis().minimum();
    // A purely vertical drag must not move x.
    drag({350, 200}, {350, 300});
    EXPECT_EQ(chart.bottomAxis().minimum(), x0);
    EXPECT_GT(chart.leftAxis().minimum(), -10);
    EXPECT_DOUBLE_EQ(chart.leftAxis().maximum() - chart.leftAxis().minimum(), 20);
    EXPECT_FALSE(chart.leftAxis().isAutomaticMaximum());

    // Not at all.
    chart.setPanning({});
    const double y0 = chart.leftAxis().minimum();
    // With panning off, a drag in both directions moves nothing.
    drag({350, 200}, {100, 100});
    EXPECT_EQ(chart.bottomAxis().minimum(), x0);
    EXPECT_EQ(chart.leftAxis().minimum(), y0);
}

// ---------------------------------------------------------------------------------------------
// What the mouse does

// x over [0, 100] and values over [-10, 10] as the program sets them, with one series
// between 1 and 3 over x [0, 100] and a hidden one far outside.
class ChartMouseTest : public ::testing::Test {
protected:
    void SetUp() override {
        chart.resize(700, 400);
        chart.bottomAxis().setRange(0, 100);
        chart.bottomAxis().setLabelFormat("0.#");
        chart.bottomAxis().setTitle("Hz");
        chart.leftAxis().setRange(-10, 10);
        chart.leftAxis().setLabelFormat("0.00");
        chart.leftAxis().setTitle("V");
        std::vector<double> y(101);
        for (std::size_t i = 0; i < y.size(); ++i)
            y[i] = 2 + std::sin(double(i) * 0.3);
        y[10] = 1; // the extremes, exactly
        y[60] = 3;
        chart.setPoints(chart.addSeries("CH #0"), 0.0, 1.0, y.data(), y.size());
        // The hidden series' x of -1000 and 2000 and its values of ±500 would show at once if
        // hidden data leaked into any automatic range.
        const double far[] = {-500, 500};
        const int hidden = chart.addSeries("hidden");
        chart.setPoints(hidden, -1000.0, 3000.0, far, 2);
        chart.setSeriesVisible(hidden, false);
        layOut();
    }

    void layOut() {
        // Rendering lays out the plot. An ASSERT inside a helper only ends the helper, not the
        // test that called it.
        render(chart);
        plot = chart.plotArea();
        ASSERT_FALSE(plot.isEmpty());
    }

    // Pixel of a data point, the way the chart maps its configured ranges.
    QPoint pixel(double x, double y) const {
        // The corners map exactly: x 0 to plot.left() and x 100 to plot.right(); y -10 to the
        // bottom and 10 to the top. For a plot 601 pixels wide starting at 60, x 50 maps to 60 +
        // 0.5 * 600 = 360.
        return {int(std::lround(plot.left() + x / 100 * (plot.width() - 1))),
                int(std::lround(plot.bottom() - (y + 10) / 20 * (plot.height() - 1)))};
    }
    // The inverses of pixel(), for converting a pixel back to the value the test expects under it.
    double xAt(int px) const { return (px - plot.left()) * 100.0 / (plot.width() - 1); }
    double yAt(int py) const { return -10 + (plot.bottom() - py) * 20.0 / (plot.height() - 1); }

    // QTest moves a mouse without buttons by moving the cursor, which needs a window on a
    // screen; the event itself is what the chart sees.
    void hover(QPoint at) {
        QMouseEvent event(QEvent::MouseMove, QPointF(at), chart.mapToGlobal(QPointF(at)),
                          Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&chart, &event);
    }

    void wheel(QPoint at, int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // angleDelta is (0, delta); 120 is one wheel notch.
        QWheelEvent event(QPointF(at), chart.mapToGlobal(QPointF(at)), QPoint(), QPoint(0, delta),
                          Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&chart, &event);
    }

    void expectRanges(std::pair<double, double> bottom, std::pair<double, double> left) const {
        EXPECT_NEAR(chart.bottomAxis().minimum(), bottom.first, 1e-9);
        EXPECT_NEAR(chart.bottomAxis().maximum(), bottom.second, 1e-9);
        EXPECT_NEAR(chart.leftAxis().minimum(), left.first, 1e-9);
        EXPECT_NEAR(chart.leftAxis().maximum(), left.second, 1e-9);
    }

    TChart chart;
    QRect plot;
};

TEST_F(ChartMouseTest, TheWheelZoomsTheAxisUnderItAroundTheCursor) {
    struct Case {
        const char* name;
        int dx, dy; // from the plot's bottom left corner
        Qt::KeyboardModifiers modifiers;
        int delta;
        std::pair<double, double> bottom, left;
    };
    // One notch forward scales the span by 0.8 around the cursor. At the bottom-left corner x 0
    // stays put, so x becomes 0..80. Two notches give 0.64 (0..64), and one notch back divides by
    // 0.8 (0..125). Shift, or the left axis labels, zoom y instead: -10 stays and 20 * 0.8 = 16
    // gives -10..6. The bottom axis labels zoom x, and the corner below the left axis zooms
    // nothing.
    const Case cases[] = {
        {"plot, forward", 0, 0, Qt::NoModifier, 120, {0, 80}, {-10, 10}},
        {"plot, two notches", 0, 0, Qt::NoModifier, 240, {0, 64}, {-10, 10}},
        {"plot, back", 0, 0, Qt::NoModifier, -120, {0, 125}, {-10, 10}},
        {"plot with Shift", 0, 0, Qt::ShiftModifier, 120, {0, 100}, {-10, 6}},
        {"left axis labels", -10, 0, Qt::NoModifier, 120, {0, 100}, {-10, 6}},
        {"bottom axis labels", 0, 10, Qt::NoModifier, 120, {0, 80}, {-10, 10}},
        {"below the left axis", -10, 10, Qt::NoModifier, 120, {0, 100}, {-10, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        chart.bottomAxis().setRange(0, 100);
        chart.leftAxis().setRange(-10, 10);
        wheel(plot.bottomLeft() + QPoint(c.dx, c.dy), c.delta, c.modifiers);
        expectRanges(c.bottom, c.left);
    }

    // Around the cursor: the x under it stays where it is.
    chart.bottomAxis().setRange(0, 100);
    const QPoint at = pixel(30, 0);
    const double before = xAt(at.x());
    wheel(at, 120);
    // Recomputes the x under the same pixel from the new range; zooming around the cursor means
    // this must equal the x before the wheel.
    const double after = chart.bottomAxis().minimum() +
                         (at.x() - plot.left()) *
                             (chart.bottomAxis().maximum() - chart.bottomAxis().minimum()) /
                             (plot.width() - 1);
    EXPECT_NEAR(after, before, 1e-9);
    EXPECT_NEAR(chart.bottomAxis().maximum() - chart.bottomAxis().minimum(), 80, 1e-9);

    // Zooming in stops while the range is still wide enough to be drawn as it is.
    chart.bottomAxis().setRange(1, 1 + 1e-11);
    for (int i = 0; i < 20; ++i)
        wheel(plot.bottomLeft(), 120);
    EXPECT_EQ(chart.bottomAxis().minimum(), 1);
    EXPECT_GT(chart.bottomAxis().maximum() - 1, 1e-12);
    EXPECT_LT(chart.bottomAxis().maximum() - 1, 1e-11);
}

TEST_F(ChartMouseTest, CtrlDragZoomsToTheRectangleAndPlainDragStillPans) {
    const auto drag = [&](QPoint from, QPoint to, Qt::KeyboardModifiers modifiers) {
        QTest::mousePress(&chart, Qt::LeftButton, modifiers, from);
        QTest::mouseMove(&chart, to);
        QTest::mouseRelease(&chart, Qt::LeftButton, modifiers, to);
    };
    struct Case {
        const char* name;
        QPoint from, to;
        bool zoomsX, zoomsY;
    };
    // The bands are only 2 pixels tall or wide, and a click has no size at all; such a thin side
    // must zoom nothing in that direction.
    const Case cases[] = {
        {"a rectangle", pixel(20, 5), pixel(60, -5), true, true},
        {"drawn backwards", pixel(60, -5), pixel(20, 5), true, true},
        {"a flat band", pixel(20, 5), pixel(60, 5) + QPoint(0, 2), true, false},
        {"a tall band", pixel(20, 5), pixel(20, -5) + QPoint(2, 0), false, true},
        {"a click", pixel(20, 5), pixel(20, 5), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        chart.bottomAxis().setRange(0, 100);
        chart.leftAxis().setRange(-10, 10);
        drag(c.from, c.to, Qt::ControlModifier);
        const int left = std::min(c.from.x(), c.to.x()), right = std::max(c.from.x(), c.to.x());
        const int top = std::min(c.from.y(), c.to.y()), bottom = std::max(c.from.y(), c.to.y());
        // On the y axis the bottom pixel gives the lower value, so the expected range runs from
        // yAt(bottom) to yAt(top).
        expectRanges(c.zoomsX ? std::pair(xAt(left), xAt(right)) : std::pair(0.0, 100.0),
                     c.zoomsY ? std::pair(yAt(bottom), yAt(top)) : std::pair(-10.0, 10.0));
    }

    chart.bottomAxis().setRange(0, 100);
    chart.leftAxis().setRange(-10, 10);
    // Without Ctrl, dragging left by 25 units pans: the minimum rises to about 25 and the span
    // stays 100.
    drag(pixel(50, 0), pixel(25, 0), Qt::NoModifier);
    EXPECT_GT(chart.bottomAxis().minimum(), 20);
    EXPECT_DOUBLE_EQ(chart.bottomAxis().maximum() - chart.bottomAxis().minimum(), 100);
}

TEST_F(ChartMouseTest, DoubleClickGoesBackToTheRangesTheProgramSetLast) {
    chart.leftAxis().setAutomatic(true);
    wheel(pixel(50, 0), 120);
    // The Shift notch zooms y, which fixes the automatic left axis.
    wheel(pixel(50, 0), 120, Qt::ShiftModifier);
    EXPECT_FALSE(chart.leftAxis().isAutomaticMinimum());
    // The program changes the x range while the user is zoomed in (the span edit does).
    chart.bottomAxis().setRange(0, 50);
    wheel(pixel(50, 0), -360);

    QTest::mouseDClick(&chart, Qt::LeftButton, Qt::NoModifier, pixel(50, 0));
    EXPECT_EQ(chart.bottomAxis().minimum(), 0);
    EXPECT_EQ(chart.bottomAxis().maximum(), 50);
    EXPECT_TRUE(chart.leftAxis().isAutomaticMinimum());
    EXPECT_TRUE(chart.leftAxis().isAutomaticMaximum());
    // The hidden series' -500 is ignored, so the restored automatic minimum is the visible series'
    // 1.
    EXPECT_EQ(chart.leftAxis().minimum(), 1) << "the visible series' lowest value";
}

TEST_F(ChartMouseTest, AutoRangeFitsTheVisibleData) {
    chart.bottomAxis().setRange(-50, 300);
    chart.autoRange();
    // x goes back to the visible data's 0..100, ignoring the hidden series. y gets 1..3 widened by
    // 5 % of its span of 2, which is 0.1 on each side.
    expectRanges({0, 100}, {1 - 0.1, 3 + 0.1});

    // Values only: those within the x range in effect.
    chart.bottomAxis().setRange(0, 20);
    chart.leftAxis().setRange(-10, 10);
    chart.autoRange(Qt::Vertical);
    // Both ends start at 1 because y[10] = 1 lies inside x 0..20; the loop then rebuilds values
    // 0..20 the way SetUp built them.
    double lo = 1, hi = 1;
    for (int i = 0; i <= 20; ++i) {
        const double v = i == 10 ? 1 : 2 + std::sin(i * 0.3);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    expectRanges({0, 20}, {lo - (hi - lo) * 0.05, hi + (hi - lo) * 0.05});

    // Without visible data nothing moves.
    chart.setSeriesVisible(0, false);
    // With no visible series, autoRange must leave both ranges where they were.
    chart.autoRange();
    expectRanges({0, 20}, {lo - (hi - lo) * 0.05, hi + (hi - lo) * 0.05});
}

TEST_F(ChartMouseTest, CrosshairReadsXAndValueUnderTheMouse) {
    struct Case {
        const char* name;
        QPoint at;
        QString expected;
    };
    const QPoint inside = pixel(37, 2.5);
    // The readout is "x: " followed by the x label and the bottom axis title, a line break, then
    // "y: " with the value label and the left axis title; outside the plot it is empty.
    const Case cases[] = {
        {"top left corner", plot.topLeft(), "x: 0 Hz\ny: 10.00 V"},
        {"bottom right corner", plot.bottomRight(), "x: 100 Hz\ny: -10.00 V"},
        {"inside", inside,
         "x: " + formatFloatPattern("0.#", xAt(inside.x())) +
             " Hz\ny: " + formatFloatPattern("0.00", yAt(inside.y())) + " V"},
        {"left of the plot", plot.topLeft() - QPoint(5, 0), ""},
    };
    for (const Case& c : cases) {
        hover(c.at);
        EXPECT_EQ(chart.readout(), c.expected) << c.name;
    }

    // Drawn on the chart, left out of its image, gone when the mouse leaves.
    hover(inside);
    const QImage shown = render(chart);
    const QImage image = chart.toImage();
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&chart, &leave);
    EXPECT_EQ(chart.readout(), "");
    const QImage plain = render(chart);
    // The shown render contains the crosshair, so it must differ from the render after the mouse
    // leaves.
    EXPECT_NE(shown, plain);
    // toImage must match the plain render, without crosshair, once both use the same pixel format.
    EXPECT_EQ(image.convertToFormat(plain.format()), plain);
}

// The menu opened by the right button, with `choose` run on it while it is open.
QStringList useContextMenu(TChart& chart, QPoint at, const QString& choice) {
    QStringList texts;
    // The zero-time timer fires only after the menu is up, while sendEvent below is still blocked
    // in it, so `texts` is filled before this function returns. If no popup is active at that
    // moment, nothing is recorded and the list comes back empty.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        for (QAction* action : menu->actions())
            if (!action->isSeparator()) texts << action->text();
        for (QAction* action : menu->actions())
            if (action->text() == choice) action->trigger();
        menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, chart.mapToGlobal(at));
    QApplication::sendEvent(&chart, &event);
    return texts;
}

TEST_F(ChartMouseTest, TheContextMenuZoomsCopiesAndSaves) {
    const QPoint at = pixel(50, 0);
    // The menu's entries are expected in this order. Choosing "Auto range" gives x 0..100 and y
    // 0.9..3.1, as in AutoRangeFitsTheVisibleData.
    EXPECT_EQ(useContextMenu(chart, at, "Auto range"),
              QStringList({"Auto range", "Auto range values only", "Reset zoom", "Copy as image",
                           "Save data as CSV..."}));
    expectRanges({0, 100}, {0.9, 3.1});
    useContextMenu(chart, at, "Reset zoom");
    expectRanges({0, 100}, {-10, 10});

    QApplication::clipboard()->clear();
    useContextMenu(chart, at, "Copy as image");
    EXPECT_EQ(QApplication::clipboard()->image().size(), chart.size());

    DialogRecorder dialogs;
    QTemporaryDir dir;
    const QString file = dir.filePath("data.csv");
    // The recorder answers the save dialogs with these names in order: first a writable file, then
    // a path in a directory that does not exist.
    dialogs.fileNames = {file, dir.filePath("missing/data.csv")};
    useContextMenu(chart, at, "Save data as CSV...");
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), chart.dataAsCsv());
    EXPECT_TRUE(dialogs.messages.isEmpty());
    useContextMenu(chart, at, "Save data as CSV...");
    ASSERT_EQ(dialogs.messages.size(), 1);
    // The failed write is reported once, with the path in the message.
    EXPECT_TRUE(dialogs.messages[0].startsWith("Cannot write " + dir.filePath("missing/data.csv")))
        << dialogs.messages[0].toStdString();
    useContextMenu(chart, at, "Save data as CSV..."); // cancelled: nothing asked or written
    EXPECT_EQ(dialogs.messages.size(), 1);
}

// Header cells that contain a comma or a quote are enclosed in quotes, with inner quotes doubled.
// An unnamed series is headed by its index ("Series 3"), and the hidden series is left out. Rows
// are the distinct x of all visible series in rising order. A cell is empty where a series has no
// point or its value is NaN, and a point with NaN x is dropped. 1e-7 is written as "1e-07".
TEST(ChartCsv, OneLinePerXOfAnyVisibleSeries) {
    TChart chart;
    const double a[] = {1, 2, 3};
    chart.setPoints(chart.addSeries("a"), 0.0, 1.0, a, std::size(a)); // x 0, 1, 2
    const double bx[] = {0.5, 1, 3};
    const double b[] = {10, 20, 30};
    chart.setPoints(chart.addSeries("b, \"volts\""), bx, b, std::size(b));
    const double c[] = {99};
    const int hidden = chart.addSeries("hidden");
    chart.setPoints(hidden, 0.25, 1.0, c, 1);
    chart.setSeriesVisible(hidden, false);
    const double dx[] = {2, kNaN, 0, 1e-7}; // falling x, one without a place
    const double d[] = {kNaN, 5, 7, -0.1};
    chart.setPoints(chart.addSeries(), dx, d, std::size(d));
    EXPECT_EQ(chart.dataAsCsv(), QByteArray("x,a,\"b, \"\"volts\"\"\",Series 3\n"
                                            "0,1,,7\n"
                                            "1e-07,,,-0.1\n"
                                            "0.5,,10,\n"
                                            "1,2,20,\n"
                                            "2,3,,\n"
                                            "3,,30,\n"));

    // A title on the bottom axis replaces "x" in the header, and with no points only the header
    // line remains.
    chart.bottomAxis().setTitle("Hz");
    chart.clearPoints();
    EXPECT_EQ(chart.dataAsCsv(), QByteArray("Hz,a,\"b, \"\"volts\"\"\",Series 3\n"));
}

} // namespace

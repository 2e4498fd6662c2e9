/*
 * Implements a line-chart widget: each TChartAxis keeps one axis range, with each end either fixed
 * or following the data, plus a saved "configured" copy of that state, and TChart holds the
 * series, paints them and handles zooming, panning, a crosshair, image copy and CSV export.
 * setPoints copies data into a Series and marks its cached extent stale. paintEvent asks
 * paintLayout for ranges and rectangles, which runs displayRanges -> effectiveRange -> dataExtent
 * -> updateExtent, then draws the axes, the series reduced by reduceMinMax, the legend and the
 * overlays. Public range setters call configure, but mouse and wheel changes go through
 * setFixedRange only, so resetZoom can return to the configured state. Mouse handlers use the
 * m_plotRect stored by the last paint, so interaction needs at least one paint first.
 */
#include "platform/ChartWidget.h"

#include "platform/ChartReduce.h"
#include "platform/Dialogs.h"
#include "platform/NumberFormat.h"
#include "platform/WindowKit.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QSaveFile>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

// Clearly distinct on a white background; used in turn by the series.
constexpr std::array<QRgb, 10> kPalette = {
    0x1f77b4, // blue
    0xff7f0e, // orange
    0x2ca02c, // green
    0xd62728, // red
    0x9467bd, // purple
    0x8c564b, // brown
    0xe377c2, // pink
    0x7f7f7f, // grey
    0xbcbd22, // olive
    0x17becf, // cyan
};

constexpr int kPad = 6;        // space around the chart's parts
constexpr int kTickLength = 4; // tick marks outside the plot
constexpr int kLegendKey = 16; // length of a legend's colour key
const QColor kTextColor(Qt::black);
const QColor kGridColor(0xe0, 0xe0, 0xe0);
const QColor kFrameColor(0x60, 0x60, 0x60);
// The raster engine misbehaves far outside the device; points beyond a plot edge only need
// to keep the direction of the line that leaves it.
constexpr double kCoordLimit = 1.0e5;
constexpr double kWheelZoom = 0.8;  // range kept by one wheel notch forward
constexpr int kMinBand = 4;         // pixels a zoom rectangle's side needs to count
constexpr double kFitMargin = 0.05; // of the value span, left free at either end by auto range

// A range that is drawn as it is: finite, and wide enough that displayRange() leaves it alone
// (widening it would turn a deep zoom into a jump).
bool drawable(double lo, double hi) {
    // The span must exceed 1e-12 of the larger magnitude. For example, lo = 1e6 and hi = 1e6 +
    // 1e-7 give a threshold of 1e-6, so the span fails and the range is not drawable. NaN or
    // infinite ends also fail.
    return std::isfinite(lo) && std::isfinite(hi) &&
           hi - lo > std::max(std::fabs(lo), std::fabs(hi)) * 1e-12;
}

// A range that can be drawn: finite and not empty.
void displayRange(double& lo, double& hi) {
    // A NaN or infinite end gives up on the range entirely and falls back to [0, 1].
    if (!std::isfinite(lo) || !std::isfinite(hi)) {
        lo = 0;
        hi = 1;
        return;
    }
    if (drawable(lo, hi)) return;
    // A too-narrow or reversed range is widened by the same amount on both sides. lo = hi = 50
    // gives d = 5 and the range [45, 55]; lo = hi = 0 gives [-1, 1].
    const double d = lo == 0 ? 1.0 : std::fabs(lo) * 0.1;
    lo -= d;
    hi += d;
}

// The nice step after `step` (1 -> 2 -> 5 -> 10).
double nextNiceStep(double step) {
    // The 1e-9 keeps an exact power of ten such as 10 from landing in the decade below through
    // log10 rounding, so norm stays in [1, 10). Traced: 1 -> 2, 2 -> 5, 5 -> 10, 10 (mag 10, norm
    // 1) -> 20.
    const double mag = std::pow(10.0, std::floor(std::log10(step) + 1e-9));
    const double norm = step / mag;
    if (norm < 1.5) return 2 * mag;
    if (norm < 3.5) return 5 * mag;
    return 10 * mag;
}

} // namespace

// Returns the smallest step of the form 1, 2 or 5 times a power of ten that is at least span /
// maxTicks. For example, span 7 with maxTicks 3 gives raw 2.33, mag 1 and norm 2.33, so the step
// is 5. A zero, NaN or infinite span gives 1, and maxTicks below 1 counts as 1.
double niceTickStep(double span, int maxTicks) {
    span = std::fabs(span);
    if (!(span > 0) || !std::isfinite(span)) return 1;
    const double raw = span / std::max(maxTicks, 1);
    const double mag = std::pow(10.0, std::floor(std::log10(raw)));
    const double norm = raw / mag;
    // The tolerance keeps a step of exactly 1, 2 or 5 from becoming the next one up through
    // rounding in the division.
    constexpr double tol = 1e-9;
    if (norm <= 1 + tol) return mag;
    if (norm <= 2 + tol) return 2 * mag;
    if (norm <= 5 + tol) return 5 * mag;
    return 10 * mag;
}

// ---------------------------------------------------------------------------------------------
// TChartAxis

TChartAxis::TChartAxis(TChart& chart, Qt::Orientation orientation)
    : m_chart(chart), m_orientation(orientation) {}

// Setters change state and only schedule a repaint through the owning chart; nothing is drawn
// here.
void TChartAxis::setTitle(const QString& title) {
    m_title = title;
    m_chart.update();
}

// Each end goes through its own setter, so a newly fixed end freezes at its current data-driven
// value and the configured state is recorded.
void TChartAxis::setAutomatic(bool automatic) {
    setAutomaticMinimum(automatic);
    setAutomaticMaximum(automatic);
}

// minimum() is read before m_autoMin changes, so it still reflects the data. configure then makes
// this the state that resetZoom returns to.
void TChartAxis::setAutomaticMinimum(bool automatic) {
    // An end that stops following the data stays where it was.
    if (m_autoMin && !automatic) m_min = minimum();
    m_autoMin = automatic;
    configure();
}

void TChartAxis::setAutomaticMaximum(bool automatic) {
    if (m_autoMax && !automatic) m_max = maximum();
    m_autoMax = automatic;
    configure();
}

// This snapshot is what restoreConfigured goes back to. setFixedRange deliberately skips it, so
// panning, zooming and autoRange stay undoable.
void TChartAxis::configure() {
    m_configured = {m_min, m_max, m_autoMin, m_autoMax};
    m_chart.update();
}

void TChartAxis::restoreConfigured() {
    m_min = m_configured.min;
    m_max = m_configured.max;
    m_autoMin = m_configured.autoMin;
    m_autoMax = m_configured.autoMax;
    m_chart.update();
}

// Fixed ends come from m_min and m_max. Automatic ends take the union extent of the visible
// series, and keep the stored values when no visible series has an extent. Example: an automatic
// minimum, a fixed maximum of 10 and data in [12, 20] give lo = 12 > hi; lo becomes 10, and
// displayRange later widens [10, 10] to [9, 11].
void TChartAxis::effectiveRange(double& lo, double& hi) const {
    lo = m_min;
    hi = m_max;
    if (!m_autoMin && !m_autoMax) return;
    double dataLo = 0;
    double dataHi = 0;
    if (!m_chart.dataExtent(m_orientation, dataLo, dataHi)) return;
    if (m_autoMin) lo = dataLo;
    if (m_autoMax) hi = dataHi;
    // Data entirely beyond the fixed end: the automatic end meets it.
    if (lo > hi) {
        if (m_autoMax)
            hi = lo;
        else
            lo = hi;
    }
}

double TChartAxis::minimum() const {
    double lo = 0;
    double hi = 0;
    effectiveRange(lo, hi);
    return lo;
}

double TChartAxis::maximum() const {
    double lo = 0;
    double hi = 0;
    effectiveRange(lo, hi);
    return hi;
}

// The check is against the effective maximum, which may follow the data. The negated form also
// rejects NaN, and nothing changes when it throws.
void TChartAxis::setMinimum(double value) {
    if (!(value <= maximum()))
        throw std::invalid_argument("The axis minimum must not be greater than its maximum.");
    m_min = value;
    m_autoMin = false;
    configure();
}

void TChartAxis::setMaximum(double value) {
    if (!(value >= minimum()))
        throw std::invalid_argument("The axis maximum must not be less than its minimum.");
    m_max = value;
    m_autoMax = false;
    configure();
}

// The order is checked here only; setFixedRange itself accepts any pair.
void TChartAxis::setRange(double minimum, double maximum) {
    if (!(minimum <= maximum))
        throw std::invalid_argument("The axis minimum must not be greater than its maximum.");
    setFixedRange(minimum, maximum);
    configure();
}

// Used by interaction and autoRange: it fixes both ends but does not record them as configured.
void TChartAxis::setFixedRange(double minimum, double maximum) {
    m_min = minimum;
    m_max = maximum;
    m_autoMin = false;
    m_autoMax = false;
    m_chart.update();
}

void TChartAxis::setLabelFormat(const QString& format) {
    m_labelFormat = format;
    m_chart.update();
}

// A zero, negative, NaN or infinite increment is stored as 0, which leaves the tick step entirely
// to makeTicks.
void TChartAxis::setIncrement(double increment) {
    m_increment = increment > 0 && std::isfinite(increment) ? increment : 0;
    m_chart.update();
}

// ---------------------------------------------------------------------------------------------
// TChart

void TChart::Series::updateExtent() const {
    // The result is cached until setPoints or clearPoints clears extentValid; this const method
    // sets those cached fields, so repeated paints do not rescan the data.
    if (extentValid) return;
    extentValid = true;
    constexpr double inf = std::numeric_limits<double>::infinity();
    double x0 = inf, x1 = -inf, y0 = inf, y1 = -inf;
    const std::size_t n = y.size();
    // Fast path via valueRange. It falls back to a filtering loop only when valueRange finds
    // nothing or reports an infinite end.
    if (!valueRange(y.data(), n, y0, y1) || !std::isfinite(y0) || !std::isfinite(y1)) {
        // Infinities say nothing about where the data lies; leave them out (rare, slower).
        y0 = inf;
        y1 = -inf;
        for (const double v : y) {
            if (!std::isfinite(v)) continue;
            y0 = std::min(y0, v);
            y1 = std::max(y1, v);
        }
    }
    // For evenly spaced x only the two ends matter; min/max cover a negative stepX. An empty
    // series leaves the infinities, so it has no extent.
    if (x.empty()) {
        if (n > 0) {
            const double a = firstX;
            const double b = firstX + double(n - 1) * stepX;
            x0 = std::min(a, b);
            x1 = std::max(a, b);
        }
    } else if (sorted) {
        // NaN cannot be in a sorted series; infinities at the ends are left out.
        for (std::size_t i = 0; i < n && x0 == inf; ++i)
            if (std::isfinite(x[i])) x0 = x[i];
        // Because x rises, the first and last finite values from each end are the extremes, and
        // the scan stops as soon as each is found.
        for (std::size_t i = n; i > 0 && x1 == -inf; --i)
            if (std::isfinite(x[i - 1])) x1 = x[i - 1];
    } else {
        for (const double v : x) {
            if (!std::isfinite(v)) continue;
            x0 = std::min(x0, v);
            x1 = std::max(x1, v);
        }
    }
    // False when either direction has no finite value, for example an empty series or all-NaN y;
    // dataExtent then skips the series.
    hasExtent = x0 <= x1 && y0 <= y1;
    xMin = x0;
    xMax = x1;
    yMin = y0;
    yMax = y1;
}

TChart::TChart(QWidget* parent)
    : QWidget(parent), m_bottomAxis(*this, Qt::Horizontal), m_leftAxis(*this, Qt::Vertical) {
    // Every pixel is painted by paintEvent.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true); // for the crosshair
}

TChart::~TChart() = default;

void TChart::setTitle(const QString& title) {
    m_title = title;
    update();
}

void TChart::setTitleVisible(bool visible) {
    m_titleVisible = visible;
    update();
}

void TChart::setLegendVisible(bool visible) {
    m_legendVisible = visible;
    update();
}

// No repaint is needed: the directions are only read when a mouse drag starts.
void TChart::setPanning(Qt::Orientations directions) {
    m_panning = directions;
}

// Colours cycle by position, so the 11th series gets the first palette colour again. The return
// value is the index for the other series calls.
int TChart::addSeries(const QString& name) {
    Series s;
    s.name = name;
    s.color = QColor(kPalette[m_series.size() % kPalette.size()]);
    m_series.push_back(std::move(s));
    update();
    return int(m_series.size()) - 1;
}

// Indices returned by addSeries are no longer valid after this.
void TChart::clearSeries() {
    m_series.clear();
    update();
}

// Public accessors go through this bounds check and throw std::out_of_range for a bad index.
TChart::Series& TChart::series(int index) {
    if (index < 0 || index >= seriesCount()) throw std::out_of_range("series index out of range");
    return m_series[std::size_t(index)];
}

const TChart::Series& TChart::series(int index) const {
    if (index < 0 || index >= seriesCount()) throw std::out_of_range("series index out of range");
    return m_series[std::size_t(index)];
}

QString TChart::seriesName(int index) const {
    return series(index).name;
}

QColor TChart::seriesColor(int index) const {
    return series(index).color;
}

// Unchecked index, for internal loops only. An unnamed series is labelled by its zero-based index,
// for example "Series 0".
QString TChart::seriesLabel(std::size_t index) const {
    const QString& name = m_series[index].name;
    return name.isEmpty() ? QStringLiteral("Series %1").arg(index) : name;
}

bool TChart::isSeriesVisible(int index) const {
    return series(index).visible;
}

void TChart::setSeriesVisible(int index, bool visible) {
    series(index).visible = visible;
    update();
}

// x and y must each hold count values. Both are copied, so the caller's buffers can be freed
// afterwards.
void TChart::setPoints(int index, const double* x, const double* y, std::size_t count) {
    Series& s = series(index);
    s.y.assign(y, y + count);
    // Copy x and check its order in one pass over it.
    s.x.resize(count);
    double* to = s.x.data();
    bool sorted = true;
    double previous = -std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < count; ++i) {
        const double v = x[i];
        to[i] = v;
        sorted &= v >= previous; // false for NaN too
        previous = v;
    }
    s.sorted = sorted;
    s.extentValid = false;
    update();
}

// An empty x vector marks the evenly spaced form; updateExtent, drawSeries and pointX-based code
// branch on it. sorted is set only for a positive step.
void TChart::setPoints(int index, double firstX, double stepX, const double* y, std::size_t count) {
    Series& s = series(index);
    s.x.clear();
    s.y.assign(y, y + count);
    s.firstX = firstX;
    s.stepX = stepX;
    s.sorted = stepX > 0;
    s.extentValid = false;
    update();
}

// Points are dropped, but series, names, colours and visibility stay.
void TChart::clearPoints() {
    for (Series& s : m_series) {
        s.x.clear();
        s.y.clear();
        s.extentValid = false;
    }
    update();
}

// These are the ranges actually drawn: the effective axis ranges made finite and non-empty.
void TChart::displayRanges(double& xMin, double& xMax, double& yMin, double& yMax) const {
    m_bottomAxis.effectiveRange(xMin, xMax);
    m_leftAxis.effectiveRange(yMin, yMax);
    displayRange(xMin, xMax);
    displayRange(yMin, yMax);
}

// Takes the union over visible series that have an extent. lo and hi are left untouched when it
// returns false.
bool TChart::dataExtent(Qt::Orientation orientation, double& lo, double& hi) const {
    bool any = false;
    for (const Series& s : m_series) {
        if (!s.visible) continue;
        s.updateExtent();
        if (!s.hasExtent) continue;
        const double a = orientation == Qt::Horizontal ? s.xMin : s.yMin;
        const double b = orientation == Qt::Horizontal ? s.xMax : s.yMax;
        lo = any ? std::min(lo, a) : a;
        hi = any ? std::max(hi, b) : b;
        any = true;
    }
    return any;
}

QSize TChart::sizeHint() const {
    return {400, 250};
}

QSize TChart::minimumSizeHint() const {
    return {160, 100};
}

// Picks a step and its labels so that neighbouring labels do not overlap along the axis, retrying
// with larger steps up to 8 times.
TChart::Ticks TChart::makeTicks(const TChartAxis& axis, double lo, double hi, int pixels,
                                bool horizontal, const QFontMetrics& fm) const {
    Ticks t;
    const double span = hi - lo;
    const QString& format = axis.labelFormat();
    // Room a label needs along the axis.
    const auto needed = [&](int widest) {
        return horizontal ? widest + 3 * kPad : fm.height() + kPad;
    };
    // Label widths are only known once a step is chosen, so the end-value labels serve as a first
    // guess; vertical labels need only the line height.
    const int guess = horizontal ? std::max(fm.horizontalAdvance(formatFloatPattern(format, lo)),
                                            fm.horizontalAdvance(formatFloatPattern(format, hi)))
                                 : 0;
    // Example: 300 pixels with 40-pixel-wide labels need 40 + 18 = 58 pixels each, giving at most
    // 5 ticks.
    const int maxTicks = std::max(1, pixels / std::max(needed(guess), 1));
    double step = niceTickStep(span, maxTicks);
    const double increment = axis.increment();
    if (increment > 0) {
        // Keep the chosen increment unless its labels would overlap; then take the smallest
        // multiple of it (1, 2, 5, 10, ...) that fits.
        double k = 1;
        // Example: increment 0.1, span 10, maxTicks 5. k goes 1, 2, 5, 10, 20; at k = 20 the count
        // is 5, which is no longer above the limit, so the step is 2.
        while (span / (increment * k) > maxTicks && k < 1e15)
            k = nextNiceStep(k);
        step = increment * k;
    }

    for (int attempt = 0; attempt < 8; ++attempt) {
        t.step = step;
        t.values.clear();
        t.labels.clear();
        t.widest = 0;
        const double eps = 1e-9;
        // k0 and k1 are the first and last multiples of step inside [lo, hi]. eps lets an end that
        // is a multiple only up to rounding still get its tick.
        const double k0 = std::ceil(lo / step - eps);
        const double k1 = std::floor(hi / step + eps);
        // The 1000 cap bounds the work if lo and hi are far apart relative to step.
        for (double k = k0; k <= k1 && t.values.size() < 1000; ++k) {
            double v = k * step;
            // Snaps rounding residue near zero to an exact 0 so the label does not show a tiny
            // value or "-0".
            if (std::fabs(v) < step * eps) v = 0;
            t.values.push_back(v);
            t.labels.push_back(formatFloatPattern(format, v));
            t.widest = std::max(t.widest, fm.horizontalAdvance(t.labels.back()));
        }
        // The spacing between neighbouring ticks in pixels. It stops once labels fit or only two
        // ticks remain; with an increment the step doubles so it stays a multiple of it.
        const double spacing = span > 0 ? step / span * pixels : pixels;
        if (spacing >= needed(t.widest) || t.values.size() <= 2) break;
        step = increment > 0 ? step * 2 : nextNiceStep(step);
    }
    return t;
}

// Reduces the series into the reused member buffer m_points, maps it to pixels and draws it as a
// single polyline.
void TChart::drawSeries(QPainter& painter, const Series& s, const QRect& plot, double xMin,
                        double xMax, double yMin, double yMax) {
    const std::size_t n = s.y.size();
    if (n == 0) return;
    const int columns = plot.width();
    if (s.x.empty()) {
        reduceMinMax(s.firstX, s.stepX, s.y.data(), n, xMin, xMax, columns, m_points);
    } else if (s.sorted) {
        reduceMinMax(s.x.data(), s.y.data(), n, xMin, xMax, columns, m_points);
    } else {
        // Only rising x can be split into columns; anything else is drawn as it is.
        m_points.clear();
        for (std::size_t i = 0; i < n; ++i)
            m_points.emplace_back(s.x[i], s.y[i]);
    }

    // xMin maps to plot.left() and xMax to plot.right(), width - 1 pixels apart. displayRange
    // guarantees xMax > xMin, so this does not divide by zero.
    const double sx = (plot.width() - 1) / (xMax - xMin);
    const double sy = (plot.height() - 1) / (yMax - yMin);
    const double left = plot.left();
    const double bottom = plot.bottom();
    std::size_t count = 0;
    for (const QPointF& p : m_points) {
        const double px = left + (p.x() - xMin) * sx;
        const double py = bottom - (p.y() - yMin) * sy;
        // Compacts in place: count never passes the read position, so the surviving points end up
        // at the front of m_points.
        if (std::isnan(px) || std::isnan(py)) continue;
        m_points[count++] = QPointF(std::clamp(px, -kCoordLimit, kCoordLimit),
                                    std::clamp(py, -kCoordLimit, kCoordLimit));
    }
    if (count == 0) return;

    QPen pen(s.color, 1);
    pen.setCosmetic(true);
    painter.setPen(pen);
    // A polyline of one point would draw nothing, so a lone point is drawn on its own.
    if (count == 1)
        painter.drawPoint(m_points[0]);
    else
        painter.drawPolyline(m_points.data(), int(count));
}

// The order matters: heights fix the plot height, that fixes the y ticks, their widest label fixes
// the left margin, and only then is the plot width known for the x ticks.
TChart::PaintLayout TChart::paintLayout() const {
    const QFontMetrics fm = fontMetrics();
    QFont titleFont = font();
    titleFont.setBold(true);
    const QFontMetrics titleFm(titleFont);
    PaintLayout l;
    displayRanges(l.xMin, l.xMax, l.yMin, l.yMax);

    // Vertical layout first: it depends only on font heights.
    const bool showTitle = m_titleVisible && !m_title.isEmpty();
    int top = kPad;
    if (showTitle) {
        l.title = QRect(0, kPad, width(), titleFm.height());
        top += titleFm.height() + kPad;
    } else {
        top += fm.height() / 2; // room for the upper half of the top value label
    }
    // Value labels below the plot start clear of the lowest left-axis label, which is centred
    // on the bottom edge.
    const int xLabelGap = std::max(kTickLength + 2, fm.height() / 2 + 2);
    int bottomMargin = xLabelGap + fm.height() + kPad;
    if (!m_bottomAxis.title().isEmpty()) bottomMargin += fm.height() + 2;
    const int plotHeight = height() - top - bottomMargin;

    // At least one pixel is passed so makeTicks still works when the widget is too short.
    l.yTicks = makeTicks(m_leftAxis, l.yMin, l.yMax, std::max(plotHeight, 1), false, fm);

    int left = kPad + l.yTicks.widest + kTickLength + 3;
    if (!m_leftAxis.title().isEmpty()) left += fm.height() + kPad;

    int legendWidth = 0;
    if (m_legendVisible && !m_series.empty()) {
        int widest = 0;
        for (std::size_t i = 0; i < m_series.size(); ++i)
            widest = std::max(widest, fm.horizontalAdvance(seriesLabel(i)));
        legendWidth = kPad + kLegendKey + kPad + widest + kPad;
    }
    // The end labels are centred on the ends of the axis.
    const int halfFirst =
        fm.horizontalAdvance(formatFloatPattern(m_bottomAxis.labelFormat(), l.xMin)) / 2 + 4;
    const int halfLast =
        fm.horizontalAdvance(formatFloatPattern(m_bottomAxis.labelFormat(), l.xMax)) / 2 + 4;
    // The right margin leaves room for half of the last x label, which is centred on the right
    // edge, plus the legend when shown.
    int right = std::max(kPad, halfLast);
    if (legendWidth > 0) right += legendWidth + kPad;
    left = std::max(left, kPad + halfFirst);
    const int plotWidth = width() - left - right;
    // If the widget is too small the plot stays an empty QRect, and paintEvent then draws only the
    // title.
    if (plotWidth < 8 || plotHeight < 8) return l;

    l.plot = QRect(left, top, plotWidth, plotHeight);
    l.xTicks = makeTicks(m_bottomAxis, l.xMin, l.xMax, plotWidth, true, fm);
    l.xLabelTop = l.plot.bottom() + xLabelGap;

    // Legend: as many entries as fit beside the plot.
    if (legendWidth > 0) {
        l.legendLine = fm.height() + 2;
        // Example: plotHeight 200 with a 16-pixel line gives 194 / 16 = 12 entries. Series beyond
        // these are simply not listed.
        const int fitting = std::max(0, (plotHeight - kPad) / l.legendLine);
        l.legendEntries = std::min(fitting, seriesCount());
        if (l.legendEntries > 0)
            l.legend = QRect(width() - kPad - legendWidth, top, legendWidth,
                             l.legendEntries * l.legendLine + kPad);
    }
    return l;
}

// Stores the plot rectangle for the mouse and wheel handlers, which map pixels through it.
void TChart::paintEvent(QPaintEvent*) {
    const PaintLayout l = paintLayout();
    m_plotRect = l.plot;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(rect(), Qt::white);
    const QFontMetrics fm = fontMetrics();

    if (!l.title.isEmpty()) {
        QFont titleFont = font();
        titleFont.setBold(true);
        painter.setFont(titleFont);
        painter.setPen(kTextColor);
        painter.drawText(l.title, Qt::AlignCenter, m_title);
        painter.setFont(font());
    }
    // Without a plot rectangle there are no axes, series or legend to draw.
    if (l.plot.isEmpty()) return;

    drawAxes(painter, l, fm);
    // Series, cut at the plot edges.
    painter.save();
    painter.setClipRect(l.plot);
    for (const Series& s : m_series)
        if (s.visible) drawSeries(painter, s, l.plot, l.xMin, l.xMax, l.yMin, l.yMax);
    painter.restore();
    drawLegend(painter, l, fm);
    // m_overlays is false only while toImage grabs, keeping the band and crosshair out of the
    // image.
    if (m_overlays) drawOverlays(painter, l.plot, fm);
}

// Uses the same mapping as drawSeries, rounded to whole pixels so grid lines and ticks sit on
// pixel rows and columns.
void TChart::drawAxes(QPainter& painter, const PaintLayout& l, const QFontMetrics& fm) const {
    const QRect& plot = l.plot;
    const double sx = (plot.width() - 1) / (l.xMax - l.xMin);
    const double sy = (plot.height() - 1) / (l.yMax - l.yMin);
    const auto xPixel = [&](double v) { return int(std::lround(plot.left() + (v - l.xMin) * sx)); };
    const auto yPixel = [&](double v) {
        return int(std::lround(plot.bottom() - (v - l.yMin) * sy));
    };

    // Grid and ticks.
    QPen pen(kGridColor, 1);
    pen.setCosmetic(true);
    painter.setPen(pen);
    for (const double v : l.xTicks.values) {
        const int px = xPixel(v);
        painter.drawLine(px, plot.top(), px, plot.bottom());
    }
    for (const double v : l.yTicks.values) {
        const int py = yPixel(v);
        painter.drawLine(plot.left(), py, plot.right(), py);
    }
    pen.setColor(kFrameColor);
    painter.setPen(pen);
    // With a 1-pixel pen drawRect reaches one pixel beyond right() and bottom(). Moving only the
    // top-left corner therefore puts the frame just outside the plot on all four sides.
    painter.drawRect(plot.adjusted(-1, -1, 0, 0));
    for (const double v : l.xTicks.values) {
        const int px = xPixel(v);
        painter.drawLine(px, plot.bottom() + 1, px, plot.bottom() + kTickLength);
    }
    for (const double v : l.yTicks.values) {
        const int py = yPixel(v);
        painter.drawLine(plot.left() - kTickLength - 1, py, plot.left() - 2, py);
    }

    // Labels.
    painter.setPen(kTextColor);
    for (std::size_t i = 0; i < l.xTicks.values.size(); ++i) {
        const int px = xPixel(l.xTicks.values[i]);
        const int w = fm.horizontalAdvance(l.xTicks.labels[i]);
        // Each x label is centred horizontally on its tick.
        painter.drawText(px - w / 2, l.xLabelTop + fm.ascent(), l.xTicks.labels[i]);
    }
    const int yLabelRight = plot.left() - kTickLength - 3;
    for (std::size_t i = 0; i < l.yTicks.values.size(); ++i) {
        const int py = yPixel(l.yTicks.values[i]);
        const int w = fm.horizontalAdvance(l.yTicks.labels[i]);
        // Each y label is right-aligned against the ticks and centred vertically on its grid line.
        painter.drawText(yLabelRight - w, py - fm.height() / 2 + fm.ascent(), l.yTicks.labels[i]);
    }
    if (!m_bottomAxis.title().isEmpty()) {
        const QRect r(plot.left(), l.xLabelTop + fm.height() + 2, plot.width(), fm.height());
        painter.drawText(r, Qt::AlignHCenter | Qt::AlignTop, m_bottomAxis.title());
    }
    if (!m_leftAxis.title().isEmpty()) {
        painter.save();
        // Rotating by -90 degrees makes the title read bottom to top, centred on the plot's
        // vertical middle, kPad from the widget's left edge.
        painter.translate(kPad, plot.top() + plot.height() / 2);
        painter.rotate(-90);
        const QRect r(-plot.height() / 2, 0, plot.height(), fm.height());
        painter.drawText(r, Qt::AlignHCenter | Qt::AlignTop, m_leftAxis.title());
        painter.restore();
    }
}

void TChart::drawLegend(QPainter& painter, const PaintLayout& l, const QFontMetrics& fm) const {
    // Only the first legendEntries series are listed; paintLayout limited that count to what fits.
    if (l.legendEntries <= 0) return;
    const QRect& box = l.legend;
    painter.setPen(kFrameColor);
    painter.setBrush(Qt::white);
    painter.drawRect(box);
    painter.setBrush(Qt::NoBrush);
    for (int i = 0; i < l.legendEntries; ++i) {
        const Series& s = m_series[std::size_t(i)];
        const int y = box.top() + kPad / 2 + i * l.legendLine;
        const int mid = y + l.legendLine / 2;
        painter.fillRect(box.left() + kPad, mid - 1, kLegendKey, 3, s.color);
        // Hidden series stay in the legend, greyed.
        painter.setPen(s.visible ? kTextColor : QColor(Qt::gray));
        painter.drawText(box.left() + 2 * kPad + kLegendKey, y + 1 + fm.ascent(),
                         seriesLabel(std::size_t(i)));
    }
}

void TChart::drawOverlays(QPainter& painter, const QRect& plot, const QFontMetrics& fm) const {
    // The crosshair shows only while the mouse is over the plot; leaveEvent clears m_hasCursor.
    const bool crosshair = m_hasCursor && plot.contains(m_cursor);
    if (!m_banding && !crosshair) return;
    painter.save();
    painter.setClipRect(plot);
    QPen pen(QColor(0x40, 0x40, 0x40), 1, Qt::DashLine);
    pen.setCosmetic(true);
    painter.setPen(pen);
    if (m_banding) {
        painter.setBrush(QColor(0x1f, 0x77, 0xb4, 40));
        painter.drawRect(zoomBand());
        painter.setBrush(Qt::NoBrush);
    }
    if (crosshair) {
        painter.drawLine(plot.left(), m_cursor.y(), plot.right(), m_cursor.y());
        painter.drawLine(m_cursor.x(), plot.top(), m_cursor.x(), plot.bottom());

        // Below right of the cursor, or on whichever side keeps the box inside the plot.
        const QString text = readoutAt(m_cursor);
        const QSize size = fm.size(0, text) + QSize(2 * kPad, kPad);
        QRect box(m_cursor + QPoint(2 * kPad, 2 * kPad), size);
        // Each direction flips independently, so near the bottom-right corner the box goes
        // above-left of the cursor.
        if (box.right() > plot.right()) box.moveRight(m_cursor.x() - 2 * kPad);
        if (box.bottom() > plot.bottom()) box.moveBottom(m_cursor.y() - 2 * kPad);
        painter.setPen(QColor(0x60, 0x60, 0x60));
        painter.setBrush(QColor(255, 255, 255, 230));
        painter.drawRect(box);
        painter.setPen(Qt::black);
        painter.drawText(box.adjusted(kPad, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
    }
    painter.restore();
}

void TChart::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    // Any press cancels an unfinished band.
    m_banding = false;
    if (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ControlModifier) &&
        m_plotRect.contains(at)) {
        m_banding = true;
        m_bandStart = m_bandEnd = at;
        return;
    }
    if (event->button() != Qt::LeftButton || m_panning == Qt::Orientations() ||
        !m_plotRect.contains(at)) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_dragging = true;
    m_dragStart = at;
    // Panning measures the shift from the press point against these snapshot ranges, so each move
    // recomputes the ranges from the start.
    displayRanges(m_dragX0, m_dragX1, m_dragY0, m_dragY1);
    setCursor(Qt::ClosedHandCursor);
}

void TChart::mouseMoveEvent(QMouseEvent* event) {
    m_cursor = event->position().toPoint();
    m_hasCursor = true;
    // Every move repaints, because the crosshair follows the cursor even when no button is held.
    update();
    if (m_banding) {
        // The band end is clamped to the plot, so the band cannot zoom beyond the visible ranges.
        m_bandEnd = QPoint(std::clamp(m_cursor.x(), m_plotRect.left(), m_plotRect.right()),
                           std::clamp(m_cursor.y(), m_plotRect.top(), m_plotRect.bottom()));
        return;
    }
    if (!m_dragging || m_plotRect.isEmpty()) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    // The data follows the mouse: the ranges move the other way.
    const QPoint d = event->position().toPoint() - m_dragStart;
    if (m_panning & Qt::Horizontal) {
        // Example: range 0..100 across 501 pixels is 0.2 per pixel, so a 50-pixel drag to the
        // right gives a shift of 10 and the range -10..90. Vertically the shift is added, because
        // pixel y grows downward.
        const double shift = d.x() * (m_dragX1 - m_dragX0) / std::max(m_plotRect.width() - 1, 1);
        m_bottomAxis.setFixedRange(m_dragX0 - shift, m_dragX1 - shift);
    }
    if (m_panning & Qt::Vertical) {
        const double shift = d.y() * (m_dragY1 - m_dragY0) / std::max(m_plotRect.height() - 1, 1);
        m_leftAxis.setFixedRange(m_dragY0 + shift, m_dragY1 + shift);
    }
}

void TChart::mouseReleaseEvent(QMouseEvent* event) {
    // Each direction zooms on its own, so a thin horizontal band zooms only x.
    if (m_banding && event->button() == Qt::LeftButton) {
        m_banding = false;
        update();
        const QRect band = zoomBand();
        const QPointF topLeft = toData(band.topLeft());
        const QPointF bottomRight = toData(band.bottomRight());
        if (band.width() >= kMinBand) zoomTo(m_bottomAxis, topLeft.x(), bottomRight.x());
        // Pixel y grows downward, so the bottom corner gives the lower value.
        if (band.height() >= kMinBand) zoomTo(m_leftAxis, bottomRight.y(), topLeft.y());
        return;
    }
    if (!m_dragging || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // Panned ranges stay as they are after release; only resetZoom undoes them.
    m_dragging = false;
    unsetCursor();
}

// Zooming stops where the range would no longer be drawn as it is.
void TChart::zoomTo(TChartAxis& axis, double lo, double hi) {
    // Ranges too narrow to draw as they are are ignored, so zooming in simply stops there.
    if (drawable(lo, hi)) axis.setFixedRange(lo, hi);
}

// QRect::normalized() would move corners by a pixel when the band is drawn leftwards or up.
QRect TChart::zoomBand() const {
    return QRect(
        QPoint(std::min(m_bandStart.x(), m_bandEnd.x()), std::min(m_bandStart.y(), m_bandEnd.y())),
        QPoint(std::max(m_bandStart.x(), m_bandEnd.x()), std::max(m_bandStart.y(), m_bandEnd.y())));
}

void TChart::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_plotRect.contains(event->position().toPoint())) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    // A double-click in the plot returns both axes to their configured state.
    resetZoom();
}

void TChart::wheelEvent(QWheelEvent* event) {
    const QPoint angle = event->angleDelta();
    // Some systems turn a wheel with Shift held into a sideways one.
    const int delta = angle.y() != 0 ? angle.y() : angle.x();
    const QPointF at = event->position();
    const QRect& plot = m_plotRect;
    // Wheel zones: over the plot or anywhere below it within its width zooms x, beside it on the
    // left zooms y, and Shift turns the plot zone into y.
    const bool besidePlot = at.y() >= plot.top() && at.y() <= plot.bottom();
    const bool overPlotOrBottomAxis =
        at.x() >= plot.left() && at.x() <= plot.right() && at.y() >= plot.top();
    const bool overLeftAxis = at.x() < plot.left() && besidePlot;
    if (delta == 0 || plot.isEmpty() || !(overLeftAxis || overPlotOrBottomAxis)) {
        QWidget::wheelEvent(event);
        return;
    }
    const bool values = overLeftAxis || (event->modifiers() & Qt::ShiftModifier);
    TChartAxis& axis = values ? m_leftAxis : m_bottomAxis;
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    displayRanges(xMin, xMax, yMin, yMax);
    const double lo = values ? yMin : xMin;
    const double hi = values ? yMax : xMax;
    const QPointF centre = toData(at);
    const double c = values ? centre.y() : centre.x();
    // One 120-unit notch forward keeps 80% of the range around the value under the cursor.
    // Example: range 0..100 with c = 50 becomes 10..90; a notch back scales by 1.25.
    const double factor = std::pow(kWheelZoom, delta / 120.0);
    zoomTo(axis, c - (c - lo) * factor, c + (hi - c) * factor);
    event->accept();
}

void TChart::leaveEvent(QEvent* event) {
    // Hides the crosshair once the mouse leaves the widget.
    m_hasCursor = false;
    update();
    QWidget::leaveEvent(event);
}

void TChart::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    const auto add = [&](const QString& text, const std::function<void()>& handler) {
        // onSignal ties each handler to its action's triggered signal; menu.exec blocks until an
        // action is chosen or the menu closes.
        onSignal(this, menu.addAction(text), &QAction::triggered, handler);
    };
    add(tr("Auto range"), [this] { autoRange(); });
    add(tr("Auto range values only"), [this] { autoRange(Qt::Vertical); });
    add(tr("Reset zoom"), [this] { resetZoom(); });
    menu.addSeparator();
    add(tr("Copy as image"), [this] { copyImageToClipboard(); });
    add(tr("Save data as CSV..."), [this] { saveDataAsCsvAsked(); });
    menu.exec(event->globalPos());
}

// Undoes panning, zooming and autoRange, but not the public setters, because those called
// configure.
void TChart::resetZoom() {
    m_bottomAxis.restoreConfigured();
    m_leftAxis.restoreConfigured();
}

// x is set to the visible data's extent. y is fitted to the finite values of visible series that
// lie inside the resulting x range, with a 5% margin: values 0..10 give -0.5..10.5. With no such
// value y is left unchanged.
void TChart::autoRange(Qt::Orientations axes) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    double xLo = 0, xHi = 0;
    if (axes & Qt::Horizontal) {
        if (dataExtent(Qt::Horizontal, xLo, xHi)) m_bottomAxis.setFixedRange(xLo, xHi);
    }
    if (!(axes & Qt::Vertical)) return;
    m_bottomAxis.effectiveRange(xLo, xHi);
    double lo = inf, hi = -inf;
    for (const Series& s : m_series) {
        if (!s.visible) continue;
        for (std::size_t i = 0; i < s.y.size(); ++i) {
            const double x = s.pointX(i);
            const double v = s.y[i];
            if (x < xLo || x > xHi || !std::isfinite(v)) continue;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    }
    // lo > hi means no value qualified; a single value gives lo == hi with zero margin, which
    // displayRange widens when drawn.
    if (lo > hi) return;
    const double margin = (hi - lo) * kFitMargin;
    m_leftAxis.setFixedRange(lo - margin, hi + margin);
}

// This is the inverse of the pixel mapping in drawSeries, based on the ranges currently displayed
// and the plot rectangle stored by the last paint.
QPointF TChart::toData(QPointF pixel) const {
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    displayRanges(xMin, xMax, yMin, yMax);
    const QRect& plot = m_plotRect;
    return {xMin + (pixel.x() - plot.left()) * (xMax - xMin) / std::max(plot.width() - 1, 1),
            yMin + (plot.bottom() - pixel.y()) * (yMax - yMin) / std::max(plot.height() - 1, 1)};
}

// Builds two lines, x then y, each formatted like its axis labels and followed by the axis title
// when set.
QString TChart::readoutAt(QPoint pixel) const {
    const QPointF v = toData(pixel);
    const auto line = [](const char* name, const TChartAxis& axis, double value) {
        QString text = QLatin1String(name) + QStringLiteral(": ") +
                       formatFloatPattern(axis.labelFormat(), value);
        if (!axis.title().isEmpty()) text += QLatin1Char(' ') + axis.title();
        return text;
    };
    return line("x", m_bottomAxis, v.x()) + QLatin1Char('\n') + line("y", m_leftAxis, v.y());
}

QString TChart::readout() const {
    // Empty when the mouse is outside the plot or has left the widget.
    return m_hasCursor && m_plotRect.contains(m_cursor) ? readoutAt(m_cursor) : QString();
}

QImage TChart::toImage() {
    m_overlays = false;
    // grab() repaints the widget through paintEvent into a pixmap, so the flag must be off for
    // that call.
    const QImage image = grab().toImage();
    m_overlays = true;
    return image;
}

void TChart::copyImageToClipboard() {
    QGuiApplication::clipboard()->setImage(toImage());
}

namespace {

// A field is quoted only if it contains a comma, quote or line break; inner quotes are doubled.
// Text is converted to Latin-1.
QByteArray csvText(const QString& text) {
    QByteArray field = text.toLatin1();
    if (field.contains(',') || field.contains('"') || field.contains('\n') ||
        field.contains('\r')) {
        field.replace('"', "\"\"");
        field = '"' + field + '"';
    }
    return field;
}

void appendNumber(QByteArray& out, double v) {
    char buffer[32];
    // std::to_chars writes the shortest text that reads back to the same double, and 32 bytes is
    // enough for any double in that form.
    const auto result = std::to_chars(std::begin(buffer), std::end(buffer), v);
    out.append(buffer, result.ptr - buffer);
}

} // namespace

// Merges the visible series into one table, one line per distinct x step. Each line takes the
// smallest next x, and each series whose next point has that x fills its column and advances.
// Example: A at x 0, 1 and B at x 1, 2 give the lines "0,a0,", "1,a1,b1" and "2,,b2". Equal x
// values within one series produce separate lines.
QByteArray TChart::dataAsCsv() const {
    // Each visible series walked in x order; a line takes the lowest x any of them is at.
    struct Walk {
        const Series* s;
        bool reordered; // x not known to rise: the points in `order`, those without x left out
        std::vector<std::size_t> order;
        std::size_t next = 0;
        std::size_t count() const { return reordered ? order.size() : s->y.size(); }
        std::size_t index() const { return reordered ? order[next] : next; }
        double x() const { return s->pointX(index()); }
    };
    std::vector<Walk> walks;
    QByteArray out =
        csvText(m_bottomAxis.title().isEmpty() ? QStringLiteral("x") : m_bottomAxis.title());
    for (std::size_t i = 0; i < m_series.size(); ++i) {
        const Series& s = m_series[i];
        if (!s.visible) continue;
        out += ',' + csvText(seriesLabel(i));
        // Series whose x is not known to rise, or whose first x is not finite, are walked through
        // a sorted index list instead of in stored order.
        Walk w{&s, !s.sorted || !std::isfinite(s.pointX(0)), {}, 0};
        if (w.reordered) {
            for (std::size_t k = 0; k < s.y.size(); ++k)
                if (!std::isnan(s.pointX(k))) w.order.push_back(k);
            std::stable_sort(w.order.begin(), w.order.end(), [&s](std::size_t a, std::size_t b) {
                return s.pointX(a) < s.pointX(b);
            });
        }
        walks.push_back(std::move(w));
    }
    out += '\n';
    for (;;) {
        bool any = false;
        double x = 0;
        for (const Walk& w : walks) {
            if (w.next >= w.count()) continue;
            x = any ? std::min(x, w.x()) : w.x();
            any = true;
        }
        if (!any) break;
        appendNumber(out, x);
        for (Walk& w : walks) {
            out += ',';
            // A series whose next x differs, or that is exhausted, leaves an empty field on this
            // line.
            if (w.next >= w.count() || w.x() != x) continue;
            const double v = w.s->y[w.index()];
            // A NaN value leaves its field empty but still consumes the point.
            if (!std::isnan(v)) appendNumber(out, v);
            ++w.next;
        }
        out += '\n';
    }
    return out;
}

bool TChart::saveDataAsCsv(const QString& fileName, QString& error) const {
    QSaveFile file(fileName);
    const QByteArray data = dataAsCsv();
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any existing file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

void TChart::saveDataAsCsvAsked() {
    const QString fileName = dialogs().saveFileName(this, tr("Save data as CSV"), QString(),
                                                    tr("CSV files (*.csv);;All files (*)"));
    // An empty name means the dialog was cancelled.
    if (fileName.isEmpty()) return;
    QString error;
    if (!saveDataAsCsv(fileName, error))
        dialogs().showMessage(this, tr("Cannot write %1: %2").arg(fileName, error));
}

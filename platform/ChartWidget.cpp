#include "platform/ChartWidget.h"

#include "platform/ChartReduce.h"
#include "platform/NumberFormat.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <array>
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
// The raster engine misbehaves far outside the device; points beyond a plot edge only need
// to keep the direction of the line that leaves it.
constexpr double kCoordLimit = 1.0e5;

// A range that can be drawn: finite and not empty.
void displayRange(double& lo, double& hi) {
    if (!std::isfinite(lo) || !std::isfinite(hi)) {
        lo = 0;
        hi = 1;
        return;
    }
    if (hi - lo > std::max(std::fabs(lo), std::fabs(hi)) * 1e-12) return;
    const double d = lo == 0 ? 1.0 : std::fabs(lo) * 0.1;
    lo -= d;
    hi += d;
}

// The nice step after `step` (1 -> 2 -> 5 -> 10).
double nextNiceStep(double step) {
    const double mag = std::pow(10.0, std::floor(std::log10(step) + 1e-9));
    const double norm = step / mag;
    if (norm < 1.5) return 2 * mag;
    if (norm < 3.5) return 5 * mag;
    return 10 * mag;
}

} // namespace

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

void TChartAxis::setTitle(const QString& title) {
    m_title = title;
    m_chart.update();
}

void TChartAxis::setAutomatic(bool automatic) {
    setAutomaticMinimum(automatic);
    setAutomaticMaximum(automatic);
}

void TChartAxis::setAutomaticMinimum(bool automatic) {
    // An end that stops following the data stays where it was.
    if (m_autoMin && !automatic) m_min = minimum();
    m_autoMin = automatic;
    m_chart.update();
}

void TChartAxis::setAutomaticMaximum(bool automatic) {
    if (m_autoMax && !automatic) m_max = maximum();
    m_autoMax = automatic;
    m_chart.update();
}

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

void TChartAxis::setMinimum(double value) {
    if (!(value <= maximum()))
        throw std::invalid_argument("The axis minimum must not be greater than its maximum.");
    m_min = value;
    m_autoMin = false;
    m_chart.update();
}

void TChartAxis::setMaximum(double value) {
    if (!(value >= minimum()))
        throw std::invalid_argument("The axis maximum must not be less than its minimum.");
    m_max = value;
    m_autoMax = false;
    m_chart.update();
}

void TChartAxis::setRange(double minimum, double maximum) {
    if (!(minimum <= maximum))
        throw std::invalid_argument("The axis minimum must not be greater than its maximum.");
    setFixedRange(minimum, maximum);
}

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

void TChartAxis::setIncrement(double increment) {
    m_increment = increment > 0 && std::isfinite(increment) ? increment : 0;
    m_chart.update();
}

// ---------------------------------------------------------------------------------------------
// TChart

void TChart::Series::updateExtent() const {
    if (extentValid) return;
    extentValid = true;
    constexpr double inf = std::numeric_limits<double>::infinity();
    double x0 = inf, x1 = -inf, y0 = inf, y1 = -inf;
    const std::size_t n = y.size();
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
        for (std::size_t i = n; i > 0 && x1 == -inf; --i)
            if (std::isfinite(x[i - 1])) x1 = x[i - 1];
    } else {
        for (const double v : x) {
            if (!std::isfinite(v)) continue;
            x0 = std::min(x0, v);
            x1 = std::max(x1, v);
        }
    }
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

void TChart::setPanning(Qt::Orientations directions) {
    m_panning = directions;
}

int TChart::addSeries(const QString& name) {
    Series s;
    s.name = name;
    s.color = QColor(kPalette[m_series.size() % kPalette.size()]);
    m_series.push_back(std::move(s));
    update();
    return int(m_series.size()) - 1;
}

void TChart::clearSeries() {
    m_series.clear();
    update();
}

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

bool TChart::isSeriesVisible(int index) const {
    return series(index).visible;
}

void TChart::setSeriesVisible(int index, bool visible) {
    series(index).visible = visible;
    update();
}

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

void TChart::clearPoints() {
    for (Series& s : m_series) {
        s.x.clear();
        s.y.clear();
        s.extentValid = false;
    }
    update();
}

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

TChart::Ticks TChart::makeTicks(const TChartAxis& axis, double lo, double hi, int pixels,
                                bool horizontal, const QFontMetrics& fm) const {
    Ticks t;
    const double span = hi - lo;
    const QString& format = axis.labelFormat();
    // Room a label needs along the axis.
    const auto needed = [&](int widest) {
        return horizontal ? widest + 3 * kPad : fm.height() + kPad;
    };
    const int guess = horizontal ? std::max(fm.horizontalAdvance(formatFloatPattern(format, lo)),
                                            fm.horizontalAdvance(formatFloatPattern(format, hi)))
                                 : 0;
    const int maxTicks = std::max(1, pixels / std::max(needed(guess), 1));
    double step = niceTickStep(span, maxTicks);
    const double increment = axis.increment();
    if (increment > 0) {
        // Keep the chosen increment unless its labels would overlap; then take the smallest
        // multiple of it (1, 2, 5, 10, ...) that fits.
        double k = 1;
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
        const double k0 = std::ceil(lo / step - eps);
        const double k1 = std::floor(hi / step + eps);
        for (double k = k0; k <= k1 && t.values.size() < 1000; ++k) {
            double v = k * step;
            if (std::fabs(v) < step * eps) v = 0;
            t.values.push_back(v);
            t.labels.push_back(formatFloatPattern(format, v));
            t.widest = std::max(t.widest, fm.horizontalAdvance(t.labels.back()));
        }
        const double spacing = span > 0 ? step / span * pixels : pixels;
        if (spacing >= needed(t.widest) || t.values.size() <= 2) break;
        step = increment > 0 ? step * 2 : nextNiceStep(step);
    }
    return t;
}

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

    const double sx = (plot.width() - 1) / (xMax - xMin);
    const double sy = (plot.height() - 1) / (yMax - yMin);
    const double left = plot.left();
    const double bottom = plot.bottom();
    std::size_t count = 0;
    for (const QPointF& p : m_points) {
        const double px = left + (p.x() - xMin) * sx;
        const double py = bottom - (p.y() - yMin) * sy;
        if (std::isnan(px) || std::isnan(py)) continue;
        m_points[count++] = QPointF(std::clamp(px, -kCoordLimit, kCoordLimit),
                                    std::clamp(py, -kCoordLimit, kCoordLimit));
    }
    if (count == 0) return;

    QPen pen(s.color, 1);
    pen.setCosmetic(true);
    painter.setPen(pen);
    if (count == 1)
        painter.drawPoint(m_points[0]);
    else
        painter.drawPolyline(m_points.data(), int(count));
}

void TChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(rect(), Qt::white);

    const QFontMetrics fm = fontMetrics();
    QFont titleFont = font();
    titleFont.setBold(true);
    const QFontMetrics titleFm(titleFont);
    const QColor textColor(Qt::black);
    const QColor gridColor(0xe0, 0xe0, 0xe0);
    const QColor frameColor(0x60, 0x60, 0x60);

    double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    m_bottomAxis.effectiveRange(xMin, xMax);
    m_leftAxis.effectiveRange(yMin, yMax);
    displayRange(xMin, xMax);
    displayRange(yMin, yMax);

    // Vertical layout first: it depends only on font heights.
    const bool showTitle = m_titleVisible && !m_title.isEmpty();
    int top = kPad;
    if (showTitle)
        top += titleFm.height() + kPad;
    else
        top += fm.height() / 2; // room for the upper half of the top value label
    // Value labels below the plot start clear of the lowest left-axis label, which is centred
    // on the bottom edge.
    const int xLabelGap = std::max(kTickLength + 2, fm.height() / 2 + 2);
    int bottomMargin = xLabelGap + fm.height() + kPad;
    if (!m_bottomAxis.title().isEmpty()) bottomMargin += fm.height() + 2;
    const int plotHeight = height() - top - bottomMargin;

    const Ticks yTicks = makeTicks(m_leftAxis, yMin, yMax, std::max(plotHeight, 1), false, fm);

    int left = kPad + yTicks.widest + kTickLength + 3;
    if (!m_leftAxis.title().isEmpty()) left += fm.height() + kPad;

    int legendWidth = 0;
    if (m_legendVisible && !m_series.empty()) {
        int widest = 0;
        for (std::size_t i = 0; i < m_series.size(); ++i) {
            const QString& name = m_series[i].name;
            widest = std::max(
                widest,
                fm.horizontalAdvance(name.isEmpty() ? QStringLiteral("Series %1").arg(i) : name));
        }
        legendWidth = kPad + kLegendKey + kPad + widest + kPad;
    }
    // The end labels are centred on the ends of the axis.
    const int halfFirst =
        fm.horizontalAdvance(formatFloatPattern(m_bottomAxis.labelFormat(), xMin)) / 2 + 4;
    const int halfLast =
        fm.horizontalAdvance(formatFloatPattern(m_bottomAxis.labelFormat(), xMax)) / 2 + 4;
    int right = std::max(kPad, halfLast);
    if (legendWidth > 0) right += legendWidth + kPad;
    left = std::max(left, kPad + halfFirst);
    const int plotWidth = width() - left - right;

    if (showTitle) {
        painter.setFont(titleFont);
        painter.setPen(textColor);
        painter.drawText(QRect(0, kPad, width(), titleFm.height()), Qt::AlignCenter, m_title);
        painter.setFont(font());
    }
    if (plotWidth < 8 || plotHeight < 8) {
        m_plotRect = QRect();
        return;
    }
    const QRect plot(left, top, plotWidth, plotHeight);
    m_plotRect = plot;

    const Ticks xTicks = makeTicks(m_bottomAxis, xMin, xMax, plotWidth, true, fm);
    const double sx = (plotWidth - 1) / (xMax - xMin);
    const double sy = (plotHeight - 1) / (yMax - yMin);
    const auto xPixel = [&](double v) { return int(std::lround(plot.left() + (v - xMin) * sx)); };
    const auto yPixel = [&](double v) { return int(std::lround(plot.bottom() - (v - yMin) * sy)); };

    // Grid and ticks.
    QPen pen(gridColor, 1);
    pen.setCosmetic(true);
    painter.setPen(pen);
    for (const double v : xTicks.values) {
        const int px = xPixel(v);
        painter.drawLine(px, plot.top(), px, plot.bottom());
    }
    for (const double v : yTicks.values) {
        const int py = yPixel(v);
        painter.drawLine(plot.left(), py, plot.right(), py);
    }
    pen.setColor(frameColor);
    painter.setPen(pen);
    painter.drawRect(plot.adjusted(-1, -1, 0, 0));
    for (const double v : xTicks.values) {
        const int px = xPixel(v);
        painter.drawLine(px, plot.bottom() + 1, px, plot.bottom() + kTickLength);
    }
    for (const double v : yTicks.values) {
        const int py = yPixel(v);
        painter.drawLine(plot.left() - kTickLength - 1, py, plot.left() - 2, py);
    }

    // Labels.
    painter.setPen(textColor);
    const int xLabelTop = plot.bottom() + xLabelGap;
    for (std::size_t i = 0; i < xTicks.values.size(); ++i) {
        const int px = xPixel(xTicks.values[i]);
        const int w = fm.horizontalAdvance(xTicks.labels[i]);
        painter.drawText(px - w / 2, xLabelTop + fm.ascent(), xTicks.labels[i]);
    }
    const int yLabelRight = plot.left() - kTickLength - 3;
    for (std::size_t i = 0; i < yTicks.values.size(); ++i) {
        const int py = yPixel(yTicks.values[i]);
        const int w = fm.horizontalAdvance(yTicks.labels[i]);
        painter.drawText(yLabelRight - w, py - fm.height() / 2 + fm.ascent(), yTicks.labels[i]);
    }
    if (!m_bottomAxis.title().isEmpty()) {
        const QRect r(plot.left(), xLabelTop + fm.height() + 2, plot.width(), fm.height());
        painter.drawText(r, Qt::AlignHCenter | Qt::AlignTop, m_bottomAxis.title());
    }
    if (!m_leftAxis.title().isEmpty()) {
        painter.save();
        painter.translate(kPad, plot.top() + plot.height() / 2);
        painter.rotate(-90);
        const QRect r(-plot.height() / 2, 0, plot.height(), fm.height());
        painter.drawText(r, Qt::AlignHCenter | Qt::AlignTop, m_leftAxis.title());
        painter.restore();
    }

    // Series, cut at the plot edges.
    painter.save();
    painter.setClipRect(plot);
    for (const Series& s : m_series)
        if (s.visible) drawSeries(painter, s, plot, xMin, xMax, yMin, yMax);
    painter.restore();

    // Legend: as many entries as fit beside the plot.
    if (legendWidth > 0) {
        const int lineHeight = fm.height() + 2;
        const int fitting = std::max(0, (plot.height() - kPad) / lineHeight);
        const int shown = std::min(fitting, seriesCount());
        if (shown > 0) {
            const QRect box(width() - kPad - legendWidth, plot.top(), legendWidth,
                            shown * lineHeight + kPad);
            painter.setPen(frameColor);
            painter.setBrush(Qt::white);
            painter.drawRect(box);
            painter.setBrush(Qt::NoBrush);
            for (int i = 0; i < shown; ++i) {
                const Series& s = m_series[std::size_t(i)];
                const int y = box.top() + kPad / 2 + i * lineHeight;
                const int mid = y + lineHeight / 2;
                painter.fillRect(box.left() + kPad, mid - 1, kLegendKey, 3, s.color);
                painter.setPen(s.visible ? textColor : QColor(Qt::gray));
                painter.drawText(box.left() + 2 * kPad + kLegendKey, y + 1 + fm.ascent(),
                                 s.name.isEmpty() ? QStringLiteral("Series %1").arg(i) : s.name);
            }
        }
    }
}

void TChart::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || m_panning == Qt::Orientations() ||
        !m_plotRect.contains(event->position().toPoint())) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_dragging = true;
    m_dragStart = event->position().toPoint();
    m_bottomAxis.effectiveRange(m_dragX0, m_dragX1);
    m_leftAxis.effectiveRange(m_dragY0, m_dragY1);
    displayRange(m_dragX0, m_dragX1);
    displayRange(m_dragY0, m_dragY1);
    setCursor(Qt::ClosedHandCursor);
}

void TChart::mouseMoveEvent(QMouseEvent* event) {
    if (!m_dragging || m_plotRect.isEmpty()) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    // The data follows the mouse: the ranges move the other way.
    const QPoint d = event->position().toPoint() - m_dragStart;
    if (m_panning & Qt::Horizontal) {
        const double shift = d.x() * (m_dragX1 - m_dragX0) / std::max(m_plotRect.width() - 1, 1);
        m_bottomAxis.setFixedRange(m_dragX0 - shift, m_dragX1 - shift);
    }
    if (m_panning & Qt::Vertical) {
        const double shift = d.y() * (m_dragY1 - m_dragY0) / std::max(m_plotRect.height() - 1, 1);
        m_leftAxis.setFixedRange(m_dragY0 + shift, m_dragY1 + shift);
    }
}

void TChart::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_dragging || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_dragging = false;
    unsetCursor();
}

#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPointF>
#include <QString>
#include <QWidget>

#include <cstddef>
#include <vector>

class QAction;
class TChart;

// Smallest step of the form 1, 2 or 5 times a power of ten that splits `span` into at most
// `maxTicks` intervals.
double niceTickStep(double span, int maxTicks);

// One axis of a TChart. Each end of the range is either fixed or follows the visible data,
// so "fixed minimum, automatic maximum" is one end fixed and the other automatic.
class TChartAxis {
public:
    TChartAxis(const TChartAxis&) = delete;
    TChartAxis& operator=(const TChartAxis&) = delete;

    QString title() const { return m_title; }
    void setTitle(const QString& title);

    bool isAutomaticMinimum() const { return m_autoMin; }
    bool isAutomaticMaximum() const { return m_autoMax; }
    void setAutomatic(bool automatic); // both ends
    void setAutomaticMinimum(bool automatic);
    void setAutomaticMaximum(bool automatic);

    // The range in effect: fixed ends as set, automatic ends from the visible series.
    double minimum() const;
    double maximum() const;
    // Setting an end fixes it. A minimum above the maximum (or a maximum below the minimum)
    // is refused with std::invalid_argument and leaves the range as it was.
    void setMinimum(double value);
    void setMaximum(double value);
    void setRange(double minimum, double maximum);
    // The width of the range the program last set, whatever zooming shows now.
    double configuredSpan() const { return m_configured.max - m_configured.min; }

    // Picture of the tick labels, see formatFloatPattern().
    QString labelFormat() const { return m_labelFormat; }
    void setLabelFormat(const QString& format);

    // Distance between ticks; 0 chooses a nice step. A step too fine for the axis length is
    // widened so that labels do not overlap.
    double increment() const { return m_increment; }
    void setIncrement(double increment);

private:
    friend class TChart;
    TChartAxis(TChart& chart, Qt::Orientation orientation);
    void setFixedRange(double minimum, double maximum); // used by the mouse, never throws
    void effectiveRange(double& lo, double& hi) const;
    // The setters above make the range as it then stands the configured one, which a double
    // click goes back to; what the mouse does changes only the range in effect.
    void configure();
    void restoreConfigured();

    TChart& m_chart;
    const Qt::Orientation m_orientation;
    QString m_title;
    QString m_labelFormat = QStringLiteral("0.###");
    double m_min = 0;
    double m_max = 100;
    double m_increment = 0;
    bool m_autoMin = false;
    bool m_autoMax = false;
    struct Configured {
        double min, max;
        bool autoMin, autoMax;
    } m_configured{m_min, m_max, m_autoMin, m_autoMax};
};

// Live line chart: several line series over a bottom (x) and a left (y) axis, drawn with
// 1-pixel pens. Series with far more points than the plot has pixel columns are reduced to
// each column's minimum and maximum before drawing. Every change only requests a repaint.
//
// The mouse, on the plot:
// - left drag pans (see setPanning());
// - Ctrl + left drag draws a rectangle that both axes zoom to on release; an axis whose side
//   of it is shorter than 4 pixels keeps its range, so a flat band zooms x alone;
// - the wheel zooms the bottom axis around the cursor; with Shift held, or over the left
//   axis' labels, the left axis around the cursor (one notch forward: 80 % of the range);
// - a double click goes back to the configured ranges (the ones last set through the axes'
//   setters, not by the mouse);
// - moving shows a crosshair and the x and value under the cursor, in the axes' label
//   formats with their titles as units;
// - the right button opens a menu: auto range, values only, configured ranges, copy as
//   image, save data as CSV.
// Zooming, panning and auto range fix the ends they change, as setRange() does.
class TChart : public QWidget {
    Q_OBJECT
public:
    explicit TChart(QWidget* parent = nullptr);
    ~TChart() override;

    void setTitle(const QString& title);
    void setTitleVisible(bool visible);

    // Names and colour keys of the series, right of the plot.
    void setLegendVisible(bool visible);

    // Directions in which dragging with the left mouse button moves the axis ranges.
    void setPanning(Qt::Orientations directions);

    TChartAxis& bottomAxis() { return m_bottomAxis; }
    const TChartAxis& bottomAxis() const { return m_bottomAxis; }
    TChartAxis& leftAxis() { return m_leftAxis; }
    const TChartAxis& leftAxis() const { return m_leftAxis; }

    // Series take the next colour of a fixed palette; the returned index addresses them.
    int addSeries(const QString& name = {});
    void clearSeries(); // removes every series; colours start over
    int seriesCount() const { return int(m_series.size()); }
    QString seriesName(int index) const;
    QColor seriesColor(int index) const;
    // The values of a series as last set.
    const std::vector<double>& seriesValues(int index) const { return series(index).y; }
    bool isSeriesVisible(int index) const;
    void setSeriesVisible(int index, bool visible);

    // Replaces the points of a series by copies of the arrays.
    void setPoints(int index, const double* x, const double* y, std::size_t count);
    // Evenly spaced points: x = firstX + i * stepX.
    void setPoints(int index, double firstX, double stepX, const double* y, std::size_t count);
    void clearPoints(); // empties every series, keeps the series

    // Both axes back to their configured ranges.
    void resetZoom();
    // Fixes the axes to the visible series' data: the bottom axis to its x extent, the left
    // axis to the values within the bottom axis' range, with 5 % of their span added at
    // either end. An axis without such data keeps its range.
    void autoRange(Qt::Orientations axes = Qt::Horizontal | Qt::Vertical);

    // Where a paint puts the chart's parts at the widget's size, font and content, in widget
    // coordinates: empty where a part is not shown (the plot when there is no room for it),
    // and as many legend entries as fit beside the plot.
    struct Layout {
        QRect title;
        QRect plot;
        QRect legend;
        int legendEntries = 0;
    };
    Layout partsLayout() const { return paintLayout(); }

    // The plot as last painted, in widget coordinates; empty before the first paint.
    QRect plotArea() const { return m_plotRect; }
    // The crosshair's text: "x: <x> <bottom title>" and "y: <value> <left title>" on two
    // lines; empty while the mouse is not over the plot.
    QString readout() const;

    // The chart as shown, without crosshair or zoom rectangle.
    QImage toImage();
    void copyImageToClipboard();
    // The visible series' points as comma-separated text: a header line with the bottom
    // axis' title (or "x") and the series names, then one line per x in rising order that
    // holds every series' value at that x. Series on different x grids share the lines of
    // the x they have in common; a cell is empty where a series has no point at that x or
    // its value is not a number. Numbers in the shortest form that reads back exactly, with
    // a '.' decimal point; text in Latin-1.
    QByteArray dataAsCsv() const;
    // Replaces the file atomically; on failure returns false and says why in `error`.
    bool saveDataAsCsv(const QString& fileName, QString& error) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    friend class TChartAxis;

    struct Series {
        QString name;
        QColor color;
        bool visible = true;
        std::vector<double> x; // empty when evenly spaced
        std::vector<double> y;
        double firstX = 0;
        double stepX = 1;
        bool sorted = true; // x never falls, so the series can be reduced
        double pointX(std::size_t i) const { return x.empty() ? firstX + double(i) * stepX : x[i]; }
        // Extent of the finite points, computed when first asked for.
        mutable bool extentValid = false;
        mutable bool hasExtent = false;
        mutable double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
        void updateExtent() const;
    };

    struct Ticks {
        double step = 1;
        std::vector<double> values;
        std::vector<QString> labels;
        int widest = 0;
    };

    // The layout with what painting needs besides the rectangles.
    struct PaintLayout : Layout {
        double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
        Ticks xTicks, yTicks;
        int xLabelTop = 0; // the value labels below the plot
        int legendLine = 0;
    };
    PaintLayout paintLayout() const;
    void drawAxes(QPainter& painter, const PaintLayout& l, const QFontMetrics& fm) const;
    void drawLegend(QPainter& painter, const PaintLayout& l, const QFontMetrics& fm) const;

    Series& series(int index);
    const Series& series(int index) const;
    QString seriesLabel(std::size_t index) const; // the name, or a stand-in for none
    // The ranges a paint draws: those in effect, widened where empty or not finite.
    void displayRanges(double& xMin, double& xMax, double& yMin, double& yMax) const;
    // Data coordinates of a point of the plot as last painted.
    QPointF toData(QPointF pixel) const;
    QString readoutAt(QPoint pixel) const;
    QRect zoomBand() const;
    static void zoomTo(TChartAxis& axis, double lo, double hi);
    void drawOverlays(QPainter& painter, const QRect& plot, const QFontMetrics& fm) const;
    void saveDataAsCsvAsked();
    // Extent of the visible series' data along one axis; false when there is none.
    bool dataExtent(Qt::Orientation orientation, double& lo, double& hi) const;
    void drawSeries(QPainter& painter, const Series& s, const QRect& plot, double xMin, double xMax,
                    double yMin, double yMax);
    Ticks makeTicks(const TChartAxis& axis, double lo, double hi, int pixels, bool horizontal,
                    const QFontMetrics& fm) const;

    TChartAxis m_bottomAxis;
    TChartAxis m_leftAxis;
    std::vector<Series> m_series;
    QString m_title;
    bool m_titleVisible = true;
    bool m_legendVisible = false;
    Qt::Orientations m_panning = Qt::Horizontal | Qt::Vertical;

    // Panning state.
    bool m_dragging = false;
    QPoint m_dragStart;
    double m_dragX0 = 0, m_dragX1 = 0, m_dragY0 = 0, m_dragY1 = 0;
    QRect m_plotRect; // of the last paint, for mapping mouse moves to data

    // Zoom rectangle and crosshair.
    bool m_banding = false;
    QPoint m_bandStart, m_bandEnd;
    bool m_hasCursor = false;
    QPoint m_cursor;
    bool m_overlays = true; // off while the chart is taken as an image

    std::vector<QPointF> m_points; // reused by every series of every frame
};

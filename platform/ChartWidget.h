#pragma once

#include <QColor>
#include <QPointF>
#include <QString>
#include <QWidget>

#include <cstddef>
#include <vector>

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
    void setFixedRange(double minimum, double maximum); // used by panning, never throws
    void effectiveRange(double& lo, double& hi) const;

    TChart& m_chart;
    const Qt::Orientation m_orientation;
    QString m_title;
    QString m_labelFormat = QStringLiteral("0.###");
    double m_min = 0;
    double m_max = 100;
    double m_increment = 0;
    bool m_autoMin = false;
    bool m_autoMax = false;
};

// Live line chart: several line series over a bottom (x) and a left (y) axis, drawn with
// 1-pixel pens. Series with far more points than the plot has pixel columns are reduced to
// each column's minimum and maximum before drawing. Every change only requests a repaint.
class TChart : public QWidget {
    Q_OBJECT
public:
    explicit TChart(QWidget* parent = nullptr);
    ~TChart() override;

    QString title() const { return m_title; }
    void setTitle(const QString& title);
    bool isTitleVisible() const { return m_titleVisible; }
    void setTitleVisible(bool visible);

    // Names and colour keys of the series, right of the plot.
    bool isLegendVisible() const { return m_legendVisible; }
    void setLegendVisible(bool visible);

    // Directions in which dragging with the left mouse button moves the axis ranges.
    Qt::Orientations panning() const { return m_panning; }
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

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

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

    Series& series(int index);
    const Series& series(int index) const;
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

    std::vector<QPointF> m_points; // reused by every series of every frame
};

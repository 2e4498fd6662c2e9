// Cost of one live-chart frame: hand every series its points, then paint the chart into an
// image, beside a plain QPainter polyline of the same points without reduction.
// Arguments: series count, points per series.

#include "platform/ChartWidget.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPen>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// The chart and both target images share this size, so every benchmark paints the same 1000 by 500
// pixel area and the plain polyline maps its points onto exactly that rectangle.
constexpr int kWidth = 1000;
constexpr int kHeight = 500;

// A sine per series with a little deterministic noise on it, within +-10.
std::vector<std::vector<double>> makeSamples(int series, int points) {
    // A linear congruential step on a fixed seed of 1 gives identical noise on every run; the
    // state carries on across series, so each series gets its own noise. The top 24 bits over 2^24
    // give [0, 1), so noise lies in [-0.5, 0.5) and each value within +-8.5, inside the fixed
    // -10..10 axis. 6.283 times 5 puts five periods across the points, and s * 0.3 shifts each
    // series' phase.
    const auto n = static_cast<std::size_t>(points);
    std::vector<std::vector<double>> ys(static_cast<std::size_t>(series), std::vector<double>(n));
    unsigned state = 1;
    for (int s = 0; s < series; ++s) {
        for (int i = 0; i < points; ++i) {
            state = state * 1664525u + 1013904223u;
            const double noise = double(state >> 8) / double(1u << 24) - 0.5;
            ys[std::size_t(s)][std::size_t(i)] =
                8.0 * std::sin(6.283 * 5 * i / points + s * 0.3) + noise;
        }
    }
    return ys;
}

// Series are added in order, so setPoints later addresses them by the same index s; the bottom
// axis spans 0 to points - 1 to match x values that are the sample indices.
void configure(TChart& chart, int series, int points, bool automaticY) {
    chart.resize(kWidth, kHeight);
    chart.setTitle("ADC Test");
    chart.bottomAxis().setRange(0, points - 1);
    chart.leftAxis().setLabelFormat("0.000###");
    chart.leftAxis().setTitle("V");
    if (automaticY)
        chart.leftAxis().setAutomatic(true);
    else
        chart.leftAxis().setRange(-10, 10);
    for (int s = 0; s < series; ++s)
        chart.addSeries(QStringLiteral("CH #%1").arg(s));
}

// Evenly spaced samples, fixed ranges: what the reading threads hand to the analog chart.
void BM_ChartFrame(benchmark::State& state) {
    const int series = int(state.range(0));
    const int points = int(state.range(1));
    // The samples are built once, outside the timed loop, so only handing over points and painting
    // are measured.
    const auto ys = makeSamples(series, points);
    TChart chart;
    configure(chart, series, points, false);
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        for (int s = 0; s < series; ++s)
            chart.setPoints(s, 0.0, 1.0, ys[std::size_t(s)].data(), std::size_t(points));
        // Each iteration hands over every series again before rendering, so a frame's cost
        // includes both steps.
        chart.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    // Items are points handed over, so the reported rate reads as points per second across all
    // series.
    state.SetItemsProcessed(state.iterations() * series * points);
}

// Explicit x arrays and an automatic value axis: the extra passes over the data.
void BM_ChartFrameXY(benchmark::State& state) {
    const int series = int(state.range(0));
    const int points = int(state.range(1));
    const auto ys = makeSamples(series, points);
    std::vector<double> x(static_cast<std::size_t>(points));
    for (int i = 0; i < points; ++i)
        x[std::size_t(i)] = i;
    TChart chart;
    configure(chart, series, points, true);
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        for (int s = 0; s < series; ++s)
            chart.setPoints(s, x.data(), ys[std::size_t(s)].data(), std::size_t(points));
        chart.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(state.iterations() * series * points);
}

// Every point mapped and drawn as one 1-pixel polyline per series, no axes.
void BM_PlainPolyline(benchmark::State& state) {
    const int series = int(state.range(0));
    const int points = int(state.range(1));
    const auto ys = makeSamples(series, points);
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    std::vector<QPointF> mapped(static_cast<std::size_t>(points));
    // sx spreads indices 0..points-1 over 0..999 pixels (points 100: 999 / 99, about 10.1 px a
    // step); sy maps 20 V over 499 px, so y = -10 lands on row 499 at the bottom and y = 10 on row
    // 0. frameArgs keeps points at 100 or more.
    const double sx = (kWidth - 1.0) / (points - 1);
    const double sy = (kHeight - 1.0) / 20.0;
    for (auto _ : state) {
        QPainter painter(&image);
        painter.fillRect(image.rect(), Qt::white);
        for (int s = 0; s < series; ++s) {
            const std::vector<double>& y = ys[std::size_t(s)];
            for (int i = 0; i < points; ++i)
                mapped[std::size_t(i)] =
                    QPointF(i * sx, (kHeight - 1) - (y[std::size_t(i)] + 10) * sy);
            // Stepping the hue by 37 degrees gives each series its own colour (series 10: 370 mod
            // 360 = 10); a cosmetic pen stays one pixel wide.
            QPen pen(QColor::fromHsv(s * 37 % 360, 255, 200), 1);
            pen.setCosmetic(true);
            painter.setPen(pen);
            painter.drawPolyline(mapped.data(), points);
        }
        // Painting is ended before DoNotOptimize, so the measured image is complete.
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(state.iterations() * series * points);
}

// Two series counts times four point counts give eight argument pairs per benchmark, reported in
// milliseconds.
void frameArgs(benchmark::internal::Benchmark* b) {
    for (const int series : {8, 32})
        for (const int points : {100, 1000, 10000, 100000})
            b->Args({series, points});
    b->ArgNames({"series", "points"})->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_ChartFrame)->Apply(frameArgs);
BENCHMARK(BM_ChartFrameXY)->Apply(frameArgs);
BENCHMARK(BM_PlainPolyline)->Apply(frameArgs);

} // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

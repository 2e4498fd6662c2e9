// The data pages of the main window: what a configured group puts on them (series, series
// lists, grid rows, visible pages), series visibility, and the bottom-axis range editor of
// the analog chart.

#include "main/fMain.h"

#include "acquisition/BitsToText.h"
#include "board/BoardLibrary.h"
#include "platform/Convert.h"
#include "platform/Dialogs.h"
#include "platform/NumberFormat.h"
#include "platform/WindowKit.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>

#include <algorithm>
#include <functional>
#include <utility>

namespace {

// Counter kinds below this one count or time something the counter page shows.
constexpr int32_t kFirstKindWithoutCounterPage = 13;

// Which end of the bottom axis the editor is changing.
constexpr int kTagMaximum = 1;
constexpr int kTagMinimum = 2;
const char* const kTagProperty = "Tag";

// A series list item is the colour key of its series: the text in the series' colour on the
// list's own background, also when selected, so the key never turns into highlight colours.
class SeriesKeyDelegate final : public QStyledItemDelegate {
public:
    SeriesKeyDelegate(const TChart& chart, QObject* parent)
        : QStyledItemDelegate(parent), m_chart(chart) {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->state &= ~QStyle::State_Selected;
        if (index.row() < m_chart.seriesCount())
            option->palette.setColor(QPalette::Text, m_chart.seriesColor(index.row()));
    }

private:
    const TChart& m_chart;
};

// A transparent hot spot over one end of a chart's bottom axis. It keeps itself in the
// chart's bottom-left or bottom-right corner as the chart is resized.
class AxisEndLabel final : public QLabel {
public:
    AxisEndLabel(const char* name, Qt::AlignmentFlag corner, int width, QWidget* chart,
                 std::function<void(const QPoint&)> onMouseDown)
        : QLabel(chart), m_corner(corner), m_onMouseDown(std::move(onMouseDown)) {
        setObjectName(QString::fromLatin1(name));
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_TranslucentBackground);
        // Tall enough to cover the axis' value labels below the plot.
        resize(width, fontMetrics().height() + 12);
        chart->installEventFilter(this);
        place();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parent() && event->type() == QEvent::Resize) place();
        return false;
    }
    void mousePressEvent(QMouseEvent* event) override {
        event->accept();
        m_onMouseDown(event->position().toPoint());
    }

private:
    void place() {
        const QWidget* chart = parentWidget();
        move(m_corner == Qt::AlignLeft ? 0 : chart->width() - width(), chart->height() - height());
    }

    const Qt::AlignmentFlag m_corner;
    const std::function<void(const QPoint&)> m_onMouseDown;
};

// The axis value editor: every key goes to the window's handler first; Enter and Escape end
// there, other keys edit the text.
class AxisValueEdit final : public QLineEdit {
public:
    AxisValueEdit(QWidget* parent, std::function<void(int)> onKeyDown)
        : QLineEdit(parent), m_onKeyDown(std::move(onKeyDown)) {}

protected:
    void keyPressEvent(QKeyEvent* event) override {
        m_onKeyDown(event->key());
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            event->accept();
            return;
        default:
            QLineEdit::keyPressEvent(event);
        }
    }

private:
    const std::function<void(int)> m_onKeyDown;
};

QTableWidgetItem* cell(const QString& text) {
    return new QTableWidgetItem(text);
}

// Opens the editor where the label was pressed, kept inside the chart so that it is never
// cut off at the right end, with the axis end's value rounded to an integer, all selected.
void openAxisEditor(QLineEdit& edit, const QLabel& label, const QPoint& position, int tag,
                    double value) {
    const QWidget& chart = *edit.parentWidget();
    const QPoint at = label.pos() + position;
    edit.move(std::clamp(at.x(), 0, std::max(0, chart.width() - edit.width())),
              std::clamp(at.y(), 0, std::max(0, chart.height() - edit.height())));
    edit.setProperty(kTagProperty, tag);
    edit.show();
    edit.raise();
    edit.setText(formatFloatPattern(QStringLiteral("0"), value));
    edit.selectAll();
    edit.setFocus();
}

} // namespace

void TfrmMain::buildChartPageInput() {
    lblBottomAxisMin =
        new AxisEndLabel("lblBottomAxisMin", Qt::AlignLeft, 46, Chart1, [this](const QPoint& p) {
            runGuarded(this, [this, p] { lblBottomAxisMinMouseDown(p); });
        });
    lblBottomAxisMax =
        new AxisEndLabel("lblBottomAxisMax", Qt::AlignRight, 47, Chart1, [this](const QPoint& p) {
            runGuarded(this, [this, p] { lblBottomAxisMaxMouseDown(p); });
        });
    txtAxisValue = new AxisValueEdit(
        Chart1, [this](int key) { runGuarded(this, [this, key] { txtAxisValueKeyDown(key); }); });
    txtAxisValue->setObjectName(QStringLiteral("txtAxisValue"));
    txtAxisValue->setFixedWidth(80);
    txtAxisValue->hide();

    lstSeriesList->setItemDelegate(new SeriesKeyDelegate(*Chart1, lstSeriesList));
    lstSeriesList->setUniformItemSizes(true);
    onSignal(this, lstSeriesList, &QListWidget::itemChanged,
             [this](QListWidgetItem* item) { lstSeriesListClickCheck(lstSeriesList->row(item)); });
    onSignal(this, PageControl, &QTabWidget::currentChanged, [this](int index) {
        if (index == PageCounter) TabSheet2Show();
    });
    if (!Chart2) return;
    lstFFTSeries->setItemDelegate(new SeriesKeyDelegate(*Chart2, lstFFTSeries));
    lstFFTSeries->setUniformItemSizes(true);
    onSignal(this, lstFFTSeries, &QListWidget::itemChanged,
             [this](QListWidgetItem* item) { lstFFTSeriesClickCheck(lstFFTSeries->row(item)); });
    onSignal(this, lstFFTSeries, &QListWidget::currentRowChanged, [this](int row) {
        if (row >= 0) lstFFTSeriesClick(row);
    });
    onSignal(this, btSelectAllFFT, &QPushButton::clicked, [this] { btSelectAllFFTClick(); });
}

void TfrmMain::SetUpPages() {
    const auto group = uint32_t(SyncBoardNo);
    std::vector<int32_t> counterChannels(size_t(std::max(FAcq.FChannelCountCTR, 0)));
    for (size_t c = 0; c < counterChannels.size(); ++c)
        counterChannels[c] = QlSyncGetChannelNoCTR(group, uint32_t(c));
    SetUpPages(counterChannels);
}

void TfrmMain::SetUpPages(const std::vector<int32_t>& counterChannels) {
    const auto group = uint32_t(SyncBoardNo);

    for (int page : {PageCounter, PageFrequency, PageDI})
        PageControl->setTabVisible(page, false);
    if (Chart2) PageControl->setTabVisible(PageFFT, FAcq.FChannelCountAI > 0);

    // A minimum raised past 100 would make the chart refuse the new maximum and every later
    // configuration with it, so such a minimum goes back to 0.
    if (!isDsa()) {
        TChartAxis& time = Chart1->bottomAxis();
        if (time.minimum() > 100)
            time.setRange(0, 100);
        else
            time.setMaximum(100);
    }

    // Analog series: only channels the library numbers, so series indexes follow the list.
    QStringList analogNames;
    for (int32_t i = 0; i < FAcq.FChannelCountAI; ++i) {
        const int32_t n = QlSyncGetChannelNo(group, uint32_t(i));
        if (n >= 0) analogNames << QStringLiteral("CH #%1").arg(n);
    }
    Chart1->clearSeries();
    for (const QString& name : analogNames)
        Chart1->addSeries(name);
    fillCheckedList(lstSeriesList, analogNames);
    if (Chart2) {
        Chart2->clearSeries();
        for (const QString& name : analogNames)
            Chart2->addSeries(name);
        fillCheckedList(lstFFTSeries, analogNames);
        if (lstFFTSeries->count() > 0) {
            lstFFTSeries->setCurrentRow(0);
            FCurFFTIndex = 0;
            RefreshRunOptions();
        }
    }

    // Counters: every counter index has a series; rows and the page need a channel number.
    grdCounter->clearContents();
    grdCounter->setRowCount(std::max(FAcq.FChannelCountCTR, 1));
    ChartCTR->clearSeries();
    for (int32_t i = 0; i < FAcq.FChannelCountCTR; ++i) {
        const int32_t n = counterChannels[size_t(i)];
        ChartCTR->addSeries(QStringLiteral("CTR #%1").arg(n));
        if (n < 0) continue;
        grdCounter->setItem(i, 0, cell(QStringLiteral("CH #%1").arg(n)));
        grdCounter->setItem(i, 1, cell(QStringLiteral("0")));
        grdCounter->setItem(i, 2, cell(QStringLiteral("0")));
        if (ChannelTables.counterKind(program(), size_t(n)) < kFirstKindWithoutCounterPage)
            PageControl->setTabVisible(PageCounter, true);
    }

    if (!FAcq.FFreqMeasures.empty()) {
        PageControl->setTabVisible(PageFrequency, true);
        grdFrequency->clearContents();
        grdFrequency->setRowCount(int(FAcq.FFreqMeasures.size()));
        ChartFreq->clearSeries();
        for (size_t e = 0; e < FAcq.FFreqMeasures.size(); ++e) {
            const TFreqMeasure& m = FAcq.FFreqMeasures[e];
            ChartFreq->addSeries(QStringLiteral("Freq #%1").arg(e));
            grdFrequency->setItem(
                int(e), 0, cell(QStringLiteral("CH #%1/%2").arg(m.TickColumn).arg(m.EventColumn)));
            grdFrequency->setItem(int(e), 1, cell(QStringLiteral("0")));
        }
    }

    if (FAcq.FChannelCountDI > 0) {
        PageControl->setTabVisible(PageDI, true);
        grdDI32->clearContents();
        grdDI32->setRowCount(FAcq.FChannelCountDI);
        for (int32_t k = 0; k < FAcq.FChannelCountDI; ++k) {
            grdDI32->setItem(k, 0, cell(QStringLiteral("CH #%1").arg(k)));
            grdDI32->setItem(k, 1, cell(BitsToText(0, 32, 4)));
        }
    }
}

void TfrmMain::lstSeriesListClickCheck(int index) {
    if (index < 0 || index >= Chart1->seriesCount()) return;
    Chart1->setSeriesVisible(index, lstSeriesList->item(index)->checkState() == Qt::Checked);
}

void TfrmMain::lstFFTSeriesClick(int index) {
    FCurFFTIndex = index;
    RefreshRunOptions();
}

void TfrmMain::lstFFTSeriesClickCheck(int index) {
    if (!Chart2 || index < 0 || index >= Chart2->seriesCount()) return;
    Chart2->setSeriesVisible(index, lstFFTSeries->item(index)->checkState() == Qt::Checked);
}

// One click turns every spectrum the opposite way of the first one.
void TfrmMain::btSelectAllFFTClick() {
    if (!Chart2 || lstFFTSeries->count() == 0) return;
    const bool show = lstFFTSeries->item(0)->checkState() != Qt::Checked;
    {
        const QSignalBlocker quiet(lstFFTSeries);
        for (int i = 0; i < lstFFTSeries->count(); ++i)
            lstFFTSeries->item(i)->setCheckState(show ? Qt::Checked : Qt::Unchecked);
    }
    lstFFTSeries->viewport()->update();
    for (int i = 0; i < Chart2->seriesCount(); ++i)
        Chart2->setSeriesVisible(i, show);
}

void TfrmMain::lblBottomAxisMinMouseDown(const QPoint& position) {
    openAxisEditor(*txtAxisValue, *lblBottomAxisMin, position, kTagMinimum,
                   Chart1->bottomAxis().minimum());
}

void TfrmMain::lblBottomAxisMaxMouseDown(const QPoint& position) {
    openAxisEditor(*txtAxisValue, *lblBottomAxisMax, position, kTagMaximum,
                   Chart1->bottomAxis().maximum());
}

// A value applies to a chart only above that chart's minimum: the minimum can be raised
// here but never lowered. A chart that refuses a minimum above its maximum stops the rest.
void TfrmMain::txtAxisValueKeyDown(int key) {
    if (key == Qt::Key_Escape) {
        txtAxisValue->hide();
        return;
    }
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return;
    // A running loop shows as many rows as the analog chart's span holds.
    const auto refresh = qScopeGuard([this] { RefreshRunOptions(); });
    const double value = StrToFloat(txtAxisValue->text());
    const int tag = txtAxisValue->property(kTagProperty).toInt();
    for (TChart* chart : {Chart1, ChartCTR, ChartFreq}) {
        TChartAxis& axis = chart->bottomAxis();
        if (!(value > axis.minimum())) continue;
        if (tag == kTagMaximum)
            axis.setMaximum(value);
        else if (tag == kTagMinimum)
            axis.setMinimum(value);
    }
    txtAxisValue->hide();
}

void TfrmMain::TabSheet2Show() {
    grdCounter->setFocus();
}

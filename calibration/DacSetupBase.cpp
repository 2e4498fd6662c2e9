/*
 * Builds the shared frame of the two DAC set-up dialogs and routes their events to the subclass's
 * virtual hooks. The constructor lays out the set-all line, the buttons and a hidden detail grid.
 * The first show calls FormActivate, which fills the grid through FillGrid, and every cell's look,
 * text and editability come from Kind and CellText. A delegate paints the cells and stores the
 * value GridValue gives for typed text, while an event filter on the grid's viewport records which
 * cell the mouse is over. OK stores through ApplyGrid when the detail grid is on, otherwise
 * through ApplySetAll only after the user touched the set-all line.
 */
#include "calibration/DacSetupBase.h"

#include "platform/WindowKeys.h"
#include "platform/WindowKit.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>
#include <qdrawutil.h>

namespace {

// Height of the dialog with the detail grid hidden; the first show and unchecking Detail Setup
// both return to it.
constexpr int kCollapsedHeight = 128;
// Every grid row is this tall, so an AC cell's button, inset by 1 pixel on each side, is 18 pixels
// high.
constexpr int kRowHeight = 20;
// The grey of the pin-number column, also used for the header sections so both read as fixed.
const QColor kFixedColour(128, 128, 128);

// Draws each grid cell by the kind the dialog reports for it, and makes edits store the dialog's
// own reading of the typed text.
class TDacCellDelegate : public QStyledItemDelegate {
public:
    explicit TDacCellDelegate(TDacSetupBase& dialog)
        : QStyledItemDelegate(&dialog), FDialog(dialog) {}

    // Number cells are grey with centred white text, AcNone and ValueNone cells take the button
    // colour, and other cells are white; selection highlights every kind but Number.
    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        using Kind = TDacSetupBase::CellKind;
        const QPalette& pal = option.palette;
        const int pin = index.row();
        const Kind kind = FDialog.Kind(pin, index.column());
        const bool selected = option.state & QStyle::State_Selected;
        const QRect r = option.rect;
        QColor background = Qt::white, text = pal.color(QPalette::Text);
        int align = Qt::AlignLeft | Qt::AlignVCenter;
        switch (kind) {
        case Kind::Number:
            background = kFixedColour;
            text = Qt::white;
            align = Qt::AlignCenter;
            break;
        case Kind::AcNone:
        case Kind::ValueNone:
            background = pal.color(QPalette::Button);
            break;
        default:
            break;
        }
        if (selected && kind != Kind::Number) {
            background = pal.color(QPalette::Highlight);
            text = pal.color(QPalette::HighlightedText);
        }
        p->fillRect(r, background);
        // An AC cell is drawn as a button, sunken when on, with no text; the mark is the button's
        // smaller side less 8, so an 18-pixel button gets a 10-pixel mark.
        if (kind == Kind::AcOff || kind == Kind::AcOn) {
            const bool on = kind == Kind::AcOn;
            const QRect button = r.adjusted(1, 1, -1, -1);
            qDrawShadePanel(p, button, pal, on, 1);
            // Image 0: an open ring (DC); image 1: a filled dot (AC).
            const int d = std::min(button.width(), button.height()) - 8;
            const QRect mark(button.center().x() - d / 2, button.center().y() - d / 2, d, d);
            p->setRenderHint(QPainter::Antialiasing);
            p->setPen(pal.color(QPalette::WindowText));
            p->setBrush(on ? QBrush(pal.color(QPalette::WindowText)) : QBrush(Qt::NoBrush));
            p->drawEllipse(mark);
            return;
        }
        // An AC cell with no toggle stays an empty coloured box.
        if (kind == Kind::AcNone) return;
        p->setPen(text);
        p->drawText(r.adjusted(4, 0, -2, 0), align, index.data().toString());
    }

    // The editor is the default one; a line editor gets the dialog's validator when there is one,
    // so it refuses text the validator rejects.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor); line && FDialog.ValueValidator())
            line->setValidator(FDialog.ValueValidator());
        return editor;
    }

    // The cell keeps what OK will store from the typed text, so it never shows a value that
    // will not be written.
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override {
        // Editors other than a line editor keep the default storing.
        const auto* line = qobject_cast<QLineEdit*>(editor);
        if (!line) return QStyledItemDelegate::setModelData(editor, model, index);
        // The cell gets the decimal form of GridValue's result, not the raw typed text.
        model->setData(
            index, QString::number(FDialog.GridValue(index.row(), index.column(), line->text())));
    }

private:
    TDacSetupBase& FDialog;
};

} // namespace

// columns gives the header labels and widths their sizes, and the last two columns are the value
// columns; withAc adds the AC box to the set-all line, and the name and caption pairs label the
// two set-all edits.
TDacSetupBase::TDacSetupBase(const QStringList& columns, const QList<int>& widths, bool withAc,
                             const char* firstName, const char* firstCaption,
                             const char* secondName, const char* secondCaption, QWidget* parent)
    : QDialog(parent) {
    auto* outer = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    grpSetAll = named<QGroupBox>("grpSetAll");
    auto* line = new QHBoxLayout(grpSetAll);
    edFirst = named<QLineEdit>(firstName);
    edSecond = named<QLineEdit>(secondName);
    line->addWidget(new QLabel(QString::fromLatin1(firstCaption)));
    line->addWidget(edFirst);
    line->addWidget(new QLabel(QString::fromLatin1(secondCaption)));
    line->addWidget(edSecond);
    if (withAc) {
        chkSetAc = named<QCheckBox>("chkSetAc", QStringLiteral("AC"));
        line->addWidget(chkSetAc);
    }
    top->addWidget(grpSetAll, 1);
    auto* buttons = new QGridLayout;
    btnOk = named<QPushButton>("btnOk", QStringLiteral("OK"));
    btnOk->setDefault(true);
    btnCancel = named<QPushButton>("btnCancel", QStringLiteral("Cancel"));
    chkSetupDetail = named<QCheckBox>("chkSetupDetail", QStringLiteral("Detail Setup"));
    btSetupAll = named<QPushButton>("btSetupAll", QStringLiteral("Setup All"));
    // Setup All acts on the grid, so it stays off until Detail Setup is checked.
    btSetupAll->setEnabled(false);
    buttons->addWidget(btnOk, 0, 0);
    buttons->addWidget(btnCancel, 0, 1);
    buttons->addWidget(chkSetupDetail, 1, 0);
    buttons->addWidget(btSetupAll, 1, 1);
    top->addLayout(buttons);
    outer->addLayout(top);

    grpDetail = named<QGroupBox>("grpDetail", QStringLiteral(" Setup DAC  Parameters in Detail "));
    grdDetailDacSetup = makeGrid("grdDetailDacSetup", columns, widths);
    grdDetailDacSetup->verticalHeader()->setDefaultSectionSize(kRowHeight);
    // The two value columns share what the dialog is wider than the designed columns, so no
    // empty band is left beside the grid.
    for (int column : {int(columns.size()) - 2, int(columns.size()) - 1})
        grdDetailDacSetup->horizontalHeader()->setSectionResizeMode(column, QHeaderView::Stretch);
    // With the scroll bar always shown, the width left to the stretched value columns does not
    // change as rows are added.
    grdDetailDacSetup->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    grdDetailDacSetup->horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section { color: white; background-color: %1; }")
            .arg(kFixedColour.name()));
    // The delegate is parented to the dialog and holds a reference to it, so it lives exactly as
    // long as the dialog.
    grdDetailDacSetup->setItemDelegate(new TDacCellDelegate(*this));
    grdDetailDacSetup->setSelectionMode(QAbstractItemView::SingleSelection);
    // Typing into a selected cell starts an edit; FillGrid makes only Value cells editable, so
    // keys on other cells start nothing.
    grdDetailDacSetup->setEditTriggers(QAbstractItemView::DoubleClicked |
                                       QAbstractItemView::EditKeyPressed |
                                       QAbstractItemView::AnyKeyPressed);
    // Tracking is on so move events arrive with no button held; the filter passes them to
    // TrackMouse.
    grdDetailDacSetup->viewport()->setMouseTracking(true);
    grdDetailDacSetup->viewport()->installEventFilter(this);
    (new QVBoxLayout(grpDetail))->addWidget(grdDetailDacSetup);
    // The grid starts hidden and disabled; chkSetupDetailClick shows and enables it.
    grpDetail->setVisible(false);
    grpDetail->setEnabled(false);
    outer->addWidget(grpDetail, 1);

    onSignal(this, chkSetupDetail, &QCheckBox::clicked, [this] { chkSetupDetailClick(); });
    onSignal(this, btSetupAll, &QPushButton::clicked, [this] { btSetupAllClick(); });
    onSignal(this, btnOk, &QPushButton::clicked, [this] { btnOkClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The handler reads the grid's current cell rather than the signal's arguments.
    onSignal(this, grdDetailDacSetup, &QTableWidget::cellClicked, [this] {
        grdDetailDacSetupClick(grdDetailDacSetup->currentRow(), grdDetailDacSetup->currentColumn());
    });
    // A user edit of the set-all line marks it touched, so OK applies it; textEdited is not raised
    // by setText from code, so filling the edits does not mark them.
    for (QLineEdit* e : {edFirst, edSecond})
        onSignal(this, e, &QLineEdit::textEdited, [this] {
            FSetAllTouched = true;
            SetAllChanged();
        });
    if (chkSetAc)
        onSignal(this, chkSetAc, &QCheckBox::clicked, [this] {
            FSetAllTouched = true;
            SetAllChanged();
        });
    // Starts 560 wide at the collapsed height.
    resize(560, kCollapsedHeight);
    setWindowKeys(this);
}

// Runs its set-up once: std::exchange returns the old FFirst and clears it, so later shows only
// pass through the base handler.
void TDacSetupBase::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!std::exchange(FFirst, false)) return;
    // Back to the collapsed height before FormActivate fills the grid.
    resize(width(), kCollapsedHeight);
    FormActivate();
}

// Visibility and enabling of the grid, Setup All and the taller height all follow the box, so
// unchecking it collapses the dialog again.
void TDacSetupBase::chkSetupDetailClick() {
    const bool detail = chkSetupDetail->isChecked();
    grpDetail->setVisible(detail);
    grpDetail->setEnabled(detail);
    btSetupAll->setEnabled(detail);
    resize(width(), detail ? ExpandedHeight() : kCollapsedHeight);
    // Grown near the bottom of a small screen, the grid would run off it.
    if (isVisible()) keepOnScreen(this);
}

// Once the set-all values are in the record the touched flag is cleared, and the grid is refilled
// to show them.
void TDacSetupBase::btSetupAllClick() {
    ApplySetAll();
    FSetAllTouched = false;
    FillGrid();
}

// With Detail Setup checked the grid wins and the set-all line is ignored even if touched;
// unchecked and untouched, OK stores nothing and only closes.
void TDacSetupBase::btnOkClick() {
    if (chkSetupDetail->isChecked())
        ApplyGrid();
    else if (FSetAllTouched)
        ApplySetAll();
    accept();
}

// Only column 2 toggles, and only on AcOff or AcOn cells; the repaint is needed because the cell's
// text does not change, only its drawn state.
void TDacSetupBase::grdDetailDacSetupClick(int row, int column) {
    if (row < 0 || column != 2) return;
    const CellKind k = Kind(row, column);
    if (k != CellKind::AcOff && k != CellKind::AcOn) return;
    ToggleAc(row);
    grdDetailDacSetup->viewport()->update();
}

// Sets each cell's text from CellText and its editable flag so that only Value cells can be
// edited.
void TDacSetupBase::FillGrid() {
    for (int row = 0; row < grdDetailDacSetup->rowCount(); ++row)
        for (int column = 0; column < grdDetailDacSetup->columnCount(); ++column) {
            setCellText(grdDetailDacSetup, row, column, CellText(row, column));
            QTableWidgetItem* item = grdDetailDacSetup->item(row, column);
            const bool editable = Kind(row, column) == CellKind::Value;
            item->setFlags(editable ? item->flags() | Qt::ItemIsEditable
                                    : item->flags() & ~Qt::ItemIsEditable);
        }
    grdDetailDacSetup->viewport()->update();
}

// Empty when the cell has no item.
QString TDacSetupBase::GridText(int pin, int column) const {
    const QTableWidgetItem* item = grdDetailDacSetup->item(pin, column);
    return item ? item->text() : QString();
}

// Only plain moves, with no button held, update the hover state; every event still goes on to the
// base filter.
bool TDacSetupBase::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grdDetailDacSetup->viewport() && event->type() == QEvent::MouseMove) {
        const auto* move = static_cast<QMouseEvent*>(event);
        if (move->buttons() == Qt::NoButton) TrackMouse(move->position().toPoint());
    }
    return QDialog::eventFilter(watched, event);
}

// Resets all three hover records on each move, so at most one of them names a cell; a position off
// the cells counts as Name, which reacts to nothing.
void TDacSetupBase::TrackMouse(const QPoint& position) {
    const QModelIndex index = grdDetailDacSetup->indexAt(position);
    const int row = index.isValid() ? index.row() : -1;
    const int column = index.isValid() ? index.column() : -1;
    const CellKind k = row >= 0 ? Kind(row, column) : CellKind::Name;
    const bool ac = k == CellKind::AcOff || k == CellKind::AcOn;
    const bool value = k == CellKind::Value;
    FAc_Over = ac;
    FAc_Col = ac ? column : -1;
    FAc_Row = ac ? row : -1;
    // High is the second-to-last column and Low the last, the two stretched value columns.
    FHigh_Over = value && column == grdDetailDacSetup->columnCount() - 2;
    FHigh_Col = FHigh_Over ? column : -1;
    FHigh_Row = FHigh_Over ? row : -1;
    FLow_Over = value && column == grdDetailDacSetup->columnCount() - 1;
    FLow_Col = FLow_Over ? column : -1;
    FLow_Row = FLow_Over ? row : -1;
    // Hand cursor over AC and value cells; elsewhere the viewport's own cursor comes back.
    if (ac || value)
        grdDetailDacSetup->viewport()->setCursor(Qt::PointingHandCursor);
    else
        grdDetailDacSetup->viewport()->unsetCursor();
}

/*
 * Tests of two DAC setup dialogs: TfrmSetupDacDlg edits per-pin trigger levels and AC coupling,
 * and TfrmSetupDacAIDlg edits analog-input references and offsets. DacDialog points the first
 * dialog at a caller-owned record, sets the expansion flag and the board type, seeds the set-all
 * line from pin 8's levels through SetStartValues and shows the dialog. Tests then type into the
 * set-all line or the detail grid, press OK and compare the record. The grid tests grab the
 * viewport as an image to check how cells are painted and send mouse events to check toggling and
 * the cursor.
 */
#include "calibration/frmDacSetup3.h"
#include "calibration/frmDacSetupAI_5M.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

namespace {

// An expansion-module record: pins 8.. adjustable, every other one with AC/DC.
TQlBoardAdjChannelProp expansionRecord() {
    // Old levels differ per pin, High 1000 + i and Low 100 + i, so a kept value is told apart from
    // a copied one: pin 9's high is 1009 and pin 10's low is 110. AC/DC exists on odd pins from 9.
    TQlBoardAdjChannelProp p{};
    for (int i = 0; i < TQlBoardAdjChannelProp::PinCount; ++i) {
        p.SupportAdj[i] = i >= 8;
        p.SupportAcDc[i] = i >= 8 && i % 2;
        p.AdjTrgLevel[i] = {1000 + i, 100 + i};
    }
    return p;
}

struct DacDialog {
    explicit DacDialog(TQlBoardAdjChannelProp& record, Program program = Program::Daq,
                       bool expansion = true, int mainBoardType = 0)
        : dialog(program) {
        dialog.pChanAdj = &record;
        dialog.FIsExpCntAdj = expansion;
        dialog.FMainBoardType = mainBoardType;
        // Seeds the set-all line with pin 8's levels, 1008 and 108; the OK test expects a low
        // typed as letters to fall back to 108.
        dialog.SetStartValues(true, false, false, record.AdjTrgLevel[8].High,
                              record.AdjTrgLevel[8].Low, 0, 0);
        dialog.show();
    }
    // QLineEdit::setText does not emit textEdited, so the helper emits it itself to make the
    // dialog see the line as typed in. The AC box is clicked only when its state differs, since a
    // click toggles it.
    void typeSetAll(const QString& high, const QString& low, bool ac) {
        dialog.edTrgHigh->setText(high);
        emit dialog.edTrgHigh->textEdited(high);
        dialog.edTrgLow->setText(low);
        emit dialog.edTrgLow->textEdited(low);
        if (dialog.chkSetAc->isChecked() != ac) dialog.chkSetAc->click();
    }
    void detail() { dialog.chkSetupDetail->click(); }

    QTableWidget& grid() const { return *dialog.grdDetailDacSetup; }
    QRect cell(int pin, int column) const {
        return grid().visualRect(grid().model()->index(pin, column));
    }
    // The colour the grid shows at a point of a cell: `at` from its top left, or its centre.
    QColor shown(int pin, int column, std::optional<QPoint> at = {}) const {
        // Grabs the painted viewport each time, so the colour reflects the latest repaint.
        const QImage image = grid().viewport()->grab().toImage();
        const QRect r = cell(pin, column);
        return image.pixelColor(at ? r.topLeft() + *at : r.center());
    }
    void hover(int pin, int column) const {
        const QPoint at = cell(pin, column).center();
        // A move with no button pressed, sent straight to the viewport where the grid receives
        // mouse input: the hover path.
        QMouseEvent event(QEvent::MouseMove, QPointF(at),
                          grid().viewport()->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(grid().viewport(), &event);
    }

    TfrmSetupDacDlg dialog;
};

} // namespace

// Unsupported pins keep their levels, keep AC at 0 and show a read-only "No Support" in column 3.
// Supported pins take 2500 and -300, and AC becomes 1 only where SupportAcDc allows it.
TEST(DacSetup, SetAllChangesSupportedPinsOnlyAndAcOnlyWhereItCanSwitch) {
    auto record = expansionRecord();
    const auto before = record;
    DacDialog d(record);
    d.detail();
    d.typeSetAll("2500", "-300", true);
    d.dialog.btSetupAll->click();
    for (int i = 0; i < TQlBoardAdjChannelProp::PinCount; ++i) {
        SCOPED_TRACE(i);
        if (!before.SupportAdj[i]) {
            EXPECT_EQ(std::memcmp(&record.AdjTrgLevel[i], &before.AdjTrgLevel[i], 8), 0);
            EXPECT_EQ(record.AdjAcCoupling[i], 0);
            EXPECT_EQ(d.dialog.grdDetailDacSetup->item(i, 3)->text(), "No Support");
            EXPECT_FALSE(d.dialog.grdDetailDacSetup->item(i, 3)->flags() & Qt::ItemIsEditable);
            continue;
        }
        EXPECT_EQ(record.AdjTrgLevel[i].High, 2500);
        EXPECT_EQ(record.AdjTrgLevel[i].Low, -300);
        EXPECT_EQ(record.AdjAcCoupling[i], before.SupportAcDc[i]);
        EXPECT_EQ(d.dialog.grdDetailDacSetup->item(i, 3)->text(), "2500");
    }
}

// With the set-all line untouched, OK leaves the record bit for bit; the first dialog is destroyed
// at the end of its block.
TEST(DacSetup, OkWithoutTouchingTheSetAllLineLeavesEveryPin) {
    auto record = expansionRecord();
    const auto before = record;
    {
        DacDialog d(record);
        d.dialog.btnOk->click();
        EXPECT_EQ(d.dialog.result(), QDialog::Accepted);
    }
    EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0);

    DacDialog d(record);
    // 700 goes to every adjustable pin, here checked on pin 20, while "x" leaves the low at the
    // seeded 108.
    d.typeSetAll("700", "x", false); // a letter keeps the previous low level
    d.dialog.btnOk->click();
    EXPECT_EQ(record.AdjTrgLevel[20].High, 700);
    EXPECT_EQ(record.AdjTrgLevel[20].Low, before.AdjTrgLevel[8].Low);
}

// Typed grid levels are taken on OK, letters keep the old level, and a click in column 2 toggles
// AC only on a pin with AC/DC: odd pin 9 becomes 1, even pin 10 stays 0.
TEST(DacSetup, OkWithDetailTakesTypedLevelsAndTogglesAc) {
    for (const Program program : {Program::Daq, Program::Dsa}) {
        auto record = expansionRecord();
        DacDialog d(record, program);
        d.detail();
        QTableWidget* grid = d.dialog.grdDetailDacSetup;
        grid->item(9, 3)->setText("3333");
        grid->item(10, 4)->setText("abc");
        // Sets the current cell too, as a real click would, before the click handler is called
        // directly.
        grid->setCurrentCell(9, 2);
        d.dialog.grdDetailDacSetupClick(9, 2);  // AC/DC pin: toggles
        d.dialog.grdDetailDacSetupClick(10, 2); // no AC/DC: nothing
        d.dialog.btnOk->click();
        EXPECT_EQ(record.AdjTrgLevel[9].High, 3333);
        EXPECT_EQ(record.AdjTrgLevel[10].Low, 110) << "letters keep the old level";
        EXPECT_EQ(record.AdjAcCoupling[9], 1);
        EXPECT_EQ(record.AdjAcCoupling[10], 0);
    }
}

// Rows: 40 for the expansion module, 16 otherwise, and 4 for Dsa with board type 1. Column 1 holds
// the pin name; a pin without a second name keeps the trailing space.
TEST(DacSetup, RowsAndNamesFollowTheTable) {
    const struct {
        Program program;
        bool expansion;
        int type;
        int rows;
        int pin;
        const char* name;
    } cases[] = {
        {Program::Daq, true, 0, 40, 9, "Ex_DI9 (Aux 7)"},
        {Program::Daq, false, 0, 16, 11, "Ex_DI11 (Source 7)"},
        {Program::Dsa, true, 0, 40, 39, "Ex_Source 0"},
        {Program::Dsa, false, 0, 16, 5, "Bx_DI5 (Aux 1)"},
        {Program::Dsa, false, 1, 4, 3, "Bx_DI3 "},
    };
    for (const auto& c : cases) {
        auto record = expansionRecord();
        DacDialog d(record, c.program, c.expansion, c.type);
        EXPECT_EQ(d.dialog.grdDetailDacSetup->rowCount(), c.rows) << c.name;
        EXPECT_EQ(d.dialog.grdDetailDacSetup->item(c.pin, 1)->text(), c.name);
    }
}

// Pins 0..7 have no comparator: their level cells are drawn on the button face with "No
// Support"; adjustable ones on white. The AC cell of a pin with AC/DC shows an open ring
// (DC) or a filled dot (AC) and a click toggles it; a pin without AC/DC has an empty cell.
TEST(DacSetupGrid, CellsAreDrawnAsTheirPinsAllow) {
    auto record = expansionRecord();
    DacDialog d(record);
    d.detail();
    const QPalette& pal = d.grid().palette();
    const QColor face = pal.color(QPalette::Button), ink = pal.color(QPalette::WindowText);
    // Six pixels in from the right edge and four down, where the cell's text does not reach.
    const QPoint background(d.cell(0, 3).width() - 6, 4); // right of any text
    EXPECT_EQ(d.shown(0, 3, background), face);
    EXPECT_EQ(d.shown(0, 4, background), face);
    EXPECT_EQ(d.shown(9, 3, background), QColor(Qt::white));
    QImage text = d.grid().viewport()->grab().toImage().copy(d.cell(0, 3));
    int inked = 0;
    // Counts pixels differing from the button face; more than 20 shows the text was painted,
    // without depending on the font.
    for (int x = 0; x < text.width(); ++x)
        for (int y = 0; y < text.height(); ++y)
            inked += text.pixelColor(x, y) != face;
    EXPECT_GT(inked, 20) << "the No Support text";

    EXPECT_EQ(d.shown(8, 2), face) << "no AC/DC";
    EXPECT_NE(d.shown(9, 2), ink) << "DC: an open ring";
    // A real click toggles the record at once, with no OK pressed.
    QTest::mouseClick(d.grid().viewport(), Qt::LeftButton, {}, d.cell(9, 2).center());
    EXPECT_EQ(record.AdjAcCoupling[9], 1);
    EXPECT_EQ(d.shown(9, 2), ink) << "AC: a filled dot";
    QTest::mouseClick(d.grid().viewport(), Qt::LeftButton, {}, d.cell(9, 2).center());
    EXPECT_EQ(record.AdjAcCoupling[9], 0);
    EXPECT_NE(d.shown(9, 2), ink);
}

// A level typed into a cell and committed with Enter is what the cell then shows, as OK
// writes it: a number as typed, letters as the level kept.
TEST(DacSetupGrid, ACommittedCellShowsWhatOkWrites) {
    const struct {
        const char* typed;
        int32_t written;
    } cases[] = {{"3333", 3333}, {"abc", 1009}};
    for (const Program program : {Program::Daq, Program::Dsa})
        for (const auto& c : cases) {
            SCOPED_TRACE(c.typed);
            auto record = expansionRecord();
            DacDialog d(record, program);
            d.detail();
            d.grid().setCurrentCell(9, 3);
            d.grid().editItem(d.grid().item(9, 3));
            auto* editor = d.grid().viewport()->findChild<QLineEdit*>();
            ASSERT_NE(editor, nullptr);
            editor->selectAll();
            QTest::keyClicks(editor, QString::fromLatin1(c.typed));
            // Return must commit only the cell editor; the dialog staying visible shows it did not
            // trigger the default button.
            QTest::keyClick(editor, Qt::Key_Return);
            EXPECT_TRUE(d.dialog.isVisible()) << "Enter commits the cell, not the dialog";
            // Moving the current cell away keeps the focus highlight out of the image.
            d.grid().setCurrentCell(0, 0);

            auto expected = expansionRecord();
            expected.AdjTrgLevel[9].High = c.written;
            // A second dialog, built with the expected value, gives a reference rendering of the
            // same cell to compare against.
            DacDialog e(expected, program);
            e.detail();
            e.grid().setCurrentCell(0, 0);
            EXPECT_EQ(d.grid().viewport()->grab(d.cell(9, 3)).toImage(),
                      e.grid().viewport()->grab(e.cell(9, 3)).toImage());

            d.dialog.btnOk->click();
            EXPECT_EQ(record.AdjTrgLevel[9].High, c.written);
        }
}

// The hand shows only where a click or edit acts: pin 9's AC cell and the level cells of
// adjustable pins. It does not show over pin 8's AC cell (no AC/DC), over pin 0, or over the index
// and name columns.
TEST(DacSetupGrid, TheHandShowsOverCellsThatReactOnly) {
    auto record = expansionRecord();
    DacDialog d(record);
    d.detail();
    const struct {
        int pin, column;
        bool hand;
    } cases[] = {
        {9, 2, true},  {9, 3, true},  {9, 4, true},  {8, 3, true},  {8, 2, false},
        {0, 3, false}, {0, 2, false}, {9, 1, false}, {9, 0, false},
    };
    for (const auto& c : cases) {
        d.hover(c.pin, c.column);
        EXPECT_EQ(d.grid().viewport()->cursor().shape() == Qt::PointingHandCursor, c.hand)
            << "pin " << c.pin << " column " << c.column;
    }
}

// In detail mode a reference outside 0 to 255 is refused and the old value kept (300 keeps 100),
// while 200 is stored. The -1 typed into pin 1's column 3 leaves OffsetGnd at 120, and OffsetSen
// has no editable column.
TEST(DacSetupAI, ReferencesOutsideAByteAreRefusedNotTruncated) {
    daq::TMainAiDacRec record{};
    for (auto& c : record.CalDac)
        c = {100, 120, 60};
    TfrmSetupDacAIDlg dialog;
    dialog.pDacAI = &record;
    dialog.SetStartValues(100, 120);
    dialog.show();
    ASSERT_EQ(dialog.grdDetailDacSetup->rowCount(), 8);
    EXPECT_EQ(dialog.grdDetailDacSetup->item(7, 1)->text(), "AI 7");
    dialog.chkSetupDetail->click();
    dialog.grdDetailDacSetup->item(0, 2)->setText("300");
    dialog.grdDetailDacSetup->item(1, 2)->setText("200");
    dialog.grdDetailDacSetup->item(1, 3)->setText("-1");
    dialog.btnOk->click();
    EXPECT_EQ(record.CalDac[0].Reference, 100) << "300 does not fit: kept";
    EXPECT_EQ(record.CalDac[1].Reference, 200);
    EXPECT_EQ(record.CalDac[1].OffsetGnd, 120);
    EXPECT_EQ(record.CalDac[1].OffsetSen, 60) << "the sense offset is not edited";
}

// Typing into a reference cell or the set-all line cannot make a value beyond a byte.
TEST(DacSetupAI, TypingBeyondAByteIsRefused) {
    daq::TMainAiDacRec record{};
    TfrmSetupDacAIDlg dialog;
    dialog.pDacAI = &record;
    dialog.SetStartValues(0, 0);
    dialog.show();
    dialog.chkSetupDetail->click();
    QTableWidget* grid = dialog.grdDetailDacSetup;
    grid->setCurrentCell(2, 2);
    grid->editItem(grid->item(2, 2));
    auto* editor = grid->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "300");
    EXPECT_EQ(editor->text(), "30");
    // Moving the current cell closes the editor and commits its text to the item.
    grid->setCurrentCell(3, 2); // leaving the cell commits it
    EXPECT_EQ(grid->item(2, 2)->text(), "30");

    dialog.edDacRef->clear();
    QTest::keyClicks(dialog.edDacRef, "256");
    EXPECT_EQ(dialog.edDacRef->text(), "25");
    dialog.btnOk->click();
    EXPECT_EQ(record.CalDac[2].Reference, 30);
    EXPECT_EQ(record.CalDac[0].Reference, 0) << "detail mode takes the grid";
}

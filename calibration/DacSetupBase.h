#pragma once

// What the two DAC set-up dialogs share: the "set all" line over a collapsible detail grid
// whose cells the dialog draws itself (number, name, an AC toggle, value cells), the hand
// cursor over the cells that react, and the OK and Cancel buttons.
//
// OK without "Detail Setup" applies the set-all line only when the user changed it, so
// opening a dialog to look and pressing OK leaves every pin as it was.

#include <QDialog>

#include <cstdint>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QValidator;

class TDacSetupBase : public QDialog {
public:
    enum class CellKind { Number, Name, AcOff, AcOn, AcNone, Value, ValueNone };

    // Fields the caller sets; informational.
    int32_t FMasterBoardNo = 0;
    bool FSetMasterSlave = false;
    int32_t FBoardCount = 0;
    int32_t FCurBoardNo = 0;
    // The cell under the mouse, by kind.
    bool FAc_Over = false, FHigh_Over = false, FLow_Over = false;
    int FAc_Col = -1, FAc_Row = -1, FHigh_Col = -1, FHigh_Row = -1, FLow_Col = -1, FLow_Row = -1;

    QGroupBox* grpSetAll;
    QLineEdit* edFirst;  // edTrgHigh / edDacRef
    QLineEdit* edSecond; // edTrgLow / edDacOffset
    QCheckBox* chkSetAc = nullptr;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    QCheckBox* chkSetupDetail;
    QPushButton* btSetupAll;
    QGroupBox* grpDetail;
    QTableWidget* grdDetailDacSetup;

    void chkSetupDetailClick();
    void btSetupAllClick();
    void btnOkClick();
    void grdDetailDacSetupClick(int row, int column);
    // Fills the grid from the record and redraws it.
    void FillGrid();

    // What a value cell's editor accepts; none when it takes any text.
    const QValidator* ValueValidator() const { return FValueValidator; }

    virtual CellKind Kind(int pin, int column) const = 0;
    virtual QString CellText(int pin, int column) const = 0;
    // What OK stores for a value cell holding `typed`.
    virtual int32_t GridValue(int pin, int column, const QString& typed) const = 0;
    // The pin under column 2 was clicked.
    virtual void ToggleAc(int pin) = 0;

protected:
    TDacSetupBase(const QStringList& columns, const QList<int>& widths, bool withAc,
                  const char* firstName, const char* firstCaption, const char* secondName,
                  const char* secondCaption, QWidget* parent);
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    virtual void FormActivate() = 0; // sets captions and the grid's row count, then fills it
    virtual int ExpandedHeight() const = 0;
    virtual void ApplySetAll() = 0;
    // Takes the typed values of the grid into the record.
    virtual void ApplyGrid() = 0;
    // A set-all edit or the AC box changed by the user.
    virtual void SetAllChanged() = 0;
    // The text of a grid cell as an integer, or none.
    QString GridText(int pin, int column) const;

    bool FSetAllTouched = false;
    QValidator* FValueValidator = nullptr;

private:
    void TrackMouse(const QPoint& position);
    bool FFirst = true;
};

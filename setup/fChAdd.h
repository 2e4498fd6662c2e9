#pragma once

// The channel dialog: which channels of the current board take part in acquisition, and
// their per-channel settings. The dialog edits the window's channel tables in place; the
// window fills them before showing it and registers the ticked channels after "&Ok". Only
// the immediate-write buttons of a page talk to the library themselves.

#include "acquisition/ToolHost.h"
#include "board/Program.h"
#include "board/Records.h"

#include <QDialog>

#include <cstdint>
#include <vector>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QPushButton;
class QShowEvent;
class QTabWidget;
class QWidget;
class TCheckListBox;

// Gain codes of the "Gain:" list: item k is code k. The reverse lookup gives -1 (no item)
// for a code the program's list does not have.
int GainItemCount(Program program);
int32_t GainCodeOfItem(int item);
int GainItemOfCode(Program program, int32_t code);

// The input filters of counters and digital inputs: code k is row k.
int CounterFilterCount();
QString CounterFilterText(int code);

class TfrmChAdd : public QDialog {
    Q_OBJECT

public:
    // Runs FormCreate, which reads the board count and SpecInfo records from the library.
    TfrmChAdd(Program program, ToolHost& host, QWidget* parent = nullptr);

    Program program() const { return FProgram; }
    bool isDsa() const { return FProgram == Program::Dsa; }

    bool FFirst = true;
    bool FSelectAll = false;
    int32_t FMasterBoardNo = 0; // the current board; set by the opener before showing
    uint32_t FBoardModelNo = 0; // dynamic-signal program: the current board's model
    int32_t FBoardCount = 0;
    // One per board; the program's own form is filled.
    struct {
        std::vector<daq::TBoardInfo4CTR> Daq;
        std::vector<dsa::TBoardInfo4CTR> Dsa;
    } FBoardInfo4CTR;

    // Handlers, each also reachable through its control.
    void FormCreate();
    void FormActivate();
    void btnSelectAllClick();
    void lstChannelListAIClick();
    void cmbGainChange();
    void btnSetAllChannelsAIClick();
    void btnApplyAIClick();
    void cmbIcpControlChChange(); // dynamic-signal program
    void btSelAllAiAmpChClick();  // dynamic-signal program

    // Shows the selected AI channel's table entry in the panel below the list.
    void ShowChannelAI();

    // Data-acquisition program, on the current board: the calibration DAC values of channel n
    // for the entry's gain, from the library; and the entry's gain and DAC values (with its
    // partner's) to the library.
    void ReadCalDac(uint32_t n, daq::TChannelEntryAI& entry);
    void WriteChannelDaq(uint32_t n, const daq::TChannelEntryAI& entry) const;

    // The check list of a page; nullptr for a page without one.
    TCheckListBox* ChannelListOfPage(int page) const;

    // Page "CTR": showing the selected counter, its type change and its edits.
    void lstChannelListCTRClick();
    void ShowCounter();
    void cmbCounterTypeChange();
    void CounterItemTicked(int row);
    void chkSelectMainCTRClick();
    void chkSelectSubCTRClick();
    void cmbSubCtrChange();
    void PageControlChange();

    // The counter boards' clock outputs.
    void ListCounterBoards();
    void lstCounterBoardListClick();
    void chkUseCtrClkOutClick(int k);
    void CtrClkOutEdited(int k);

    // Page "DI".
    void lstChannelListDIClick();
    void ShowChannelDI();
    void chkUse32bitClick();
    void lstDIBitsClick();
    void cmbDIFilterChange();

    QLabel* lblChannelList;
    QTabWidget* PageControl;
    QWidget* tsAI;
    QWidget* tsCTR;
    QWidget* tsDI;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    QPushButton* btnSelectAll;

    // Page "AI", both programs.
    TCheckListBox* lstChannelListAI;
    QFrame* pnlAIProp;
    QLabel* lblChNo;
    QComboBox* cmbGain;
    QPushButton* btnSetAllChannelsAI;
    QPushButton* btnApplyAI;
    // Data-acquisition program: the channel's calibration DAC values, and its partner's.
    QLineEdit* txtOffsetGnd = nullptr;
    QLineEdit* txtOffsetSen = nullptr;
    QLineEdit* txtReference = nullptr;
    QFrame* pnlExtInfo = nullptr;
    QLabel* lblChNo2 = nullptr;
    QLineEdit* txtOffsetGnd2 = nullptr;
    QLineEdit* txtOffsetSen2 = nullptr;
    QLineEdit* txtReference2 = nullptr;
    // Dynamic-signal program: the input amplifier.
    QFrame* pnlAiAmpProp = nullptr;
    QComboBox* cmbAcFreqCh = nullptr;
    QComboBox* cmbGainCh = nullptr;
    QComboBox* cmbIcpCh = nullptr;
    QComboBox* cmbSingleCh = nullptr;
    QComboBox* cmbIcpControlCh = nullptr;
    QLineEdit* edIcpStatusCh = nullptr;
    QPushButton* btSelAllAiAmpCh = nullptr;
    QPushButton* btApplyAiAmpCh = nullptr; // designed hidden; does nothing

    // Page "CTR".
    TCheckListBox* lstChannelListCTR;
    QFrame* pnlCtrInfo;
    QLabel* lblCtrChannelNo;
    QComboBox* cmbCounterType;
    QCheckBox* chkSelectMainCTR;
    QCheckBox* chkSelectSubCTR;
    QPushButton* btnSetAdjToAllCh; // on the designed form; has no action of its own
    QComboBox* cmbSourceSel;
    QComboBox* cmbSourceFilter;
    QCheckBox* chkSourceInv;
    QComboBox* cmbGateSel;
    QComboBox* cmbGateFilter;
    QCheckBox* chkGateInv;
    QComboBox* cmbAuxSel;
    QComboBox* cmbAuxFilter;
    QCheckBox* chkAuxInv;
    QCheckBox* chkUseUpdownAux;
    QCheckBox* chkUseCountDown;
    QCheckBox* chkUseAutoReset;
    QFrame* pnlTransferMode;
    QComboBox* cmbTransferMode;
    QGroupBox* grpEncoderInfo;
    QCheckBox* chkEncZReload;
    QCheckBox* chkEncChannelAHigh;
    QCheckBox* chkEncChannelBHigh;
    QGroupBox* grbxSubChan;
    QComboBox* cmbSubCtrSigType;
    QComboBox* cmbSubCtrMode;

    // The counter boards and their two clock outputs each.
    QFrame* pnlSubCounter;
    QListWidget* lstCounterBoardList;
    struct TClkOutControls {
        QCheckBox* chkUse;
        QFrame* pnl;
        QLineEdit* edHigh;
        QLineEdit* edLow;
        QCheckBox* chkStartHigh;
        QRadioButton* rbSourceConv;
        QRadioButton* rbSourceTimebase;
    };
    TClkOutControls CtrClkOut[2];

    // Page "DI".
    TCheckListBox* lstChannelListDI;
    QLabel* lblDiChannelNo;
    QCheckBox* chkUse32bit;
    QGroupBox* grpDIFilter;
    QListWidget* lstDIBits;
    QComboBox* cmbDIFilter;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildAIPageDaq(QWidget* page);
    void buildAIPageDsa(QWidget* page);
    // The selected AI channel's entry; nullptr when no item is selected.
    daq::TChannelEntryAI* SelectedEntryDaq();
    dsa::TChannelEntryAI* SelectedEntryDsa();
    // A DAC edit's text into its entry field: the integer value, 0 if none, low 8 bits.
    void DacEditChange(QLineEdit* edit, uint8_t daq::TChannelEntryAI::*field);
    // An amplifier list's item index into the selected entry, for amplifier channels.
    template <class Field>
    void AmpComboChange(QComboBox* combo, Field dsa::TChannelEntryAI::*field);
    void buildCTRPage(QWidget* page);
    void buildDIPage(QWidget* page);
    // The selected DI channel's set-up record and its capabilities; nullptr when no item is
    // selected.
    TQlChannelDI* SelectedRecordDI();
    bool SelectedDIFilterSupported();
    void connectCTRPage();
    // The selected counter's entry; nullptr when no item is selected.
    daq::TChannelEntryCTR* SelectedCounterDaq();
    dsa::TChannelEntryCTR* SelectedCounterDsa();
    // Runs f on the selected counter's set-up record, the fields both programs share;
    // nothing without a selected counter.
    template <class F> void WithCounter(F f);
    // Refills a selection combo for the type row and counter; source takes the test
    // timebases where the type has them.
    void FillPins(QComboBox* pins, QComboBox* filters, bool offered, int typeRow, int n,
                  bool source);
    int OutputPinsFrom(int n) const;
    template <class Record> void ShowCounterRecord(const Record& r);
    void ShowSubCounter(int n);
    QWidget* buildCounterBoards();
    // The board of the selected counter-board item; nullptr without one.
    TBoardInfo* SelectedCounterBoard() const;

    const Program FProgram;
    ToolHost& FHost;
};

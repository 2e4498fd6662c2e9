#pragma once

// "DO Terminal": drives the high byte (bits 8 to 15) of a board's DIO channels as outputs.
// The setting lives in the DI channel's property record; for the board whose channels the
// main window's DI table holds, the window works on that table entry in place.

#include "board/Program.h"
#include "board/Records.h"

#include <QDialog>

#include <cstdint>

class QGroupBox;
class QListWidget;
class QPushButton;
class ToolHost;

class TfrmDOTerm : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDOTerm(ToolHost& host, QWidget* parent = nullptr);

    int32_t FCurrBoardNo = 0;

    // The main window's button: aims the window at `board` and shows it. The dynamic-signal
    // program rebuilds the channel list on every opening; the data-acquisition program builds
    // it once, for the board of the first opening, and later only changes the board.
    void Open(int32_t board);
    void RefreshDOChanState();

    void lstChannelListDIClick();
    void btnGetDOClick();
    void btnSetDOClick();

    QGroupBox* grpHiByte;
    QListWidget* lstChannelListDI;
    QListWidget* lstHiByte;
    QPushButton* btnGetDO;
    QPushButton* btnSetDO;
    QPushButton* btnCancel;

private:
    // The bytes of channel ch's property record: the main window's table entry when the
    // table holds this board's channel, else the window's own copy.
    uint8_t* Record(int ch);
    void ReadRecord(int ch);

    ToolHost& FHost;
    const Program FProgram;
    bool FListBuilt = false;
    daq::TQlChannelPropDI FOwnDaq{};
    dsa::TQlChannelPropDI FOwnDsa{};
};

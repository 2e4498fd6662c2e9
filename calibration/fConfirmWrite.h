#pragma once

// The question before anything is written to a board's EEPROM: what is overwritten, on which
// board, and a No that Enter and Escape choose.

#include <QDialog>

class QLabel;
class QPushButton;

class TfrmConfirmWrite : public QDialog {
public:
    TfrmConfirmWrite(const QString& text, QWidget* parent = nullptr);

    QLabel* lblQuestion;
    QPushButton* btnYes;
    QPushButton* btnNo;
};

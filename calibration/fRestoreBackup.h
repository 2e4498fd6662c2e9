#pragma once

// The choice of a backup to write back: the selected board's backups, newest first, with the
// identity, block, range and full time each was taken at; files that do not load are listed
// with the reason, and refused when chosen.

#include "calibration/EepromBackup.h"

#include <QDialog>

#include <vector>

class QLabel;
class QPushButton;
class QTreeWidget;

class TfrmRestoreBackup : public QDialog {
public:
    TfrmRestoreBackup(const QString& board, const std::vector<TBackupEntry>& backups,
                      QWidget* parent = nullptr);

    // The chosen file; empty when none is.
    QString SelectedPath() const;

    QLabel* lblBoard;
    QTreeWidget* lstBackups;
    QPushButton* btnRestore;
    QPushButton* btnCancel;
};

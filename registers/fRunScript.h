#pragma once

// "Run Script": lists the register scripts (*.txt) of the script folder, edits one, saves it
// and runs it against one board, logging every read and every failed line.

#include "board/Program.h"

#include <QDialog>
#include <QString>

#include <cstdint>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

class TfrmRunScript : public QDialog {
    Q_OBJECT
public:
    // The scripts live in `folder`; by default the program's folder when it can be written,
    // else the user's data folder.
    TfrmRunScript(Program program, QWidget* parent = nullptr, QString folder = ScriptFolder());

    static QString ScriptFolder();

    int32_t FCurrBoardNo = 0;

    void lstFileListClick();
    void btnExecClick();
    void btnSaveClick();
    void btnSaveAsClick();
    void btnClearLogClick();
    // Lists the scripts of the folder again.
    void RefreshFileList();

    QListWidget* lstFileList;
    QPlainTextEdit* txtScript;
    QLabel* lblHelp;
    QPlainTextEdit* txtLog;
    QPushButton* btnExec;
    QPushButton* btnSave;
    QPushButton* btnSaveAs;
    QPushButton* btnClearLog;
    QPushButton* btnClose;

private:
    QString SelectedFile() const;
    void SaveTo(const QString& file);

    const Program FProgram;
    const QString FFolder;
};

/*
 * Tests the register script runner, both the RunRegisterScript function and the window that lists,
 * edits and runs script files from a folder. A script line is BAR:address[:data] in hex. The run
 * returns its log: a line for each read, an error line for each failed line, and "Execute Ok!"
 * only in cases where no line failed. Log line numbers count from 0 and include blank lines. Both
 * fixtures run for each program through QL_BOTH_PROGRAMS.
 */
#include "registers/RegisterScript.h"
#include "registers/fRunScript.h"
#include "registers/tests/RegisterTestSupport.h"

#include <QFile>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include <memory>

namespace {

class RegisterScript : public RegisterToolTest {
protected:
    // Board 0 unless given; the script runs to its end before the log is returned.
    QStringList run(const QString& script, int32_t board = 0) {
        return RunRegisterScript(program(), board, script);
    }
    // Makes one register entry fail once with 775, after the board set is read again.
    void failOnce(const char* entry) {
        sim.writeConfig(std::string(kRegisterBoards) + "[fault]\nentry = " + entry +
                        "\ncode = 775\ncount = 1\n");
        // A failed reload ends only this helper; the caller still runs its script.
        ASSERT_TRUE(QlInitialBoards());
    }
};

class RunScriptWindow : public RegisterToolTest {
protected:
    // Destroys the window at the end of each test.
    void TearDown() override { window.reset(); }

    void writeFile(const QString& name, const QByteArray& text) {
        QFile f(inFolder(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QByteArray fileText(const QString& name) {
        QFile f(inFolder(name));
        // A missing or unreadable file reads as "<missing>", so a comparison fails visibly instead
        // of matching an empty text.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    TfrmRunScript& open() {
        window = std::make_unique<TfrmRunScript>(program(), nullptr, folder.path());
        window->show();
        return *window;
    }
    QStringList listed() {
        QStringList names;
        for (int i = 0; i < window->lstFileList->count(); ++i)
            names << window->lstFileList->item(i)->text();
        return names;
    }
    void select(const QString& name) {
        const auto found = window->lstFileList->findItems(name, Qt::MatchExactly);
        // Exactly one entry must match; otherwise the helper stops and nothing is selected.
        ASSERT_EQ(found.size(), 1);
        window->lstFileList->setCurrentItem(found.first());
    }

    std::unique_ptr<TfrmRunScript> window;
};

} // namespace

TEST_P(RegisterScript, LogsReadsAndEveryFailedLine) {
    ASSERT_TRUE(write(0, 1, 0x40, 0x1234));
    // First case traced: L0 reads 0x1234, L1 is blank and logs nothing, L2 names BAR 3, L3 names
    // address 0x8000, and L4 writes 0xff with no log line. Three errors leave out "Execute Ok!".
    const struct {
        const char* what;
        QString script;
        QStringList log;
    } cases[] = {
        {"blank lines count, bad BAR and address",
         "1:40\n\n3:10\n1:8000\n1:44:ff",
         {"Read(L 0) 0x00001234", "Error(L 2): Invalid BarNo", "Error(L 3): Invalid Address"}},
        {"Windows line ends",
         "1:40\r\n1:44:5\r\n1:44\r\n",
         {"Read(L 0) 0x00001234", "Read(L 2) 0x00000005", "Execute Ok!"}},
        {"a blank inside a field", "1: 40", {"Error(L 0): Invalid Address"}},
        {"a fourth field is ignored", "1:44:6:99\n1:44", {"Read(L 1) 0x00000006", "Execute Ok!"}},
        {"data of 0x80000000 and more is written",
         "1:48:80000000\n1:48\n1:4C:FFFFFFFE\n1:4C",
         {"Read(L 1) 0x80000000", "Read(L 3) 0xFFFFFFFE", "Execute Ok!"}},
        {"a data field that is no number reads",
         "1:40:xyz",
         {"Read(L 0) 0x00001234", "Execute Ok!"}},
        {"an empty script", "", {"Execute Ok!"}},
        {"a write the board refuses",
         "0:0:1\n1:40",
         {"Error(L 0): QlWriteDword(0, 0, 0x0, 0x1)", "Read(L 1) 0x00001234"}},
        {"a read the board refuses",
         "1:41",
         {"Error(L 0): QlReadDword(0, 1, 0x41): Invalid parameter Value"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(run(c.script), c.log);
    }
}

TEST_P(RegisterScript, AnInjectedWriteOrReadFaultIsLoggedAndTheRunGoesOn) {
    failOnce(writeEntry());
    EXPECT_EQ(run("1:40:7\n1:40:8\n1:40", 1),
              (QStringList{"Error(L 0): QlWriteDword(1, 1, 0x40, 0x7)", "Read(L 2) 0x00000008"}));
    failOnce(readEntry());
    EXPECT_EQ(run("1:40\n1:40:9\n1:40", 1),
              (QStringList{"Error(L 0): QlReadDword(1, 1, 0x40): Cannot supported function",
                           "Read(L 2) 0x00000009"}));
}

TEST_P(RunScriptWindow, ListsScriptsLoadsRunsAndClears) {
    writeFile("b.txt", "1:40:55\r\n1:40\r\n");
    writeFile("a.txt", "");
    writeFile("log_1616_reg.txt", "0B\t11\t000003FF <<\n");
    writeFile("notes.dat", "1:40\n");
    open();
    EXPECT_EQ(window->windowTitle(), "Run Script");
    // Only .txt scripts are listed, a.txt before b.txt although b.txt was written first; the watch
    // log file and notes.dat are left out.
    EXPECT_EQ(listed(), (QStringList{"a.txt", "b.txt"}));
    EXPECT_TRUE(window->btnExec->isEnabled());
    EXPECT_FALSE(window->btnSave->isEnabled());

    select("a.txt");
    // An empty script disables Exec; a non-empty one enables both Exec and Save.
    EXPECT_FALSE(window->btnExec->isEnabled()) << "nothing to run";
    EXPECT_FALSE(window->btnSave->isEnabled());
    select("b.txt");
    EXPECT_TRUE(window->btnExec->isEnabled());
    EXPECT_TRUE(window->btnSave->isEnabled());
    window->FCurrBoardNo = 1;
    window->btnExec->click();
    // The write on L 0 logs nothing; the run goes to board 1 only, so board 0 keeps 0 at BAR 1
    // offset 0x40.
    EXPECT_EQ(window->txtLog->toPlainText(), "Read(L 1) 0x00000055\nExecute Ok!");
    EXPECT_EQ(read(1, 1, 0x40), 0x55u);
    EXPECT_EQ(read(0, 1, 0x40), 0u);
    window->btnClearLog->click();
    EXPECT_TRUE(window->txtLog->toPlainText().isEmpty());

    window->txtScript->setPlainText("1:44");
    window->btnSave->click();
    // Save writes the editor's text to the selected file as is, without adding a line end.
    EXPECT_EQ(fileText("b.txt"), "1:44");
    EXPECT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join(" | ").toStdString();
}

TEST_P(RunScriptWindow, SaveAsAsksBeforeOverwriting) {
    writeFile("old.txt", "1:40");
    open();
    window->txtScript->setPlainText("1:44:1");
    const struct {
        const char* what;
        QString chosen;
        bool answer;
        QByteArray oldText;
        QStringList listed;
    } cases[] = {
        {"over an existing name, cancelled", inFolder("old.txt"), false, "1:40", {"old.txt"}},
        {"a new name gets the default extension",
         inFolder("new"),
         false,
         "1:40",
         {"new.txt", "old.txt"}},
        {"over an existing name, confirmed",
         inFolder("old.txt"),
         true,
         "1:44:1",
         {"new.txt", "old.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        recorder.messages.clear();
        // Each case queues one chosen file name and one yes/no answer; the question is asked only
        // for the existing old.txt.
        recorder.fileNames.push_back(c.chosen);
        recorder.yesNoAnswers.push_back(c.answer);
        window->btnSaveAs->click();
        // An answer left unused, as in the new-name case, is discarded so it cannot be taken by
        // the next case.
        recorder.yesNoAnswers.clear();
        const bool asked = c.chosen.endsWith("old.txt");
        EXPECT_EQ(recorder.messages,
                  asked ? QStringList{"File exists. Overwrite?"} : QStringList{});
        EXPECT_EQ(fileText("old.txt"), c.oldText);
        EXPECT_EQ(listed(), c.listed);
    }
    // new.txt still holds the editor's text from the second case, since the editor never changed.
    EXPECT_EQ(fileText("new.txt"), "1:44:1");
}

QL_BOTH_PROGRAMS(RegisterScript);
QL_BOTH_PROGRAMS(RunScriptWindow);

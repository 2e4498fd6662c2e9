// The serial FPGA updater opened from the main window on a board whose RS-485 port has the
// FPGA loader: the window preselects the board's port, which only its board list knows.

#include "download/tests/CaDownloaderSupport.h"
#include "main/tests/MainWindowTestSupport.h"

#include <QComboBox>
#include <QRadioButton>

namespace {

// A board whose RS-485 port has the FPGA loader on it; the lines run in real time.
const char* const kFpgaBoard = R"(
[board]
model = 0x1210
board_type = 0x0201
seq_no = 0x0031
mode = 0x10001
master = 1
rs485 = 1
rs485_device = fpga
)";

class CaDownloaderBoard : public MainWindowTest {
protected:
    CaDownloaderBoard() : MainWindowTest(kFpgaBoard) {}
};

} // namespace

TEST_P(CaDownloaderBoard, TheSameProtocolRunsOverTheBoardsRs485Port) {
    TfrmMain& main = open();
    ASSERT_NE(main.btnCADownload, nullptr);
    Downloader downloads(folder.path());
    const QString file = downloads.writeImage(image(5000, 9), "image.rpd");
    QStringList shown;
    recorder.modalActions.push_back([&](QDialog& d) {
        auto& dialog = dynamic_cast<TfrmCaDownloader2&>(d);
        EXPECT_TRUE(dialog.rbtRs485->isChecked()) << "preselected for a board with RS-485";
        EXPECT_FALSE(dialog.cmbPortNo->isEnabled());
        quickTiming(dialog);
        downloads.run(dialog, file);
        shown = recorder.messages;
        return int(QDialog::Accepted);
    });
    main.btnCADownload->click();
    EXPECT_EQ(shown, QStringList{"Verification Finished"});
    uint8_t buffer[4];
    EXPECT_EQ(QlReadRS485(0, buffer, sizeof buffer), -1) << "the port is closed after the run";
}

INSTANTIATE_TEST_SUITE_P(Programs, CaDownloaderBoard, ::testing::Values(Program::Dsa), programName);

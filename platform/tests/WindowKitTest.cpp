#include "platform/WindowKit.h"
#include "platform/HandOver.h"

#include "platform/ApplyTimer.h"
#include "platform/Convert.h"
#include "tests/DialogRecorder.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringList>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// A handler's error is shown over its window and goes no further; the next signal runs the
// handler again.
TEST(WindowKit, GuardedHandlersShowTheirErrors) {
    DialogRecorder recorder;
    QWidget window;
    auto* button = named<QPushButton>("btnGo", QStringLiteral("Go"), &window);
    int runs = 0;
    onSignal(&window, button, &QPushButton::clicked, [&] {
        ++runs;
        throw std::runtime_error("Cannot Start");
    });
    button->click();
    button->click();
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(recorder.messages, QStringList({"Cannot Start", "Cannot Start"}));
    EXPECT_EQ(window.findChild<QPushButton*>("btnGo"), button);
}

// A handler gets the signal's arguments when it takes them, and is guarded all the same.
TEST(WindowKit, GuardedHandlersGetTheSignalsArguments) {
    DialogRecorder recorder;
    QWidget window;
    auto* list = new QListWidget(&window);
    list->addItems({"a", "b"});
    QList<int> rows;
    onSignal(&window, list, &QListWidget::currentRowChanged, [&](int row) {
        rows << row;
        if (row == 1) throw std::runtime_error("Row 1");
    });
    int bare = 0;
    onSignal(&window, list, &QListWidget::currentRowChanged, [&] { ++bare; });
    list->setCurrentRow(0);
    list->setCurrentRow(1);
    EXPECT_EQ(rows, QList<int>({0, 1}));
    EXPECT_EQ(bare, 2);
    EXPECT_EQ(recorder.messages, QStringList({"Row 1"}));
}

TEST(WindowKit, CellsOutsideTheGridAreLeftAlone) {
    std::unique_ptr<QTableWidget> grid(makeGrid("grdTest", {"No.", "Value"}, {40, 80}));
    setCellText(grid.get(), 0, 1, "12");
    setCellText(grid.get(), 0, 1, "13");
    setCellText(grid.get(), 1, 0, "x");
    setCellText(grid.get(), 0, 2, "x");
    setCellText(grid.get(), -1, 0, "x");
    ASSERT_EQ(grid->rowCount(), 1);
    ASSERT_NE(grid->item(0, 1), nullptr);
    EXPECT_EQ(grid->item(0, 1)->text(), "13");
    EXPECT_EQ(grid->item(0, 0), nullptr);
}

TEST(WindowKit, HexEditReadsWhatWasTypedAndNamesBadText) {
    HexEdit edit(8);
    edit.setValue(0x1A2B);
    EXPECT_EQ(edit.text(), "00001A2B");
    edit.setText("ffffffff");
    EXPECT_EQ(edit.value(), 0xFFFFFFFFu);
    edit.setText("12G");
    try {
        (void)edit.value();
        FAIL() << "a bad text must raise";
    } catch (const ConvertError& e) {
        EXPECT_NE(std::string(e.what()).find("12G"), std::string::npos) << e.what();
    }
}

// A state with lines: merging keeps the newest value and every line in order.
struct Status {
    int value = 0;
    QStringList lines;
    void merge(Status&& later) {
        value = later.value;
        lines += later.lines;
    }
    std::size_t backlog() const { return std::size_t(lines.size()); }
};

// A window built on a scrolling body takes the body's whole size while the screen has room,
// and no more than the screen's free area when it has not: then the body scrolls and the
// buttons below it stay in view. It follows its body when that grows or shrinks.
// A series list keeps its width unless its items would be cut; then it widens so that
// every item shows whole, with the vertical scroll bar, and nothing scrolls sideways.
TEST(WindowKit, ACheckedListWidensForItsWidestItem) {
    const QString wide = QStringLiteral("CH #1023 of a long name");
    const struct {
        const char* name;
        int least;
        bool widens;
    } cases[] = {{"short items", 300, false}, {"long items", 20, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QListWidget list;
        fitCheckedListWidth(&list, c.least, wide);
        EXPECT_EQ(list.width() > c.least, c.widens);
        fillCheckedList(&list, QStringList(40, wide));
        list.resize(list.width(), 120);
        list.show();
        QCoreApplication::processEvents();
        EXPECT_GT(list.verticalScrollBar()->maximum(), 0);
        EXPECT_EQ(list.horizontalScrollBar()->maximum(), 0) << "nothing scrolls sideways";
    }
}

// A window that grows while shown ends up inside the screen's free area: moved up where it
// fits, shrunk where it does not.
TEST(WindowKit, AGrownWindowIsKeptOnTheScreen) {
    QWidget window;
    window.show();
    const QRect room = window.screen()->availableGeometry();
    const struct {
        const char* name;
        QSize size;
        bool shrinks;
    } cases[] = {
        {"grown at the bottom", QSize(300, room.height() / 2), false},
        {"taller than the screen", QSize(300, room.height() * 2), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window.move(room.left() + 10, room.bottom() - 50);
        window.resize(c.size);
        keepOnScreen(&window);
        QCoreApplication::processEvents();
        EXPECT_TRUE(room.contains(window.frameGeometry()));
        EXPECT_EQ(window.height() < c.size.height(), c.shrinks);
        EXPECT_EQ(window.width(), c.size.width());
    }
}

TEST(WindowKit, AWindowFitsTheScreenAndScrollsItsBody) {
    QDialog window;
    auto* body = new QWidget;
    auto* content = new QWidget;
    (new QVBoxLayout(body))->addWidget(content);
    auto* button = new QPushButton(QStringLiteral("Ok"));
    auto* layout = new QVBoxLayout(&window);
    QScrollArea* area = scrollingBody(body);
    layout->addWidget(area);
    layout->addWidget(button);
    fitToScreen(&window);
    const QSize room = window.screen()->availableGeometry().size();
    const struct {
        const char* name;
        QSize body;
        bool scrolls;
    } cases[] = {
        {"small", QSize(200, 150), false},
        {"taller than the screen", QSize(200, room.height() * 2), true},
        {"small again", QSize(300, 100), false},
    };
    window.show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        content->setMinimumSize(c.body);
        QCoreApplication::processEvents();
        EXPECT_LE(window.height(), room.height());
        EXPECT_LE(window.width(), room.width());
        EXPECT_GE(area->viewport()->width(), c.body.width()) << "nothing scrolls sideways";
        EXPECT_EQ(area->verticalScrollBar()->maximum() > 0, c.scrolls);
        if (!c.scrolls) {
            EXPECT_EQ(window.size(), window.sizeHint());
        }
        EXPECT_TRUE(window.rect().contains(button->geometry()));
    }
}

TEST(HandOver, NewestStateWinsAndLinesKeepTheirOrder) {
    HandOver<Status> box;
    EXPECT_EQ(box.post({1, {"a"}}), 1u);
    EXPECT_EQ(box.post({2, {"b", "c"}}), 3u);
    box.update([](Status& s) { s.lines << "d"; });
    EXPECT_EQ(box.backlog(), 4u);
    const auto taken = box.take();
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->value, 2);
    EXPECT_EQ(taken->lines, QStringList({"a", "b", "c", "d"}));
    EXPECT_FALSE(box.take());
    EXPECT_EQ(box.backlog(), 0u);
}

// The wake-up call comes with the first post or update into an empty mailbox only: the
// window's timer, started then, runs until a take leaves the mailbox empty.
TEST(HandOver, WakesWhenSomethingBecomesPending) {
    HandOver<Status> box;
    int wakes = 0;
    box.setWake([&] { ++wakes; });
    EXPECT_FALSE(box.pending());
    box.post({1, {"a"}});
    EXPECT_EQ(wakes, 1);
    EXPECT_TRUE(box.pending());
    box.post({2, {"b"}});
    box.update([](Status& s) { s.value = 3; });
    EXPECT_EQ(wakes, 1) << "already pending";
    ASSERT_TRUE(box.take());
    EXPECT_FALSE(box.pending());
    box.update([](Status& s) { s.value = 4; });
    EXPECT_EQ(wakes, 2);
    ASSERT_TRUE(box.take());
    box.post({5, {}});
    EXPECT_EQ(wakes, 3);
}

// A worker posting in bursts: the timer starts with the first post, applies every line, and
// stops once nothing is waiting, whichever way posts and ticks interleave.
TEST(ApplyTimer, RunsOnlyWhileSomethingWaits) {
    QWidget window;
    HandOver<Status> box;
    QStringList applied;
    QTimer* timer = makeApplyTimer(
        &window, "tmrApply", 1,
        [&] {
            if (auto s = box.take()) applied += s->lines;
        },
        box);
    EXPECT_FALSE(timer->isActive());
    constexpr int kBursts = 50;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        for (int i = 0; i < kBursts * 20; ++i) {
            box.post({i, {QString::number(i)}});
            if (i % 20 == 19) QThread::msleep(2);
        }
    }));
    worker->start();
    const QDeadlineTimer deadline(60000);
    while (!(worker->isFinished() && !box.pending() && !timer->isActive()) &&
           !deadline.hasExpired()) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    worker->wait();
    EXPECT_EQ(applied.size(), kBursts * 20);
    EXPECT_FALSE(box.pending());
    EXPECT_FALSE(timer->isActive());
}

// A worker posting while the window takes: no line is lost or reordered.
TEST(HandOver, EveryLineArrivesOnceInOrderAcrossThreads) {
    HandOver<Status> box;
    constexpr int kLines = 20000;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        for (int i = 0; i < kLines; ++i)
            box.post({i, {QString::number(i)}});
    }));
    worker->start();
    QStringList seen;
    while (!worker->isFinished() || box.backlog() > 0)
        if (auto s = box.take()) seen += s->lines;
    worker->wait();
    if (auto s = box.take()) seen += s->lines;
    ASSERT_EQ(seen.size(), kLines);
    for (int i = 0; i < kLines; ++i)
        ASSERT_EQ(seen[i], QString::number(i));
}

} // namespace

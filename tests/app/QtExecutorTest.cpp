/*
 * Checks three things about the Qt-backed executor. Work posted from another thread runs on the
 * thread that runs the event loop. Scheduled tasks fire after their delay, in delay order rather
 * than call order. A cancelled handle keeps its task from ever running.
 */
#include "shell/QtExecutor.hpp"

#include <QElapsedTimer>
#include <QThread>
#include <QtTest>

#include <thread>

using namespace korvane;
using namespace std::chrono_literals;

class QtExecutorTest : public QObject {
    Q_OBJECT

private slots:
    void postFromAnyThreadRunsOnTheMainThread() {
        QtExecutor executor;
        QThread* ranOn = nullptr;
        std::thread([&] { executor.post([&] { ranOn = QThread::currentThread(); }); }).join();
        // The post returned without running the task, because it only runs once QTRY_VERIFY spins
        // the event loop.
        QVERIFY(ranOn == nullptr);
        QTRY_VERIFY(ranOn != nullptr);
        QCOMPARE(ranOn, QThread::currentThread());
    }

    void scheduledTasksWaitTheirDelayInOrder() {
        QtExecutor executor;
        QElapsedTimer clock;
        clock.start();
        std::vector<int> order;
        qint64 lateRanAt = 0;
        executor.schedule(60ms, [&] {
            order.push_back(2);
            lateRanAt = clock.elapsed();
        });
        // This task is scheduled second but has the shorter delay, so it must still run first.
        executor.schedule(10ms, [&] { order.push_back(1); });
        QTRY_COMPARE(order.size(), 2u);
        QCOMPARE(order, (std::vector<int>{1, 2}));
        // lateRanAt is measured from a clock started before both schedule calls, so 60 ms is a
        // lower bound for the late task.
        QVERIFY(lateRanAt >= 60);
    }

    void aCancelledTaskNeverRuns() {
        QtExecutor executor;
        bool cancelledRan = false;
        bool otherRan = false;
        TaskHandle handle = executor.schedule(20ms, [&] { cancelledRan = true; });
        executor.schedule(40ms, [&] { otherRan = true; });
        // The handle is cancelled well before its 20 ms elapse. Waiting for the 40 ms task makes
        // sure the cancelled task's time has passed before cancelledRan is checked.
        handle.cancel();
        QTRY_VERIFY(otherRan);
        QVERIFY(!cancelledRan);
    }
};

QTEST_GUILESS_MAIN(QtExecutorTest)
#include "QtExecutorTest.moc"

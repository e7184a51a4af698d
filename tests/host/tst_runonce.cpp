// The session lock and the window slot, in-process (the runtime folder is the test's own).
#include "host/TRunOnce.h"
#include "host/TSingleInstance.h"

#include <QCoreApplication>
#include <QFile>
#include <QTest>

class TestRunOnce : public QObject
{
    Q_OBJECT

private slots:
    void lockIsHeldUntilReleased()
    {
        auto first = std::make_unique<TSingleInstance>();
        QCOMPARE(first->Acquire(), TSingleInstance::Result::First);
        TSingleInstance second;
        QCOMPARE(second.Acquire(), TSingleInstance::Result::AlreadyRunning);
        first.reset();
        TSingleInstance third;
        QCOMPARE(third.Acquire(), TSingleInstance::Result::First);
    }

    void laterCheckRestoresTheRegisteredWindow()
    {
        int restored = 0;
        TRunOnce first;
        QVERIFY(!first.RunOnceCheck([&restored] { ++restored; }));
        TRunOnce second;
        QVERIFY(second.RunOnceCheck([] { QFAIL("the later instance is never asked"); }));
        QTRY_COMPARE(restored, 1);
    }

    void leftoverSlotIsTakenOver()
    {
        const QString path =
            QFile::decodeName(qgetenv("XDG_RUNTIME_DIR")) + QLatin1Char('/') + TRunOnce::SlotName;
        QFile stale(path);
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.close();
        TRunOnce fresh;
        QVERIFY(!fresh.RunOnceCheck([] {}));
        TRunOnce later;
        QVERIFY(later.RunOnceCheck([] {}));
    }
};

QTEST_GUILESS_MAIN(TestRunOnce)
#include "tst_runonce.moc"

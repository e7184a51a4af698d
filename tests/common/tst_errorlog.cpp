#include "common/NarrowCodePage.h"
#include "common/TUApp.h"
#include "common/TUString.h"
#include "common/TUSystem.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

class TestErrorLog : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString logPath() const { return m_dir.path() + QStringLiteral("/FerrovaneError.Log"); }
    QByteArray readLog() const
    {
        QFile f(logPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void init()
    {
        QFile::remove(logPath());
        TUSystem::OverrideAppPathForTesting(m_dir.path());
    }
    void cleanupTestCase() { TUSystem::OverrideAppPathForTesting(QString()); }

    void recordIsByteExact()
    {
        const QDateTime before = QDateTime::currentDateTime();
        UApp.WriteLocalErrLog(QStringLiteral("Plugin通讯"), QStringLiteral("连接失败\r\nline 2"));
        const QByteArray log = readLog();

        const QRegularExpression timeLine(
            QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$"));
        const QByteArray timePrefix = NarrowCodePage::encode(QStringLiteral("时间："));
        QVERIFY(log.startsWith(timePrefix));
        const qsizetype firstEnd = log.indexOf("\r\n");
        const QString stamp =
            QString::fromLatin1(log.mid(timePrefix.size(), firstEnd - timePrefix.size()));
        QVERIFY2(timeLine.match(stamp).hasMatch(), qPrintable(stamp));
        const QDateTime written =
            QDateTime::fromString(stamp, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        QVERIFY(qAbs(written.secsTo(before)) <= 2);

        // "位置：Plugin通讯" and "原因：" + lone CR + content, each Chinese character two bytes.
        const QByteArray expectedRest = QByteArray("\r\n") + "\xCE\xBB\xD6\xC3\xA3\xBA"
                                                             "Plugin"
                                                             "\xCD\xA8\xD1\xB6"
                                                             "\r\n"
                                                             "\xD4\xAD\xD2\xF2\xA3\xBA"
                                                             "\r"
                                                             "\xC1\xAC\xBD\xD3\xCA\xA7\xB0\xDC"
                                                             "\r\nline 2\r\n"
                                                             "\r\n";
        QCOMPARE(log.mid(firstEnd), expectedRest);
    }

    void recordsAreAppended()
    {
        UApp.WriteLocalErrLog(QStringLiteral("A"), QStringLiteral("first"));
        const QByteArray first = readLog();
        UApp.WriteLocalErrLog(QString(), QStringLiteral("second"));
        const QByteArray both = readLog();
        QVERIFY(both.startsWith(first));
        const QByteArray second = both.mid(first.size());
        QCOMPARE(second.count("\r\n"), 4);
        QVERIFY(second.contains(NarrowCodePage::encode(QStringLiteral("位置：")) + "\r\n"));
        QVERIFY(second.endsWith(QByteArray("\xD4\xAD\xD2\xF2\xA3\xBA\rsecond\r\n\r\n")));
    }

    void failuresLeaveEverythingAsItWas_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::newRow("read-only file") << "readonly";
        QTest::newRow("locked by another writer") << "locked";
        QTest::newRow("missing folder") << "missing";
    }

    void failuresLeaveEverythingAsItWas()
    {
        QFETCH(QString, situation);
        const QByteArray original("existing\r\n");
        {
            QFile f(logPath());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(original);
        }
        int lockFd = -1;
        if (situation == QLatin1String("readonly")) {
            QFile::setPermissions(logPath(),
                                  QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        } else if (situation == QLatin1String("locked")) {
            lockFd = ::open(QFile::encodeName(logPath()).constData(), O_WRONLY);
            QVERIFY(lockFd >= 0);
            QCOMPARE(::flock(lockFd, LOCK_EX | LOCK_NB), 0);
        } else {
            TUSystem::OverrideAppPathForTesting(m_dir.path() + QStringLiteral("/no/such/folder"));
        }

        UApp.WriteLocalErrLog(QStringLiteral("pos"), QStringLiteral("content")); // must not throw

        if (lockFd >= 0)
            ::close(lockFd);
        QFile::setPermissions(logPath(), QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(readLog(), original);
        QVERIFY(!QFile::exists(m_dir.path() + QStringLiteral("/no/such/folder")));
    }

    // Past the limit the log moves to FerrovaneError.1.Log (replacing the older one) and a
    // new file begins; no record is split or lost on the way.
    void rotatesPastTheLimit()
    {
        const QString kept = m_dir.path() + QStringLiteral("/FerrovaneError.1.Log");
        QFile::remove(kept);
        TUApp::SetErrorLogLimit(1100); // three records of about 350 bytes fit
        const QString content(300, QLatin1Char('x'));
        for (int i = 0; i < 3; ++i)
            UApp.WriteLocalErrLog(QStringLiteral("first-%1").arg(i), content);
        QVERIFY(!QFile::exists(kept));
        const QByteArray full = readLog();
        QVERIFY(full.size() <= 1100);

        UApp.WriteLocalErrLog(QStringLiteral("fourth"), content);
        QFile keptFile(kept);
        QVERIFY(keptFile.open(QIODevice::ReadOnly));
        QCOMPARE(keptFile.readAll(), full);
        keptFile.close();
        QVERIFY(readLog().contains("fourth"));
        QVERIFY(!readLog().contains("first-"));

        // The next rotation replaces the kept file: one old file only.
        for (int i = 0; i < 3; ++i)
            UApp.WriteLocalErrLog(QStringLiteral("later-%1").arg(i), content);
        QVERIFY(keptFile.open(QIODevice::ReadOnly));
        const QByteArray keptNow = keptFile.readAll();
        QVERIFY(keptNow.contains("fourth") && !keptNow.contains("first-"));
        QVERIFY(readLog().contains("later-2"));
        TUApp::SetErrorLogLimit(TUApp::ErrorLogLimit);
        QFile::remove(kept);
    }

    void appPathEndsWithSlash()
    {
        TUSystem::OverrideAppPathForTesting(QString());
        const QString path = USystem.GetAppPath();
        QVERIFY(path.endsWith(QLatin1Char('/')));
        QCOMPARE(path, QCoreApplication::applicationDirPath() + QLatin1Char('/'));
        TUSystem::OverrideAppPathForTesting(QStringLiteral("/"));
        QCOMPARE(USystem.GetAppPath(), QStringLiteral("/"));
    }

    void leftString_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("sub");
        QTest::addColumn<QString>("expected");
        QTest::newRow("code of a list entry") << "1-COM1"
                                              << "-"
                                              << "1";
        QTest::newRow("absent") << "COM1"
                                << "-"
                                << "COM1";
        QTest::newRow("empty text") << ""
                                    << "-"
                                    << "";
        QTest::newRow("first occurrence") << "a--b-c"
                                          << "-"
                                          << "a";
        QTest::newRow("longer separator") << "ab::cd"
                                          << "::"
                                          << "ab";
    }

    void leftString()
    {
        QFETCH(QString, text);
        QFETCH(QString, sub);
        QFETCH(QString, expected);
        QCOMPARE(UString.LeftString(text, sub), expected);
    }
};

QTEST_GUILESS_MAIN(TestErrorLog)
#include "tst_errorlog.moc"

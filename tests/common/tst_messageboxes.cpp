#include "common/ui/TUAppUi.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

class TestMessageBoxes : public QObject
{
    Q_OBJECT

private:
    QList<MessageBoxRequest> m_seen;
    int m_answer = 0;

private slots:
    void init()
    {
        m_seen.clear();
        TUAppUi::SetMessageBoxAnswerer([this](const MessageBoxRequest& r) {
            m_seen.append(r);
            return m_answer ? m_answer : r.defaultButton;
        });
    }
    void cleanup() { TUAppUi::SetMessageBoxAnswerer(nullptr); }

    void styles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("flags");
        QTest::newRow("MsgBox") << "MsgBox" << 0x40;
        QTest::newRow("InforMsgBox") << "InforMsgBox" << 0x40;
        QTest::newRow("ErrorMsgBox") << "ErrorMsgBox" << 0x10;
        QTest::newRow("WarningMsgBox") << "WarningMsgBox" << 0x30;
        QTest::newRow("ConfirmMsgDlg empty") << "Confirm:" << 0x24;
        QTest::newRow("ConfirmMsgDlg MB_NO") << "Confirm:MB_NO" << 0x124;
        QTest::newRow("ConfirmMsgDlg mb_no") << "Confirm:mb_no" << 0x24;
    }

    void styles()
    {
        QFETCH(QString, kind);
        QFETCH(int, flags);
        const QString text = QStringLiteral("文本");
        if (kind == QLatin1String("MsgBox"))
            TUAppUi::MsgBox(text);
        else if (kind == QLatin1String("InforMsgBox"))
            TUAppUi::InforMsgBox(text);
        else if (kind == QLatin1String("ErrorMsgBox"))
            TUAppUi::ErrorMsgBox(text);
        else if (kind == QLatin1String("WarningMsgBox"))
            TUAppUi::WarningMsgBox(text);
        else
            TUAppUi::ConfirmMsgDlg(text, kind.mid(8));
        QCOMPARE(m_seen.size(), 1);
        QCOMPARE(m_seen.first().flags, flags);
        QCOMPARE(m_seen.first().caption, QStringLiteral("Orvane扩展坞"));
        QCOMPARE(m_seen.first().text, text);
    }

    void confirmDefaultsAndAnswers_data()
    {
        QTest::addColumn<QString>("defaultBtn");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("expectedDefault");
        QTest::addColumn<bool>("result");
        QTest::newRow("Enter, Yes default") << "" << 0 << 6 << true;
        QTest::newRow("Enter, MB_NO") << "MB_NO" << 0 << 7 << false;
        QTest::newRow("No pressed") << "" << 7 << 6 << false;
        QTest::newRow("no box shown") << "" << -1 << 6 << false;
    }

    void confirmDefaultsAndAnswers()
    {
        QFETCH(QString, defaultBtn);
        QFETCH(int, answer);
        QFETCH(int, expectedDefault);
        QFETCH(bool, result);
        m_answer = answer == -1 ? MsgResult::None : answer;
        if (answer == -1)
            TUAppUi::SetMessageBoxAnswerer([](const MessageBoxRequest&) { return 0; });
        QCOMPARE(TUAppUi::ConfirmMsgDlg(QStringLiteral("?"), defaultBtn), result);
        if (answer != -1)
            QCOMPARE(m_seen.first().defaultButton, expectedDefault);
        m_answer = 0;
    }

    void realBoxMapsButtonsToIdentifiers()
    {
        TUAppUi::SetMessageBoxAnswerer(nullptr);
        // Press the default button of the real box as a person would with Enter.
        QTimer::singleShot(0, this, [] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            QCOMPARE(box->windowTitle(), QStringLiteral("Orvane扩展坞"));
            QCOMPARE(box->icon(), QMessageBox::Question);
            QCOMPARE(box->defaultButton(), box->button(QMessageBox::No));
            box->button(QMessageBox::No)->click();
        });
        QCOMPARE(TUAppUi::MsgDlg(QStringLiteral("?"), 0x124), MsgResult::IDNO);

        QTimer::singleShot(0, this, [] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            QCOMPARE(box->icon(), QMessageBox::Critical);
            box->button(QMessageBox::Ok)->click();
        });
        QCOMPARE(TUAppUi::MsgDlg(QStringLiteral("x"), 0x10), MsgResult::IDOK);
    }

    void workerThreadWaitsForTheMainThread()
    {
        int result = -1;
        QThread* worker =
            QThread::create([&] { result = TUAppUi::MsgDlg(QStringLiteral("w"), 0x21); });
        worker->start();
        QTRY_VERIFY(worker->isFinished());
        delete worker;
        QCOMPARE(result, MsgResult::IDOK);
    }

    void environmentAnswererRecordsBoxes()
    {
        TUAppUi::SetMessageBoxAnswerer(nullptr);
        QTemporaryDir dir;
        const QString log = dir.path() + QStringLiteral("/boxes.txt");
        qputenv("FERROVANE_TEST_MSGBOX", QFile::encodeName(log));
        const bool yes = TUAppUi::ConfirmMsgDlg(QStringLiteral("重启？"), QStringLiteral("MB_NO"));
        TUAppUi::ErrorMsgBox(QStringLiteral("a\nb"));
        qunsetenv("FERROVANE_TEST_MSGBOX");
        QVERIFY(!yes);
        QFile f(log);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(f.readAll()), QStringLiteral("0x0124\t重启？\n0x0010\ta\\nb\n"));
    }
};

QTEST_MAIN(TestMessageBoxes)
#include "tst_messageboxes.moc"

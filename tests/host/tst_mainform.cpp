// The main window in-process: start-up sequence, Start/Stop, hiding, start with the session.
#include "common/TUSystem.h"
#include "host/TAutoStart.h"
#include "host/TMainForm.h"
#include "host/gateway/THttpGateway.h"
#include "host/gateway/TMyThread.h"
#include "tests/support/HttpProbe.h"
#include "tests/support/MessageBoxRecorder.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

class TestMainForm : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    MessageBoxRecorder m_boxes; // answers boxes for the whole run
    std::unique_ptr<TMainForm> m_form;
    int m_port = 0;

    QPushButton* button(const char* name) const
    {
        return m_form->findChild<QPushButton*>(QLatin1String(name));
    }
    QAction* action(const char* name) const
    {
        return m_form->findChild<QAction*>(QLatin1String(name));
    }
    void writePort(const QByteArray& text)
    {
        QFile ini(m_dir.filePath(QStringLiteral("Ferrovane.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write("[LocalServer]\r\nPrintPort=" + text + "\r\n");
    }
    QString entryText() const
    {
        QFile file(TAutoStart::EntryPath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("config"))));
        TUSystem::OverrideAppPathForTesting(m_dir.filePath(QStringLiteral("app dir")));
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("app dir")));
        m_port = HttpProbe::FreePort();
        QFile ini(m_dir.filePath(QStringLiteral("app dir/Ferrovane.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[LocalServer]\r\nPrintPort=" + QByteArray::number(m_port) + "\r\n");
    }

    void cleanupTestCase()
    {
        m_form.reset();
        TUSystem::OverrideAppPathForTesting(QString());
    }

    void startUpSequence()
    {
        m_form = std::make_unique<TMainForm>();
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        QCOMPARE(m_form->windowTitle(), QStringLiteral("Orvane扩展坞"));
        QCOMPARE(m_form->FormHeight(), TMainForm::NormalHeight);
        QCOMPARE(m_form->PanelText(1), QStringLiteral("服务启动中..."));
        QVERIFY(m_form->PanelText(0).isEmpty());
        QVERIFY(!button("btnBtnStart")->isEnabled());
        QVERIFY(button("btnBtnStop")->isEnabled());
        QVERIFY(!m_form->Gateway().IsActive());
        QVERIFY(m_form->findChild<QWidget*>(QStringLiteral("btnDoChrome"))->isHidden());

        QTRY_VERIFY_WITH_TIMEOUT(m_form->Gateway().IsActive(), 10000);
        QCOMPARE(m_form->PanelText(0), QStringLiteral("[ 版本：" FERROVANE_VERSION " ]"));
        QCOMPARE(m_form->PanelText(1), QStringLiteral("扩展坞服务已启动"));
        // No tray offscreen: the window is minimised instead of hidden, so it stays reachable.
        QVERIFY(!m_form->HasTrayIcon());
        QVERIFY(m_form->isMinimized() || !m_form->isVisible());
        QCOMPARE(m_form->Gateway().Port(), m_port);
        QCOMPARE(HttpProbe::Send(m_port, HttpProbe::Request("GET", "/x")).status, 200);
        QVERIFY(m_boxes.texts().isEmpty());
    }

    void versionHasFourNumbers()
    {
        QCOMPARE(TMainForm::GetAppVersion().split(QLatin1Char('.')).size(), 4);
    }

    void stopAndStartButtons()
    {
        m_form->showNormal();
        button("btnBtnStop")->click();
        QVERIFY(!m_form->Gateway().IsActive());
        QCOMPARE(m_form->PanelText(0), QStringLiteral("扩展坞服务已停止"));
        QCOMPARE(m_form->PanelText(1), QStringLiteral("扩展坞服务已启动"));
        QVERIFY(!button("btnBtnStop")->isEnabled());
        QVERIFY(button("btnBtnStart")->isEnabled());
        QVERIFY(!HttpProbe::WaitForListener(m_port, 100));

        // Someone else took the port meanwhile.
        {
            TMyThread carrier({});
            THttpGateway other(carrier);
            QVERIFY(other.Start(m_port, nullptr));
            button("btnBtnStart")->click();
            const QString message =
                QStringLiteral("端口冲突，请检查%1端口是否被占用！").arg(m_port);
            QCOMPARE(m_form->PanelText(0), message);
            // The box adds the reason the gateway gave.
            QCOMPARE(m_boxes.texts().size(), 1);
            const QStringList lines = m_boxes.texts().first().split(QLatin1Char('\n'));
            QCOMPARE(lines.size(), 2);
            QCOMPARE(lines.at(0), message);
            QVERIFY2(
                lines.at(1).startsWith(QStringLiteral("无法在127.0.0.1:%1上监听：").arg(m_port)),
                qPrintable(lines.at(1)));
            QVERIFY(button("btnBtnStart")->isEnabled());
            QVERIFY(!button("btnBtnStop")->isEnabled());
        }
        m_boxes.clear();
        button("btnBtnStart")->click();
        QVERIFY(m_form->Gateway().IsActive());
        QCOMPARE(m_form->PanelText(0), QStringLiteral("扩展坞服务已启动"));
        QVERIFY(!button("btnBtnStart")->isEnabled());
        QVERIFY(button("btnBtnStop")->isEnabled());
        QVERIFY(m_boxes.texts().isEmpty());
    }

    void closingOnlyHides_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("close") << "close";
        QTest::newRow("Alt+F4 / close button") << "event";
        QTest::newRow("最小化到托盘") << "button";
        QTest::newRow("minimise") << "minimise";
    }

    void closingOnlyHides()
    {
        QFETCH(QString, how);
        m_form->showNormal();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        if (how == QLatin1String("close")) {
            QVERIFY(!m_form->close());
        } else if (how == QLatin1String("event")) {
            QCloseEvent event;
            QApplication::sendEvent(m_form.get(), &event);
            QVERIFY(!event.isAccepted());
        } else if (how == QLatin1String("button")) {
            button("SpeedButton1")->click();
        } else {
            m_form->showMinimized();
        }
        QTRY_VERIFY(m_form->isMinimized() || !m_form->isVisible());
        QVERIFY(m_form->Gateway().IsActive());
        m_form->showNormal();
        QCOMPARE(m_form->FormHeight(), TMainForm::NormalHeight);
    }

    void startWithSession()
    {
        QAction* on = action("N2");
        QAction* off = action("N3");
        QCOMPARE(on->text(), QStringLiteral("设为开机自动启动"));
        QCOMPARE(off->text(), QStringLiteral("取消开机自动启动"));
        QVERIFY(!on->isChecked());
        on->trigger();
        QVERIFY(on->isChecked());
        const QString exec = QStringLiteral("Exec=\"%1Novalit\"").arg(TUSystem::GetAppPath());
        QVERIFY2(entryText().contains(exec), qPrintable(entryText()));
        QVERIFY(TAutoStart::IsOn());
        // Read again when a window is created.
        {
            TMainForm second;
            QVERIFY(second.findChild<QAction*>(QStringLiteral("N2"))->isChecked());
        }
        off->trigger();
        QVERIFY(!on->isChecked());
        QVERIFY(!off->isChecked());
        QVERIFY(!QFile::exists(TAutoStart::EntryPath()));
        QVERIFY(m_boxes.texts().isEmpty());

        // An entry without a program does not count.
        QVERIFY(QDir().mkpath(QFileInfo(TAutoStart::EntryPath()).absolutePath()));
        QFile empty(TAutoStart::EntryPath());
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.write("[Desktop Entry]\nType=Application\nExec=\n");
        empty.close();
        QVERIFY(!TAutoStart::IsOn());
        QFile::remove(TAutoStart::EntryPath());

        // The autostart folder cannot be made: the failure is shown, the mark stays off.
        const QString autostart = QFileInfo(TAutoStart::EntryPath()).absolutePath();
        QVERIFY(QDir(autostart).removeRecursively());
        QFile blocker(autostart);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        on->trigger();
        QVERIFY(!on->isChecked());
        QCOMPARE(m_boxes.texts().size(), 1);
        QFile::remove(autostart);
        m_boxes.clear();
    }

    void trayMenuInOrder()
    {
        QStringList entries;
        const auto* menu = m_form->findChild<QMenu*>(QStringLiteral("pm1"));
        QVERIFY(menu);
        for (const QAction* a : menu->actions())
            entries.append(a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(entries, (QStringList{QStringLiteral("设为开机自动启动"),
                                       QStringLiteral("取消开机自动启动"), QStringLiteral("-"),
                                       QStringLiteral("检查更新"), QStringLiteral("-"),
                                       QStringLiteral("退出扩展坞服务")}));
    }

    void settingsButtonOpensTheDialogModally()
    {
        QDialog dialog(m_form.get());
        m_form->SetSettingsDialog(&dialog);
        bool wasModal = false;
        QTimer::singleShot(0, &dialog, [&] {
            wasModal = dialog.isVisible() && dialog.isModal();
            dialog.reject();
        });
        m_form->findChild<QToolButton*>(QStringLiteral("btnSet"))->click();
        QVERIFY(wasModal);
        m_form->SetSettingsDialog(nullptr);
    }

    void exitServiceStopsTheGateway()
    {
        QVERIFY(m_form->Gateway().IsActive());
        m_form->ExitService(QStringLiteral("A"));
        QVERIFY(!m_form->Gateway().IsActive());
        QVERIFY(!HttpProbe::WaitForListener(m_port, 100));
        // Exiting closes the window for real.
        QVERIFY(m_form->close());
    }

    void exitButtonWithoutTray()
    {
        // Offscreen there is no tray, so the window itself must offer the way out.
        TMainForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(!form.HasTrayIcon());
        QPushButton* exit = form.findChild<QPushButton*>(QStringLiteral("btnExit"));
        QVERIFY(exit);
        QCOMPARE(exit->text(), QStringLiteral("退出"));
        QVERIFY(exit->isVisible());
        QVERIFY(!exit->geometry().intersects(
            form.findChild<QPushButton*>(QStringLiteral("SpeedButton1"))->geometry()));
        QTRY_VERIFY_WITH_TIMEOUT(form.Gateway().IsActive(), 10000);

        // The click must end the event loop, as the tray menu's exit does.
        QTimer::singleShot(0, exit, &QPushButton::click);
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        guard.start(10000);
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(!form.Gateway().IsActive());
        QVERIFY(!HttpProbe::WaitForListener(m_port, 100));
        QVERIFY(form.close());
    }
};

QTEST_MAIN(TestMainForm)
#include "tst_mainform.moc"

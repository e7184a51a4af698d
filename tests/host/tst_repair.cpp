// The browser repair against a temporary home: banner double-clicks, the one-time copy, the
// launcher, the 64/32-bit choice and the failure paths.
#include "common/TUSystem.h"
#include "common/ui/TUAppUi.h"
#include "host/TChromeRepair.h"
#include "host/TMainForm.h"
#include "tests/support/MessageBoxRecorder.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

class TestRepair : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    MessageBoxRecorder m_boxes; // answers boxes for the whole run
    std::unique_ptr<TMainForm> m_form;

    QString home(const QString& path = QString()) const
    {
        return m_dir.filePath(QStringLiteral("home")) +
               (path.isEmpty() ? QString() : QLatin1Char('/') + path);
    }
    QString appDir(const QString& name = QString()) const
    {
        return m_dir.filePath(QStringLiteral("app")) +
               (name.isEmpty() ? QString() : QLatin1Char('/') + name);
    }
    QString desktopLauncher() const { return home(QStringLiteral("桌面/Google Chrome.desktop")); }
    static void write(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    static QByteArray read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QString expectedLauncher() const
    {
        return appDir(TChromeRepair::IsWin64() ? TChromeRepair::Launcher64
                                               : TChromeRepair::Launcher32);
    }
    void repair()
    {
        m_boxes.clear();
        m_form->btnDoChromeClick();
    }
    void checkEnding()
    {
        QVERIFY(m_form->findChild<QProgressBar*>(QStringLiteral("pb1"))->isHidden());
        QVERIFY(m_form->findChild<QLabel*>(QStringLiteral("lb1"))->isHidden());
        QVERIFY(!m_form->findChild<QTimer*>(QStringLiteral("Timer2"))->isActive());
        QCOMPARE(m_form->FormHeight(), TMainForm::NormalHeight);
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        qputenv("HOME", QFile::encodeName(home()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("config"))));
        write(m_dir.filePath(QStringLiteral("config/user-dirs.dirs")),
              QStringLiteral("XDG_DESKTOP_DIR=\"$HOME/桌面\"\n").toUtf8());
        QVERIFY(QDir().mkpath(appDir()));
        for (const QString& name : {TChromeRepair::Launcher64, TChromeRepair::Launcher32})
            QVERIFY(
                QFile::copy(QStringLiteral(FERROVANE_SOURCE_DIR "/dist/") + name, appDir(name)));
        write(appDir(QStringLiteral("Ferrovane.ini")), "[LocalServer]\r\nPrintPort=abc\r\n");
        TUSystem::OverrideAppPathForTesting(appDir());
        m_form = std::make_unique<TMainForm>();
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    }

    void cleanupTestCase()
    {
        m_form.reset();
        TUSystem::OverrideAppPathForTesting(QString());
    }

    void bannerDoubleClickShowsAndHidesTheButton()
    {
        auto* banner = m_form->findChild<QLabel*>(QStringLiteral("Image1"));
        auto* button = m_form->findChild<QPushButton*>(QStringLiteral("btnDoChrome"));
        QTest::mouseDClick(banner, Qt::LeftButton);
        QVERIFY(!button->isHidden());
        QCOMPARE(m_form->FormHeight(), TMainForm::RepairHeight);
        QTest::mouseDClick(banner, Qt::LeftButton);
        QVERIFY(button->isHidden());
        QCOMPARE(m_form->FormHeight(), TMainForm::NormalHeight);
        // Showing the window again while the row is open brings the height back to 150.
        QTest::mouseDClick(banner, Qt::LeftButton);
        m_form->hide();
        m_form->show();
        QCOMPARE(m_form->FormHeight(), TMainForm::NormalHeight);
        QVERIFY(!button->isHidden());
    }

    void answeringNoDoesNothing()
    {
        write(home(QStringLiteral(".config/google-chrome/Default/Preferences")), "{}");
        m_boxes.setAnswer(MsgResult::IDNO);
        repair();
        m_boxes.setAnswer(0);
        QCOMPARE(m_boxes.texts(),
                 QStringList{QStringLiteral(
                     "确认强制处理Chrome跨域问题吗？\r\n该操作需要几分钟时间，请耐心等待。")});
        QVERIFY(!QFileInfo::exists(TChromeRepair::CopyFolder()));
        QVERIFY(!QFile::exists(desktopLauncher()));
    }

    void firstRepairCopiesAndReplaces()
    {
        write(home(QStringLiteral(".config/google-chrome/Local State")), "state");
        write(home(QStringLiteral(".config/google-chrome/Default/Cache/data_0")), "cache");
        QVERIFY(QFile::link(QStringLiteral("host-1234"),
                            home(QStringLiteral(".config/google-chrome/SingletonLock"))));
        write(desktopLauncher(), "the usual launcher");
        repair();
        QCOMPARE(m_boxes.texts().size(), 2);
        QCOMPARE(m_boxes.texts().at(1), QStringLiteral("处理成功，请关闭浏览器后重新启动浏览器。"));
        const QString copy = TChromeRepair::CopyFolder();
        QCOMPARE(copy, home(QStringLiteral("MyChromeUserData")));
        QCOMPARE(read(copy + QStringLiteral("/Default/Preferences")), QByteArray("{}"));
        QCOMPARE(read(copy + QStringLiteral("/Local State")), QByteArray("state"));
        QCOMPARE(read(copy + QStringLiteral("/Default/Cache/data_0")), QByteArray("cache"));
        QVERIFY(!QFileInfo(copy + QStringLiteral("/SingletonLock")).isSymLink());
        // Only its user can read the copy.
        QCOMPARE(QFile::permissions(copy) & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther),
                 QFile::Permissions());
        QCOMPARE(read(desktopLauncher()), read(expectedLauncher()));
        QVERIFY(QFile::permissions(desktopLauncher()) & QFile::ExeOwner);
        checkEnding();
        QVERIFY(!m_form->findChild<QPushButton*>(QStringLiteral("btnDoChrome"))->isHidden());
    }

    void secondRepairOnlyReplacesTheLauncher()
    {
        write(home(QStringLiteral(".config/google-chrome/Default/Bookmarks")), "new");
        write(desktopLauncher(), "changed by the user");
        repair();
        QCOMPARE(m_boxes.texts().last(),
                 QStringLiteral("处理成功，请关闭浏览器后重新启动浏览器。"));
        QVERIFY(!QFile::exists(TChromeRepair::CopyFolder() + QStringLiteral("/Default/Bookmarks")));
        QCOMPARE(read(desktopLauncher()), read(expectedLauncher()));
        checkEnding();
    }

    void missingLauncherStillSucceeds()
    {
        const QString launcher = expectedLauncher();
        const QByteArray kept = read(launcher);
        QVERIFY(QFile::remove(launcher));
        QFile::remove(desktopLauncher());
        repair();
        QCOMPARE(m_boxes.texts().last(),
                 QStringLiteral("处理成功，请关闭浏览器后重新启动浏览器。"));
        QVERIFY(!QFile::exists(desktopLauncher()));
        write(launcher, kept);
    }

    void missingSourceEndsWithItsMessage()
    {
        QVERIFY(QDir(TChromeRepair::CopyFolder()).removeRecursively());
        QVERIFY(QDir(home(QStringLiteral(".config/google-chrome"))).removeRecursively());
        QFile::remove(desktopLauncher());
        repair();
        QCOMPARE(m_boxes.texts().size(), 2);
        QVERIFY2(m_boxes.texts().at(1).contains(QStringLiteral("The specified path was not found")),
                 qPrintable(m_boxes.texts().at(1)));
        QVERIFY(!QFileInfo::exists(TChromeRepair::CopyFolder()));
        QVERIFY(!QFile::exists(desktopLauncher()));
        checkEnding();
    }

    void architectures_data()
    {
        QTest::addColumn<QString>("architecture");
        QTest::addColumn<bool>("is64");
        QTest::newRow("x86_64") << "x86_64" << true;
        QTest::newRow("Itanium") << "ia64" << true;
        QTest::newRow("i386") << "i386" << false;
        QTest::newRow("arm64") << "arm64" << false;
    }

    void architectures()
    {
        QFETCH(QString, architecture);
        QFETCH(bool, is64);
        QCOMPARE(TChromeRepair::IsWin64(architecture), is64);
    }

    void progressTimerStopsAt80()
    {
        auto* bar = m_form->findChild<QProgressBar*>(QStringLiteral("pb1"));
        bar->setValue(70);
        m_form->Timer2Timer();
        QCOMPARE(bar->value(), 80);
        m_form->Timer2Timer();
        QCOMPARE(bar->value(), 80);
    }
};

QTEST_MAIN(TestRepair)
#include "tst_repair.moc"

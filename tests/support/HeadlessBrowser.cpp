#include "tests/support/HeadlessBrowser.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

QString chromium()
{
    return QStandardPaths::findExecutable(QStringLiteral("chromium"));
}

} // namespace

bool HeadlessBrowser::Available()
{
    return !chromium().isEmpty();
}

bool HeadlessBrowser::DumpDom(const QString& url, QString* dom, QString* error)
{
    QTemporaryDir profile;
    QProcess browser;
    // Without the background-networking switches chromium keeps trying the closed network.
    browser.start(chromium(), {"--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
                               "--no-first-run", "--disable-background-networking",
                               "--disable-component-update", "--disable-sync",
                               "--user-data-dir=" + profile.path(), "--virtual-time-budget=20000",
                               "--dump-dom", url});
    if (!browser.waitForFinished(90000)) {
        browser.kill();
        browser.waitForFinished(5000);
        *error = QStringLiteral("chromium did not finish: ") + browser.errorString();
        return false;
    }
    *dom = QString::fromUtf8(browser.readAllStandardOutput());
    if (browser.exitStatus() != QProcess::NormalExit || dom->isEmpty()) {
        *error = QStringLiteral("chromium failed: ") +
                 QString::fromUtf8(browser.readAllStandardError().right(2000));
        return false;
    }
    return true;
}

/*
 * Exercises the report functions for amounts in words and for pictures loaded from a URL or from
 * base64, together with the HTTP fetch and the host rules behind them. A loopback server is built
 * with the test object, so the data functions can already write its addresses into their rows. A
 * freshly loaded report is put in place before each row, and the test functions check both the
 * returned value and what the report's picture object holds afterwards.
 */
#include "plugins/label/THttpGet.h"
#include "plugins/label/TReportFunctions.h"
#include "report/core/TfrxPictureView.h"
#include "report/core/TfrxReport.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/LoopbackSocket.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTest>
#include <QUrl>

// Pictures and failures served on loopback.
class PictureServer
{
public:
    // The bytes are kept as std::string, the form the handler hands to set_content. The handlers
    // are registered before start(), so the first request already finds them.
    explicit PictureServer(const QByteArray& png) : m_png(png.toStdString())
    {
        // Captures this and reads m_png at request time, so the object must stay at its address
        // while the server runs.
        m_http.server().Get("/logo.png", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(m_png, "image/png");
        });
        m_http.server().Get("/notapicture", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("just some text", "text/plain");
        });
        // The target is a good picture, so a client that followed the redirect would succeed and
        // the row expecting failure would show it.
        m_http.server().Get("/moved", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("/logo.png");
        });
        // Both bodies are four times the cap and differ in the last argument: false sends the
        // stream without its length, true announces it.
        m_http.serveStream("/huge.png", 4 * THttpGet::MaxBodyBytes, false);
        m_http.serveStream("/huge-announced.png", 4 * THttpGet::MaxBodyBytes, true);
        m_http.start();
    }
    QString url(const char* path) const { return m_http.url(QLatin1String(path)); }
    // An empty path leaves the bare server address, the form in which TPictureHosts takes its
    // origins.
    QString origin() const { return m_http.url(QString()); }
    qint64 bytesSent() const { return m_http.bytesSent(); }

private:
    std::string m_png;
    LoopbackHttpServer m_http; // last: stops before the handler's members go
};

// Encodes a small picture in memory, so the expected bytes need no file. Used for the served
// picture and for the base64 arguments.
static QByteArray pngBytes()
{
    QImage image(8, 6, QImage::Format_RGB32);
    // QImage leaves new pixels uninitialised; without the fill the encoded bytes could differ from
    // call to call.
    image.fill(Qt::red);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return buffer.data();
}

class TestReportFunctions : public QObject
{
    Q_OBJECT

private:
    // Must stay above m_server, which is constructed from it: members are initialised in the order
    // of their declaration.
    QByteArray m_png = pngBytes();
    PictureServer m_server{m_png};
    // Null until the first init(). Qt Test runs a data function before init() of its rows, so data
    // functions must not touch the report.
    std::unique_ptr<TfrxReport> m_report;

    // The test server listed in PictureHosts: fetched from although it is on loopback.
    TPictureHosts listed() const { return TPictureHosts(QString(), {m_server.origin()}); }

    // Looks the object up anew on each call, because init() replaces the report and with it the
    // objects in it. Gives null when Picture1 is missing or is no picture view.
    TfrxPictureView* picture() const
    {
        return dynamic_cast<TfrxPictureView*>(m_report->FindObject(QStringLiteral("Picture1")));
    }

private slots:
    // Qt Test calls this before every data row, so a picture loaded by one row cannot satisfy the
    // next. If a check here fails, the test function is not run for that row, which is why the
    // tests can use picture() without a null check.
    void init()
    {
        m_report = std::make_unique<TfrxReport>();
        QString error;
        QVERIFY2(
            m_report->LoadFromFile(QStringLiteral(FERROVANE_TEST_DATA_DIR "/pictures.fr3"), &error),
            qPrintable(error));
        QVERIFY(picture());
        QVERIFY(!picture()->hasPicture());
    }

    void announced()
    {
        QString error;
        QVERIFY2(TReportFunctions::Announce(*m_report, &error), qPrintable(error));
        const TfrxFunctionList& functions = m_report->Functions();
        // QCOMPARE leaves the function on a mismatch, so the loop below does not index past a
        // shorter list.
        QCOMPARE(functions.Count(), 3);
        const QStringList names{"UpperNum", "LoadImageToView", "LoadImageFromBase64"};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(functions.Items(i).name, names.at(i));
            QCOMPARE(functions.Items(i).category, QStringLiteral("自定义函数"));
            // Compared by index, so the order of announcement must match the order in
            // Declarations() too.
            QCOMPARE(functions.Items(i).declaration,
                     TReportFunctions::Declarations().at(i).declaration);
        }
        QCOMPARE(functions.Items(0).description, QStringLiteral("人民币大写金额转换函数"));
        QCOMPARE(functions.Items(0).resultType, QStringLiteral("String"));
        QCOMPARE(functions.Items(1).paramNames, QStringList({"url", "imageViewName"}));
        QCOMPARE(functions.Items(2).paramNames, QStringList({"imageViewName", "base64Str"}));
        QCOMPARE(functions.Items(2).resultType, QStringLiteral("Boolean"));
    }

    // Parameters stand in the order of the declaration. An invalid QVariant as result means the
    // call yields no value, which is different from a call that yields false.
    void calledInAnyCase_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariantList>("params");
        QTest::addColumn<QVariant>("result");
        // 100.05 has no tenths: 壹佰元 is the 100, 零 marks the empty place and 伍分 is the 5
        // hundredths.
        QTest::newRow("UpperNum") << "UpperNum" << QVariantList{100.05}
                                  << QVariant(QStringLiteral("壹佰元零伍分"));
        // The number may come as text. 89.9 gives 捌拾玖元 for 89 and 玖角 for the 9 tenths, with
        // nothing written for the hundredths.
        QTest::newRow("UPPERNUM, text argument")
            << "UPPERNUM" << QVariantList{QStringLiteral("89.9")}
            << QVariant(QStringLiteral("捌拾玖元玖角"));
        QTest::newRow("uppernum negative: no value")
            << "uppernum" << QVariantList{-1.0} << QVariant();
        QTest::newRow("unknown name: no value") << "LowerNum" << QVariantList{1.0} << QVariant();
        // The view name comes first here and the data second, the reverse of LoadImageToView,
        // which takes the URL first.
        QTest::newRow("loadimagefrombase64")
            << "loadimagefrombase64"
            << QVariantList{QStringLiteral("Picture1"), QString::fromLatin1(pngBytes().toBase64())}
            << QVariant(true);
        QTest::newRow("LOADIMAGETOVIEW, no object")
            << "LOADIMAGETOVIEW"
            << QVariantList{QStringLiteral("http://127.0.0.1:1/x.png"), QStringLiteral("Nothing")}
            << QVariant(false);
    }

    void calledInAnyCase()
    {
        QFETCH(QString, name);
        QFETCH(QVariantList, params);
        QFETCH(QVariant, result);
        QCOMPARE(TReportFunctions::Call(*m_report, name, params), result);
    }

    // The result and the presence of a picture are separate columns because they can differ: the
    // function reports success once the bytes were fetched and the view was found, even if they
    // form no picture.
    void loadImageToView_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("view");
        QTest::addColumn<bool>("result");
        QTest::addColumn<bool>("hasPicture");
        QTest::newRow("PNG") << m_server.url("/logo.png") << "Picture1" << true << true;
        QTest::newRow("view name in other case")
            << m_server.url("/logo.png") << "PICTURE1" << true << true;
        QTest::newRow("no such object")
            << m_server.url("/logo.png") << "Picture9" << false << false;
        QTest::newRow("not a picture object")
            << m_server.url("/logo.png") << "Memo1" << false << false;
        // No handler is registered for this path, so the server answers with an error status.
        QTest::newRow("404") << m_server.url("/missing.png") << "Picture1" << false << false;
        QTest::newRow("redirect not followed")
            << m_server.url("/moved") << "Picture1" << false << false;
        QTest::newRow("bytes that are no picture")
            << m_server.url("/notapicture") << "Picture1" << true << false;
        QTest::newRow("local file refused") << "file:///etc/hostname"
                                            << "Picture1" << false << false;
    }

    void loadImageToView()
    {
        QFETCH(QString, url);
        QFETCH(QString, view);
        QFETCH(bool, result);
        QFETCH(bool, hasPicture);
        // A picture already there must go when bytes of no picture arrive.
        if (QTest::currentDataTag() == QLatin1String("bytes that are no picture"))
            picture()->setImageData(m_png);
        // The host list names the test server, so no row on that server fails for its address
        // alone.
        QCOMPARE(TReportFunctions::LoadImageToView(*m_report, url, view, listed()), result);
        // Looks at Picture1 even in rows that name another view, which also shows that a failed
        // call left it empty.
        QCOMPARE(picture()->hasPicture(), hasPicture);
        if (hasPicture) {
            // The view keeps the downloaded bytes exactly as served, not a re-encoded picture.
            QCOMPARE(picture()->imageData(), m_png);
            QCOMPARE(picture()->imageFormat(), QStringLiteral("png"));
        }
    }

    // A picture over the cap is refused, whether its length is announced or not, and the
    // download stops at the cap instead of taking all of it.
    void oversizedPictures_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("chunked") << m_server.url("/huge.png");
        QTest::newRow("length announced") << m_server.url("/huge-announced.png");
    }

    void oversizedPictures()
    {
        QFETCH(QString, url);
        // The counter runs over the whole life of the server, so only the difference belongs to
        // this row.
        const qint64 sentBefore = m_server.bytesSent();
        QByteArray body;
        QString error;
        QVERIFY(!THttpGet::Get(url, &body, &error));
        QVERIFY2(error.contains(QLatin1String("larger than the limit")), qPrintable(error));
        QVERIFY(body.isEmpty());
        // The server offers four times the cap. Less than twice the cap shows that the client
        // broke off, while leaving room for bytes already on their way in socket buffers.
        QVERIFY(m_server.bytesSent() - sentBefore < 2 * THttpGet::MaxBodyBytes);
        // Comes after the byte count is checked, because this second download adds to the same
        // counter.
        QVERIFY(!TReportFunctions::LoadImageToView(*m_report, url, QStringLiteral("Picture1"),
                                                   listed()));
        QVERIFY(!picture()->hasPicture());
    }

    void deadAddresses_data()
    {
        QTest::addColumn<bool>("listening");
        QTest::newRow("nobody listens") << false;
        QTest::newRow("accepts, never answers") << true;
    }

    void deadAddresses()
    {
        QFETCH(bool, listening);
        // Listening, the kernel accepts and nobody answers; otherwise it refuses.
        const LoopbackSocket deadEnd(listening ? LoopbackSocket::Silent : LoopbackSocket::Refusing);
        const int port = deadEnd.port();
        QElapsedTimer timer;
        timer.start();
        const QString origin = QStringLiteral("http://127.0.0.1:%1").arg(port);
        // The dead origin is listed, so the host check lets it pass and the failure has to come
        // from the connection.
        const bool result = TReportFunctions::LoadImageToView(
            *m_report, origin + QStringLiteral("/logo.png"), QStringLiteral("Picture1"),
            TPictureHosts(QString(), {origin}));
        const qint64 elapsed = timer.elapsed();
        QVERIFY(!result);
        // An upper bound only: a refused connection may return at once, a silent one may use the
        // whole timeout. The 3000 ms are slack for a busy machine.
        QVERIFY2(elapsed < THttpGet::TotalTimeoutMs + 3000, qPrintable(QString::number(elapsed)));
    }

    // LoadImageToView reaches the business server's origin on public addresses and the
    // listed origins on any; nothing on this PC or the local network unless listed.
    void pictureHosts_data()
    {
        QTest::addColumn<QString>("server"); // the request's business server; "<test>": ours
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("url"); // "<test>": our picture
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QString>("reason");
        const QString local = "on this PC or its local network";
        QTest::newRow("listed") << "" << QStringList{"<test>"} << "<test>" << true << "";
        QTest::newRow("listed among others")
            << "http://erp.example" << QStringList{"https://cdn.example", "<test>"} << "<test>"
            << true << "";
        // Being the business server is not enough: the origin matches, but the address is loopback
        // and only a listing would permit it.
        QTest::newRow("business server on loopback, not listed")
            << "<test>" << QStringList{} << "<test>" << false << local;
        QTest::newRow("another origin") << "http://erp.example" << QStringList{} << "<test>"
                                        << false << "neither the business server nor listed";
        // The port is part of the origin, so port 1 does not cover the test server's port. The URL
        // is on loopback too, yet the reason given is the origin.
        QTest::newRow("same host, other port") << "http://127.0.0.1:1" << QStringList{} << "<test>"
                                               << false << "neither the business server nor listed";
        // Server and URL share one origin in this and the next three rows, so the origin matches
        // and the address is what gets refused.
        QTest::newRow("private address") << "http://192.168.7.9:8080" << QStringList{}
                                         << "http://192.168.7.9:8080/logo.png" << false << local;
        QTest::newRow("link-local address") << "http://169.254.169.254" << QStringList{}
                                            << "http://169.254.169.254/meta" << false << local;
        QTest::newRow("IPv6 loopback")
            << "http://[::1]:9" << QStringList{} << "http://[::1]:9/logo.png" << false << local;
        QTest::newRow("a name for loopback") << "http://localhost:9" << QStringList{}
                                             << "http://localhost:9/logo.png" << false << local;
        // Listing the address does not help, since the scheme is refused regardless.
        QTest::newRow("not http") << "file:///etc" << QStringList{"file:///etc"}
                                  << "file:///etc/hostname" << false << "not an http";
    }

    void pictureHosts()
    {
        QFETCH(QString, server);
        QFETCH(QStringList, listed);
        QFETCH(QString, url);
        QFETCH(bool, loaded);
        QFETCH(QString, reason);
        // The placeholder becomes the bare origin here and in the list, but the full picture
        // address in the URL column.
        server.replace("<test>", m_server.origin());
        listed.replaceInStrings("<test>", m_server.origin());
        url.replace("<test>", m_server.url("/logo.png"));
        QString error;
        QCOMPARE(TReportFunctions::LoadImageToView(*m_report, url, QStringLiteral("Picture1"),
                                                   TPictureHosts(server, listed), &error),
                 loaded);
        QCOMPARE(picture()->hasPicture(), loaded);
        QVERIFY2(error.contains(reason), qPrintable(error));
    }

    void pictureHostOrigins_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("origin");
        QTest::newRow("default port") << "http://ERP.example/app/x.png"
                                      << "http://erp.example:80";
        QTest::newRow("https") << "https://erp.example:8443/"
                               << "https://erp.example:8443";
        QTest::newRow("IPv6") << "http://[::1]:8090/x"
                              << "http://[::1]:8090";
        QTest::newRow("no host") << "http:///x"
                                 << "";
        QTest::newRow("other scheme") << "ftp://erp.example/x"
                                      << "";
    }

    void pictureHostOrigins()
    {
        QFETCH(QString, url);
        QFETCH(QString, origin);
        QCOMPARE(TPictureHosts::Origin(QUrl(url)), origin);
    }

    void loadImageFromBase64_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("base64");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QByteArray>("picture");
        const QString plain = QString::fromLatin1(m_png.toBase64());
        QString wrapped;
        // Breaks the text after every 20 characters; mid() returns just what is left for the last
        // piece.
        for (qsizetype i = 0; i < plain.size(); i += 20)
            wrapped += plain.mid(i, 20) + QStringLiteral("\r\n");
        QTest::newRow("plain") << "Picture1" << plain << true << m_png;
        QTest::newRow("line breaks and spaces skipped")
            << "Picture1" << QStringLiteral(" ") + wrapped << true << m_png;
        // Valid base64 of bytes that are no picture: the call still succeeds, and the view ends up
        // without image data.
        QTest::newRow("no picture")
            << "Picture1" << QString::fromLatin1(QByteArray("hello").toBase64()) << true
            << QByteArray();
        // The data is good in this row and the next, so the failure comes from the view alone.
        QTest::newRow("no such object") << "Nope" << plain << false << QByteArray();
        QTest::newRow("memo object") << "Memo1" << plain << false << QByteArray();
    }

    void loadImageFromBase64()
    {
        QFETCH(QString, view);
        QFETCH(QString, base64);
        QFETCH(bool, result);
        QFETCH(QByteArray, picture);
        QCOMPARE(TReportFunctions::LoadImageFromBase64(*m_report, view, base64), result);
        // The fetched local hides the method of the same name, hence this->. Picture1 is checked
        // even when the row names another object.
        QCOMPARE(this->picture()->imageData(), picture);
    }
};

QTEST_MAIN(TestReportFunctions)
#include "tst_reportfunctions.moc"

#include "common/BoundedJson.h"

#include <QTest>

using Json = nlohmann::ordered_json;

namespace {

// Arrays (or objects) nested depth deep around a number.
QByteArray nested(int depth, bool objects = false)
{
    const QByteArray open = objects ? "{\"a\":" : "[";
    const QByteArray close = objects ? "}" : "]";
    return open.repeated(depth) + "1" + close.repeated(depth);
}

} // namespace

class TestBoundedJson : public QObject
{
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("lenient");
        QTest::addColumn<QString>("errorPart"); // empty: parses
        QTest::newRow("object") << QByteArray(R"({"a":[1,{"b":"c"}]})") << false << QString();
        QTest::newRow("512 deep") << nested(512) << false << QString();
        QTest::newRow("513 deep") << nested(513) << false << QStringLiteral("嵌套超过 512 层");
        QTest::newRow("100000 arrays")
            << nested(100000) << false << QStringLiteral("嵌套超过 512 层");
        QTest::newRow("100000 objects")
            << nested(100000, true) << false << QStringLiteral("嵌套超过 512 层");
        QTest::newRow("deep and cut off")
            << QByteArray(100000, '[') << false << QStringLiteral("嵌套超过 512 层");
        QTest::newRow("not JSON") << QByteArray("<html>") << false << QStringLiteral("JSON");
        QTest::newRow("comment, strict")
            << QByteArray("{\"a\":1 /* c */}") << false << QStringLiteral("JSON");
        QTest::newRow("comment, lenient") << QByteArray("{\"a\":1 /* c */}") << true << QString();
    }

    void parse()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, lenient);
        QFETCH(QString, errorPart);
        Json value = "unchanged";
        QString error;
        const bool ok = BoundedJson::parse(text, &value, &error, lenient);
        QCOMPARE(ok, errorPart.isEmpty());
        if (ok) {
            // The value can be written out again: its nesting is bounded.
            QVERIFY(!value.dump().empty());
        } else {
            QVERIFY2(error.contains(errorPart), qPrintable(error));
            QVERIFY(value == Json("unchanged"));
        }
    }
};

QTEST_APPLESS_MAIN(TestBoundedJson)
#include "tst_boundedjson.moc"

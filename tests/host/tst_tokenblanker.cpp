#include "host/TQvrExtension.h"
#include "host/TokenBlanker.h"

#include <QTest>

namespace {

using Row = QPair<const char*, QPair<QString, QString>>;

// moc 6.4 loses its way in raw strings; it need not read the table.
#ifndef Q_MOC_RUN
QList<Row> rows()
{
    const QString deep = QString(100000, QLatin1Char('['));
    const QString deepEnd = QString(100000, QLatin1Char(']'));
    return {
        {"no token",
         {R"( {"a" : "b" ,"c":[1, 2.5e3, null]} )", R"( {"a" : "b" ,"c":[1, 2.5e3, null]} )"}},
        {"top level",
         {R"({"labelId":"7","token":"s3cr3t"})", R"({"labelId":"7","token":"      "})"}},
        {"nested",
         {R"({"a":{"token":"x1"},"b":[{"token" : "yz" }]})",
          R"({"a":{"token":"  "},"b":[{"token" : "  " }]})"}},
        {"escapes", {R"({"token":"a\"b\\c\u00e9","n":1})", R"({"token":"             ","n":1})"}},
        {"non-ASCII",
         {QStringLiteral("{\"token\":\"令牌😀\",\"名\":\"标签\"}"),
          QStringLiteral("{\"token\":\"   \",\"名\":\"标签\"}")}},
        {"escaped name", {R"({"tok\u0065n":"sec"})", R"({"tok\u0065n":"   "})"}},
        {"other case", {R"({"Token":"x"})", R"({"Token":"x"})"}},
        {"token as a value", {R"({"a":"token","b":"keep"})", R"({"a":"token","b":"keep"})"}},
        {"number", {R"({"token":12345,"a":1})", R"({"token":     ,"a":1})"}},
        {"object value",
         {R"({"token":{"k":"v","n":[1,"w"]},"a":"b"})",
          R"({"token":{"k":" ","n":[ ," "]},"a":"b"})"}},
        {"comments",
         {"{/* \"token\":\"c\" */\"token\":\"d\" // x\"\n}",
          "{/* \"token\":\"c\" */\"token\":\" \" // x\"\n}"}},
        {"not JSON", {"a b", "a b"}},
        {"cut off", {R"({"token":"abc)", R"({"token":"   )"}},
        {"deep", {deep + R"({"token":"s"})" + deepEnd, deep + R"({"token":" "})" + deepEnd}},
    };
}
#endif

} // namespace

class TestTokenBlanker : public QObject
{
    Q_OBJECT

private slots:
    // The dump keeps every character of the request except those of a token's value.
    void blank_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("expected");
        for (const auto& row : rows())
            QTest::newRow(row.first) << row.second.first << row.second.second;
    }

    void blank()
    {
        QFETCH(QString, json);
        QFETCH(QString, expected);
        QCOMPARE(TokenBlanker::blank(json), expected);
        QCOMPARE(TQvrExtension::DumpText(json), expected);
    }
};

QTEST_APPLESS_MAIN(TestTokenBlanker)
#include "tst_tokenblanker.moc"

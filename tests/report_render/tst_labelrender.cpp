#include "tests/support/OutputProbe.h"
#include "tests/support/PdfFileQueue.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QString dataFile(const QString& name)
{
    return QStringLiteral(FERROVANE_TEST_DATA_DIR "/") + name;
}

struct Run
{
    int exitCode = -1;
    QString err;
    QByteArray out;
};

Run labelrender(const QStringList& args)
{
    QProcess process;
    process.setProgram(QStringLiteral(FERROVANE_DIST_DIR "/labelrender"));
    process.setArguments(args);
    process.start();
    Run run;
    if (!process.waitForFinished(120000))
        return run;
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.err = QString::fromUtf8(process.readAllStandardError());
    run.out = process.readAllStandardOutput();
    return run;
}

// The format and request rendered to PNG at 96 dpi give at least one readable picture.
void verifyRendersToPng(const QString& format, const QString& request, const QString& folder)
{
    const Run run = labelrender({"--report", format, "--request", request, "--out",
                                 QDir(folder).filePath("label.png"), "--dpi", "96"});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    const QStringList pngs = QDir(folder).entryList({"label*.png"}, QDir::Files);
    QVERIFY(!pngs.isEmpty());
    QVERIFY(!QImage(QDir(folder).filePath(pngs.first())).isNull());
}

// A label request with a data block for every data source the format refers to, each
// field holding a number-like text, two records per block.
QByteArray requestFor(const QString& formatPath)
{
    QFile file(formatPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(file.readAll());
    QMap<QString, QSet<QString>> fields;
    static const QRegularExpression bound(
        QStringLiteral("DataField=\"([^\"]+)\"[^>]*?DataSetName=\"([^\"]+)\""));
    for (auto it = bound.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        fields[m.captured(2)].insert(m.captured(1));
    }
    static const QRegularExpression quoted(
        QStringLiteral("([A-Za-z_][\\w.]*)\\.&#34;([^&]+)&#34;"));
    for (auto it = quoted.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        fields[m.captured(1)].insert(m.captured(2));
    }
    static const QRegularExpression band(QStringLiteral("DataSetName=\"([^\"]+)\""));
    for (auto it = band.globalMatch(text); it.hasNext();)
        fields[it.next().captured(1)];

    QJsonArray blocks;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        QJsonArray fieldList;
        QJsonArray rows{QJsonObject{}, QJsonObject{}};
        for (const QString& field : it.value()) {
            fieldList.append(QJsonObject{
                {"fieldName", field}, {"fieldDes", ""}, {"dataType", "1"}, {"dataWidth", "50"}});
            for (int r = 0; r < rows.size(); ++r) {
                QJsonObject row = rows[r].toObject();
                row[field] = QString::number(1234 + r);
                rows[r] = row;
            }
        }
        blocks.append(QJsonObject{{"uiObjCode", it.key()},
                                  {"uiObjName", it.key()},
                                  {"isMaster", "false"},
                                  {"fieldList", fieldList},
                                  {"forPrint", rows}});
    }
    return QJsonDocument(QJsonObject{{"printData", blocks}}).toJson();
}

// A request with one record per data block: {"Source": {"Field": "text"}}. Every value is a
// text, as web pages send them.
QByteArray requestOf(const QJsonObject& sources)
{
    QJsonArray blocks;
    for (auto it = sources.constBegin(); it != sources.constEnd(); ++it) {
        const QJsonObject record = it.value().toObject();
        QJsonArray fieldList;
        for (auto f = record.constBegin(); f != record.constEnd(); ++f)
            fieldList.append(QJsonObject{
                {"fieldName", f.key()}, {"fieldDes", ""}, {"dataType", "1"}, {"dataWidth", "60"}});
        blocks.append(QJsonObject{{"uiObjCode", it.key()},
                                  {"uiObjName", it.key()},
                                  {"isMaster", blocks.isEmpty() ? "true" : "false"},
                                  {"fieldList", fieldList},
                                  {"forPrint", QJsonArray{record}}});
    }
    return QJsonDocument(QJsonObject{{"printData", blocks}, {"variables", QJsonArray{}}}).toJson();
}

QString sharedFormat(const QString& name)
{
    return QStringLiteral(FERROVANE_SHARED_FIXTURES "/fr3/") + name;
}

} // namespace

class TestLabelRender : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void badInputFailsCleanly_data();
    void badInputFailsCleanly();
    void pngPagesAreNumbered();
    void sharedFixturesRender_data();
    void sharedFixturesRender();
    void sharedFormatScripts_data();
    void sharedFormatScripts();
    void scriptFieldsRenderWithoutARequest();
    void printsToANamedPrinter();
    void help_data();
    void help();
    void demoSamplesRenderWithTheSampleRequest_data();
    void demoSamplesRenderWithTheSampleRequest();

private:
    QTemporaryDir m_dir;
};

void TestLabelRender::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY2(QFile::exists(FERROVANE_DIST_DIR "/labelrender"), "labelrender is not built");
    QVERIFY(TestFiles::write(m_dir.filePath("bad.json"), "{\"printData\": [ {\"uiObjName\": "));
    QVERIFY(TestFiles::write(m_dir.filePath("no-print-data.json"), "{\"variables\": []}"));
    QVERIFY(TestFiles::write(m_dir.filePath("array.json"), "[1, 2]"));
    QVERIFY(TestFiles::write(m_dir.filePath("empty-print-data.json"), "{\"printData\": []}"));
}

void TestLabelRender::badInputFailsCleanly_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    const QString out = "OUT"; // replaced by the output path of the row

    QTest::newRow("missing format")
        << QStringList{"--report", "/no/such/label.fr3", "--out", out} << 1 << "does not exist";
    QTest::newRow("malformed xml")
        << QStringList{"--report", dataFile("malformed.fr3"), "--out", out} << 1
        << "cannot load label format";
    QTest::newRow("bad json") << QStringList{"--report",  dataFile("master_pages.fr3"),
                                             "--request", m_dir.filePath("bad.json"),
                                             "--out",     out}
                              << 1 << "不是有效的 JSON 文本";
    QTest::newRow("json not an object") << QStringList{"--report",  dataFile("master_pages.fr3"),
                                                       "--request", m_dir.filePath("array.json"),
                                                       "--out",     out}
                                        << 1 << "not a JSON object";
    QTest::newRow("request without printData")
        << QStringList{"--report",  dataFile("master_pages.fr3"),
                       "--request", m_dir.filePath("no-print-data.json"),
                       "--out",     out}
        << 1 << "printData";
    QTest::newRow("missing request") << QStringList{"--report",  dataFile("master_pages.fr3"),
                                                    "--request", "/no/such.json",
                                                    "--out",     out}
                                     << 1 << "/no/such.json";
    QTest::newRow("failing expression")
        << QStringList{"--report", dataFile("bad_expression.fr3"), "--out", out} << 1
        << "NoSuchFunction";
    QTest::newRow("runaway script loop")
        << QStringList{"--report", dataFile("script_runaway.fr3"), "--out", out} << 1
        << "MasterData1: error in script at line 3, column 3: the while loop runs too long";
    QTest::newRow("unregistered data source prints no records")
        << QStringList{"--report",  dataFile("master_pages.fr3"),
                       "--request", m_dir.filePath("empty-print-data.json"),
                       "--out",     out}
        << 0 << "warning: MasterData1的数据源“Items”未注册";
    QTest::newRow("no request: one empty record per data source")
        << QStringList{"--report", dataFile("master_pages.fr3"), "--out", out} << 0
        << "warning: no request: data source \"Items\" gets one empty record";
    // Small formats that grow inside the engine (the fuzzing seeds) stop with their bound.
    const auto seed = [](const char* name) {
        return QStringLiteral(FERROVANE_SOURCE_DIR "/tests/fuzz/seeds/fr3_layout/") +
               QLatin1String(name);
    };
    QTest::newRow("a doubled variable repeated in a memo")
        << QStringList{"--report", seed("growth_variables_in_memo.fr3"), "--out", out} << 1
        << "Memo1: the expanded text would be longer than 1048576 characters";
    QTest::newRow("Format repeating an argument")
        << QStringList{"--report", seed("growth_format.fr3"), "--out", out} << 1
        << "the text would be longer than 1048576 characters";
    QTest::newRow("QuotedStr doubling")
        << QStringList{"--report", seed("growth_quotedstr.fr3"), "--out", out} << 1
        << "QuotedStr: the text would be longer than 1048576 characters";
    QTest::newRow("big texts on every level")
        << QStringList{"--report", seed("growth_live_texts.fr3"), "--out", out} << 1
        << "together (64 MB) in P";
    QTest::newRow("a band without height")
        << QStringList{"--report", seed("zero_height_band.fr3"), "--out", out} << 1
        << "第1页的对象超过10000个（设置MaxObjectsPerPage）";
    QTest::newRow("a big picture prints")
        << QStringList{"--report", seed("big_picture.fr3"), "--out", out} << 0 << "";
    QTest::newRow("unknown output kind")
        << QStringList{"--report", dataFile("objects.fr3"), "--out", "label.txt"} << 2
        << ".pdf or .png";
    QTest::newRow("no report") << QStringList{"--out", out} << 2 << "--report is required";
    QTest::newRow("bad dpi") << QStringList{"--report", dataFile("objects.fr3"),
                                            "--out",    out,
                                            "--dpi",    "zero"}
                             << 2 << "--dpi";
}

void TestLabelRender::badInputFailsCleanly()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QTemporaryDir dir;
    // An older output stays as it was when the run fails.
    const QString out = dir.filePath("label.pdf");
    QVERIFY(TestFiles::write(out, "older label"));
    args.replaceInStrings(QRegularExpression("^OUT$"), out);

    const Run run = labelrender(args);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    if (exitCode != 0) {
        QVERIFY(run.err.contains(
            QRegularExpression("^labelrender: ", QRegularExpression::MultilineOption)));
        QFile file(out);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("older label"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"label.pdf"});
    }
}

void TestLabelRender::pngPagesAreNumbered()
{
    QTemporaryDir dir;
    Run run = labelrender({"--report", dataFile("master_pages.fr3"), "--request",
                           dataFile("master_pages.json"), "--out", dir.filePath("label.png"),
                           "--dpi", "200"});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files, QDir::Name),
             QStringList({"label-1.png", "label-2.png", "label-3.png"}));
    // 60 x 40 mm at 200 dpi.
    QCOMPARE(QImage(dir.filePath("label-2.png")).size(), QSize(472, 315));

    run = labelrender({"--report", dataFile("objects.fr3"), "--out", dir.filePath("one.png")});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QVERIFY(QFile::exists(dir.filePath("one.png")));
    QVERIFY(!QFile::exists(dir.filePath("one-1.png")));
}

void TestLabelRender::sharedFixturesRender_data()
{
    QTest::addColumn<QString>("format");
    const QString folder = QStringLiteral(FERROVANE_SHARED_FIXTURES "/fr3");
    const QStringList files = QDir(folder).entryList({"*.fr3"}, QDir::Files, QDir::Name);
    if (files.isEmpty())
        QSKIP("no shared label formats");
    for (const QString& f : files)
        QTest::newRow(qPrintable(f)) << QDir(folder).filePath(f);
}

void TestLabelRender::sharedFixturesRender()
{
    QFETCH(QString, format);
    QTemporaryDir dir;
    const QString request = dir.filePath("request.json");
    QVERIFY(TestFiles::write(request, requestFor(format)));

    const QString pdf = dir.filePath("label.pdf");
    Run run = labelrender({"--report", format, "--request", request, "--out", pdf});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QVERIFY(OutputProbe::pdfPageCount(pdf) >= 1);
    QVERIFY(!OutputProbe::pdfText(pdf).trimmed().isEmpty());

    verifyRendersToPng(format, request, dir.path());
    if (QTest::currentTestFailed())
        return;

    // Without a request the layout renders with empty data.
    const QString layout = dir.filePath("layout.pdf");
    run = labelrender({"--report", format, "--out", layout});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QVERIFY2(run.err.contains("gets one empty record"), qPrintable(run.err));
    QVERIFY(OutputProbe::pdfPageCount(layout) >= 1);

    // The request skeleton names the data sources and fields the format reads, and renders
    // when given back as it is.
    run = labelrender({"--report", format, "--print-request"});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    const QJsonObject skeleton = QJsonDocument::fromJson(run.out).object();
    QVERIFY2(!skeleton.value("printData").toArray().isEmpty() &&
                 skeleton.value("variables").isArray(),
             run.out.constData());
    const QJsonObject block = skeleton.value("printData").toArray().first().toObject();
    QCOMPARE(block.value("isMaster").toString(), QStringLiteral("true"));
    QCOMPARE(block.value("forPrint").toArray().size(), 1);
    const QString filled = dir.filePath("skeleton.json");
    QVERIFY(TestFiles::write(filled, run.out));
    run = labelrender({"--report", format, "--request", filled, "--out", dir.filePath("s.pdf")});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
}

void TestLabelRender::sharedFormatScripts_data()
{
    // Real formats whose script decides what prints, with both branches of each condition.
    QTest::addColumn<QString>("format");
    QTest::addColumn<QJsonObject>("data");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");

    const QJsonObject shipment{{"NOMBRE", "Ferreteria Lopez S.L."},
                               {"NOMBRECOMERCIAL", "Ferreteria Lopez"},
                               {"DIRECCION", "Calle Mayor"},
                               {"DIRECCION2", "Local 2"},
                               {"NUMERO", "14"},
                               {"CODPOSTAL", "28013"},
                               {"POBLACION", "Madrid"},
                               {"PROVINCIA", "Madrid"},
                               {"PAIS", "Espana"},
                               {"PERSONACONTACTO", "Ana Lopez"},
                               {"TELEFONO", "915550123"},
                               {"EMPRESAENVIO", "SEUR"},
                               {"OBSERVACIONES", "Fragil"},
                               {"SERIE", "A"},
                               {"CODCLIENTE", "C-0042"},
                               {"FOTOCLIENTE", ""}};
    for (const QString& name :
         {QStringLiteral("almacen-etiqueta.fr3"), QStringLiteral("almacen-etiquetaCliente.fr3")}) {
        // The main block picks the carriage text from the first record.
        QJsonObject due = shipment;
        due["TIPOPORTES"] = "D";
        QJsonObject paid = shipment;
        paid["TIPOPORTES"] = "P";
        QTest::addRow("%s carriage due", qPrintable(name))
            << name << QJsonObject{{"frxDBDataset1", due}}
            << QStringList{"PORTES: DEBIDOS", "915550123"}
            << QStringList{"PORTES: PAGADOS", "TipoPortes"};
        QTest::addRow("%s carriage paid", qPrintable(name))
            << name << QJsonObject{{"frxDBDataset1", paid}}
            << QStringList{"PORTES: PAGADOS", "915550123"}
            << QStringList{"PORTES: DEBIDOS", "TipoPortes"};
    }

    // Page1OnBeforePrint shows the contingency box only when there is a contingency.
    const QJsonObject invoice{{"NNF", "000123"},
                              {"Serie", "1"},
                              {"DEmi", "14/12/2026"},
                              {"TpNF", "1"},
                              {"Id", "35261212345678000190550010001234561000012340"},
                              {"Chave", "3526 1212 3456 7800 0190 5500 1000 1234 5610 0001 2340"}};
    const QJsonObject issuer{{"XNome", "Ferragens Brasil Ltda"},
                             {"CNPJ", "12345678000190"},
                             {"IE", "1234"},
                             {"UF", "SP"}};
    const QJsonObject customer{{"XNome", "Loja Central"},
                               {"CNPJCPF", "98765432000110"},
                               {"IE", "5678"},
                               {"XLgr", "Rua Azul"},
                               {"Nro", "100"},
                               {"XCpl", ""},
                               {"XBairro", "Centro"},
                               {"XMun", "Campinas"},
                               {"UF", "SP"},
                               {"CEP", "13010000"}};
    const auto danfe = [&](const QString& contingency) {
        return QJsonObject{{"Identificacao", invoice},
                           {"Emitente", issuer},
                           {"Destinatario", customer},
                           {"CalculoImposto", QJsonObject{{"VNF", "150,00"}}},
                           {"Parametros", QJsonObject{{"Contingencia_Descricao", "CONTINGENCIA FS"},
                                                      {"Contingencia_Valor", contingency},
                                                      {"Mensagem0", ""},
                                                      {"LogoCarregado", ""}}}};
    };
    QTest::newRow("danfe label in contingency")
        << "acbr-danfe-etiqueta-nt2020.fr3" << danfe("14/12/2026 10:30")
        << QStringList{"CONTINGENCIA FS", "14/12/2026 10:30", "Ferragens Brasil Ltda"}
        << QStringList{};
    QTest::newRow("danfe label without contingency")
        << "acbr-danfe-etiqueta-nt2020.fr3" << danfe("")
        << QStringList{"Ferragens Brasil Ltda", "Loja Central"} << QStringList{"CONTINGENCIA FS"};
}

void TestLabelRender::sharedFormatScripts()
{
    QFETCH(QString, format);
    QFETCH(QJsonObject, data);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    if (!QFile::exists(sharedFormat(format)))
        QSKIP("the shared label formats are not here");
    QTemporaryDir dir;
    const QString request = dir.filePath("request.json");
    QVERIFY(TestFiles::write(request, requestOf(data)));
    const QString pdf = dir.filePath("label.pdf");
    const Run run =
        labelrender({"--report", sharedFormat(format), "--request", request, "--out", pdf});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    const QString text = OutputProbe::pdfText(pdf);
    for (const QString& t : present)
        QVERIFY2(text.contains(t), qPrintable(QString("%1 missing in:\n%2").arg(t, text)));
    for (const QString& t : absent)
        QVERIFY2(!text.contains(t), qPrintable(QString("%1 printed in:\n%2").arg(t, text)));
}

void TestLabelRender::scriptFieldsRenderWithoutARequest()
{
    // The script reads two fields nothing else in the format names.
    const QString format = dataFile("script_fields.fr3");
    QTemporaryDir dir;
    Run run = labelrender({"--report", format, "--out", dir.filePath("layout.pdf")});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    // Identificacao is a data source only the script names.
    QVERIFY2(run.err.contains("\"Identificacao\" gets one empty record"), qPrintable(run.err));
    QCOMPARE(OutputProbe::pdfPageCount(dir.filePath("layout.pdf")), 1);

    run = labelrender({"--report", format, "--print-request"});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QStringList names;
    for (const QJsonValue& block :
         QJsonDocument::fromJson(run.out).object().value("printData").toArray()) {
        for (const QJsonValue& f : block.toObject().value("fieldList").toArray())
            names << block.toObject().value("uiObjName").toString() + '.' +
                         f.toObject().value("fieldDes").toString();
    }
    names.sort();
    QCOMPARE(names, (QStringList{"Banco.DirLogo", "Banco.Nome", "Identificacao.tpAmb"}));
    const QString skeleton = dir.filePath("skeleton.json");
    QVERIFY(TestFiles::write(skeleton, run.out));
    run = labelrender({"--report", format, "--request", skeleton, "--out", dir.filePath("s.pdf")});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QVERIFY2(!run.err.contains("reads as empty"), qPrintable(run.err));
}

void TestLabelRender::printsToANamedPrinter()
{
    if (!PdfFileQueue::isSetUp())
        QSKIP("CUPS queue PDFFile is not set up (tools/start-cups.sh)");
    const QString spooled = PdfFileQueue::outputPath();
    QFile::remove(spooled);
    const Run run = labelrender({"--report", dataFile("objects.fr3"), "--printer", "PDFFile"});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(spooled).size() > 0, 60000);
    QTRY_VERIFY_WITH_TIMEOUT(OutputProbe::pdfText(spooled).contains("Turned 90"), 30000);
    const QSizeF size = OutputProbe::pdfPageSizeMm(spooled);
    QVERIFY2(qAbs(size.width() - 100) < 1 && qAbs(size.height() - 80) < 1,
             qPrintable(QString("%1 x %2").arg(size.width()).arg(size.height())));

    const Run missing =
        labelrender({"--report", dataFile("objects.fr3"), "--printer", "NoSuchQueue"});
    QCOMPARE(missing.exitCode, 1);
    QVERIFY2(missing.err.contains("NoSuchQueue"), qPrintable(missing.err));
}

QTEST_MAIN(TestLabelRender)
#include "tst_labelrender.moc"

void TestLabelRender::help_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("--help") << QStringList{"--help"};
    QTest::newRow("-h") << QStringList{"-h"};
    QTest::newRow("--help after other arguments") << QStringList{"--report", "x.fr3", "--help"};
}

void TestLabelRender::help()
{
    QFETCH(QStringList, args);
    const Run run = labelrender(args);
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.out.startsWith("usage: labelrender"), run.out.constData());
    QVERIFY2(!run.err.contains("labelrender:"), qPrintable(run.err));
}

// Every sample label of the demo server renders with the one request shipped beside them.
void TestLabelRender::demoSamplesRenderWithTheSampleRequest_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("text"); // a text the output must hold
    const QString folder = QStringLiteral(FERROVANE_SOURCE_DIR "/tools/demoserver/labels");
    const QMap<QString, QString> texts{
        {"product-cn.fr3", "捌拾玖元玖"}, // UpperNum of the price
        {"shipping.fr3", "TF2026121500001"},
        {"price-tag.fr3", "香蕉"},
        {"sales-order.fr3", "花生油"},
    };
    const QStringList files = QDir(folder).entryList({"*.fr3"}, QDir::Files, QDir::Name);
    QVERIFY(!files.isEmpty());
    for (const QString& f : files)
        QTest::newRow(qPrintable(f)) << QDir(folder).filePath(f) << texts.value(f);
}

void TestLabelRender::demoSamplesRenderWithTheSampleRequest()
{
    QFETCH(QString, format);
    QFETCH(QString, text);
    QVERIFY2(!text.isEmpty(), "a new sample label needs a text to look for");
    const QString request =
        QStringLiteral(FERROVANE_SOURCE_DIR "/tools/demoserver/sample-request.json");
    QTemporaryDir dir;
    const QString pdf = dir.filePath("label.pdf");
    Run run = labelrender({"--report", format, "--request", request, "--out", pdf});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QVERIFY2(!run.err.contains("warning"), qPrintable(run.err));
    QVERIFY(OutputProbe::pdfPageCount(pdf) >= 1);
    const QString pdfText = OutputProbe::pdfText(pdf);
    QVERIFY2(pdfText.contains(text), qPrintable(pdfText));

    verifyRendersToPng(format, request, dir.path());
}

#include "tests/support/OutputProbe.h"

#include "report/render/BarcodeTypes.h"
#include "report/render/FontMapper.h"
#include "report/render/PdfPageSink.h"
#include "report/render/PictureDecoder.h"
#include "report/render/PngPageSink.h"
#include "report/render/ZintBarcodeDrawer.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QPicture>
#include <QTemporaryDir>
#include <QtMath>
#include <QtTest>

namespace {

PreparedPage pageOf(const QSizeF& mm, std::vector<PreparedObject> objects)
{
    PreparedPage page;
    page.paperSize = mm;
    page.objects = std::move(objects);
    return page;
}

PreparedObject memoObject(const QRectF& rect, const QString& text, const QString& fontName)
{
    PreparedObject o;
    o.kind = PreparedObject::Kind::Memo;
    o.rect = rect;
    o.memo.text = text;
    o.memo.font = FontMapper::font(fontName, -16, 0);
    return o;
}

BarcodeRequest requestFor(const QString& barType, const QString& data)
{
    BarcodeRequest request;
    request.barType = barType;
    request.data = data;
    return request;
}

bool writePng(const QString& path, const PreparedPage& page, double dpi, QString* error)
{
    PngPageSink sink(path, dpi);
    return sink.addPage(page, error) && sink.finish(error);
}

// Picture bytes as label formats store them: property name, value type, length, the
// graphic's class name and, for most classes, the image's own length.
QByteArray wrapped(const QByteArray& image, const QByteArray& className)
{
    QByteArray inner;
    inner.append(char(className.size())).append(className);
    const quint32 size = quint32(image.size());
    inner.append(reinterpret_cast<const char*>(&size), 4).append(image);
    QByteArray out;
    out.append(char(4)).append("Data").append(char(10));
    const quint32 innerSize = quint32(inner.size());
    out.append(reinterpret_cast<const char*>(&innerSize), 4).append(inner);
    return out;
}

QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

} // namespace

class TestRenderDrawing : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void barcodeDecodesBack_data();
    void barcodeDecodesBack();
    void barcodeWidthFollowsModules();
    void errorLevelGrowsTheSymbol_data();
    void errorLevelGrowsTheSymbol();
    void matrixRowsLeaveNoSeams();
    void barcodeRejectsBadData_data();
    void barcodeRejectsBadData();
    void everyBarTypeIsKnown();
    void pictureDecodes_data();
    void pictureDecodes();
    void picturePlacement_data();
    void picturePlacement();
    void fontRoles_data();
    void fontRoles();
    void pdfKeepsTextAndPageSize();
    void framesAndShapesOnPixels();
    void pngPagesAreNumbered();
    void failedOutputLeavesNothing();

private:
    QTemporaryDir m_dir;
};

void TestRenderDrawing::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void TestRenderDrawing::barcodeDecodesBack_data()
{
    QTest::addColumn<QString>("barType");
    QTest::addColumn<QString>("data");
    QTest::addColumn<bool>("calcCheckSum");
    QTest::addColumn<int>("rotation");
    QTest::addColumn<QString>("decoded");

    QTest::newRow("code128") << "bcCode128"
                             << "FV-2024-001" << true << 0 << "CODE-128:FV-2024-001";
    QTest::newRow("code128 turned") << "bcCode128"
                                    << "ROT90" << true << 90 << "CODE-128:ROT90";
    QTest::newRow("code128C digits") << "bcCode128C"
                                     << "12345678" << true << 180 << "CODE-128:12345678";
    QTest::newRow("ean13 adds check digit")
        << "bcCodeEAN13"
        << "400638133393" << true << 0 << "EAN-13:4006381333931";
    QTest::newRow("ean13 recomputes check digit")
        << "bcCodeEAN13"
        << "4006381333930" << true << 0 << "EAN-13:4006381333931";
    QTest::newRow("ean8") << "bcCodeEAN8"
                          << "9638507" << true << 0 << "EAN-8:96385074";
    // Eight digits are an EAN-8 with its check digit, not a short EAN-13.
    QTest::newRow("ean8 with its check digit") << "bcCodeEAN8"
                                               << "96385074" << false << 0 << "EAN-8:96385074";
    QTest::newRow("ean13 with its check digit")
        << "bcCodeEAN13"
        << "4006381333931" << false << 0 << "EAN-13:4006381333931";
    QTest::newRow("code39") << "bcCode39"
                            << "ABC123" << false << 270 << "CODE-39:ABC123";
    QTest::newRow("interleaved 2 of 5") << "bcCode_2_5_interleaved"
                                        << "12345670" << false << 0 << "I2/5:12345670";
    QTest::newRow("qr chinese") << "bcCodeQR" << QString::fromUtf8("中文标签 Ferrovane 123") << true
                                << 0 << QString::fromUtf8("QR-Code:中文标签 Ferrovane 123");
    QTest::newRow("type by number, as older formats store it")
        << "5"
        << "NUM5" << true << 90 << "CODE-128:NUM5";
}

void TestRenderDrawing::barcodeDecodesBack()
{
    if (!OutputProbe::haveTool("zbarimg"))
        QSKIP("zbarimg is not installed");
    QFETCH(QString, barType);
    QFETCH(QString, data);
    QFETCH(bool, calcCheckSum);
    QFETCH(int, rotation);
    QFETCH(QString, decoded);

    BarcodeRequest request = requestFor(barType, data);
    request.calcCheckSum = calcCheckSum;
    request.zoom = 2;
    request.moduleSize = 4;
    request.errorLevel = 1;
    request.font = FontMapper::font("Arial", -12, 0);
    auto drawer = std::make_shared<ZintBarcodeDrawer>();
    QString error;
    QVERIFY2(drawer->encode(request, &error), qPrintable(error));

    PreparedObject o;
    o.kind = PreparedObject::Kind::Barcode;
    const QSizeF natural = drawer->naturalSize();
    const double w = natural.width();
    const double h = natural.height() > 0 ? natural.height() : 90;
    o.rect = rotation % 180 == 0 ? QRectF(40, 40, w, h) : QRectF(40, 40, h, w);
    o.barcode = drawer;
    o.barcodeRotation = rotation;
    const QString png = m_dir.filePath(QString("barcode-%1.png").arg(QTest::currentDataTag()));
    QVERIFY2(writePng(png, pageOf({100, 100}, {o}), 300, &error), qPrintable(error));
    QCOMPARE(OutputProbe::decodeBarcodes(png), QStringList{decoded});
}

void TestRenderDrawing::barcodeWidthFollowsModules()
{
    BarcodeRequest request = requestFor("bcCode128", "ABC");
    ZintBarcodeDrawer one;
    QVERIFY(one.encode(request, nullptr));
    request.zoom = 3;
    ZintBarcodeDrawer three;
    QVERIFY(three.encode(request, nullptr));
    // Start, three characters, check and stop: 11 modules each plus 2 for the stop bar.
    QCOMPARE(one.moduleCount(), 6 * 11 + 2);
    QCOMPARE(one.naturalSize().width(), 68.0);
    QCOMPARE(three.naturalSize().width(), 3 * 68.0);

    request.barType = "bcCodeQR";
    request.moduleSize = 5;
    request.quietZone = 2;
    ZintBarcodeDrawer qr;
    QVERIFY(qr.encode(request, nullptr));
    QCOMPARE(qr.moduleCount(), 21);
    QCOMPARE(qr.naturalSize(), QSizeF(25 * 5, 25 * 5));
}

void TestRenderDrawing::errorLevelGrowsTheSymbol_data()
{
    QTest::addColumn<QString>("barType");
    QTest::addColumn<int>("low");
    QTest::addColumn<int>("high");
    QTest::newRow("qr L to H") << "bcCodeQR" << 0 << 3;
    QTest::newRow("pdf417 level 1 to 6") << "bcCodePDF417" << 1 << 6;
    QTest::newRow("aztec 10 to 50 percent") << "bcCodeAztec" << 10 << 50;
}

void TestRenderDrawing::errorLevelGrowsTheSymbol()
{
    QFETCH(QString, barType);
    QFETCH(int, low);
    QFETCH(int, high);
    BarcodeRequest request =
        requestFor(barType, QString::fromUtf8("FERROVANE 标签 0123456789 ABCDEFGHIJ"));
    request.moduleSize = 2;
    auto area = [&request](int level) {
        request.errorLevel = level;
        ZintBarcodeDrawer drawer;
        QString error;
        if (!drawer.encode(request, &error))
            return -1.0;
        const QSizeF size = drawer.naturalSize();
        return size.width() * size.height();
    };
    const double small = area(low);
    const double large = area(high);
    QVERIFY(small > 0);
    QVERIFY2(large > small, qPrintable(QString("%1 <= %2").arg(large).arg(small)));
}

void TestRenderDrawing::matrixRowsLeaveNoSeams()
{
    // Drawn smoothly at a fractional scale, as the preview does, a QR code's finder pattern is
    // solid: no light hairlines where rows of modules meet.
    BarcodeRequest request = requestFor(QStringLiteral("bcCodeQR"), QStringLiteral("FERROVANE"));
    request.moduleSize = 2;
    ZintBarcodeDrawer drawer;
    QString error;
    QVERIFY2(drawer.encode(request, &error), qPrintable(error));
    // Recorded on a device without dots, so modules keep their exact size, by a painter that
    // smooths edges as the preview's does.
    QPicture recorded;
    {
        QPainter painter(&recorded);
        painter.setRenderHint(QPainter::Antialiasing);
        drawer.draw(painter, QRectF(QPointF(0, 0), drawer.naturalSize()), 0);
    }
    const double scale = 4.13;
    QImage image((drawer.naturalSize() * scale).toSize() + QSize(2, 2), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(scale, scale);
        recorded.play(&painter);
    }
    // The finder's left bar: one module wide, seven high, from the symbol's corner.
    const double module = request.moduleSize * scale;
    const int x = int(module / 2);
    QStringList light;
    for (int y = qCeil(module / 2); y < int(6.5 * module); ++y) {
        if (qGray(image.pixel(x, y)) > 8)
            light << QStringLiteral("%1: %2").arg(y).arg(qGray(image.pixel(x, y)));
    }
    QVERIFY2(light.isEmpty(), qPrintable(light.join(QStringLiteral(", "))));
}

void TestRenderDrawing::barcodeRejectsBadData_data()
{
    QTest::addColumn<QString>("barType");
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("reason");
    QTest::newRow("unknown type") << "bcCodeNoSuch"
                                  << "1"
                                  << "未知的条码类型";
    QTest::newRow("letters in ean13") << "bcCodeEAN13"
                                      << "ABCDEFGHIJKL"
                                      << "bcCodeEAN13";
    QTest::newRow("empty data") << "bcCode128"
                                << ""
                                << "没有数据";
    QTest::newRow("number out of range") << "99"
                                         << "1"
                                         << "未知的条码类型";
    QTest::newRow("ean8 with a wrong check digit") << "bcCodeEAN8"
                                                   << "96385075"
                                                   << "校验位应为4";
    QTest::newRow("ean13 with a wrong check digit") << "bcCodeEAN13"
                                                    << "4006381333932"
                                                    << "bcCodeEAN13";
}

void TestRenderDrawing::barcodeRejectsBadData()
{
    QFETCH(QString, barType);
    QFETCH(QString, data);
    QFETCH(QString, reason);
    BarcodeRequest request = requestFor(barType, data);
    request.calcCheckSum = false; // a check digit in the data is taken as written
    ZintBarcodeDrawer drawer;
    QString error;
    QVERIFY(!drawer.encode(request, &error));
    QVERIFY2(error.contains(reason), qPrintable(error));
}

void TestRenderDrawing::everyBarTypeIsKnown()
{
    // Each name resolves to itself in any letter case and without its prefix.
    for (const QString& name : BarcodeTypes::names()) {
        BarcodeTypes::Info info;
        QVERIFY2(BarcodeTypes::lookup(name.toUpper(), &info), qPrintable(name));
        QCOMPARE(info.name, name);
        QVERIFY(BarcodeTypes::lookup(name.mid(2), &info));
    }
    BarcodeTypes::Info info;
    QVERIFY(BarcodeTypes::lookup("14", &info));
    QCOMPARE(info.name, QString("bcCodeEAN13"));
}

void TestRenderDrawing::pictureDecodes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("size");

    QImage image(17, 9, QImage::Format_RGB32);
    image.fill(Qt::red);
    QTest::newRow("png bare") << encoded(image, "PNG") << QSize(17, 9);
    QTest::newRow("jpeg wrapped") << wrapped(encoded(image, "JPEG"), "TJPEGImage") << QSize(17, 9);
    QTest::newRow("bmp wrapped") << wrapped(encoded(image, "BMP"), "TBitmap") << QSize(17, 9);
    QTest::newRow("png wrapped") << wrapped(encoded(image, "PNG"), "TPngImage") << QSize(17, 9);
    QTest::newRow("not a picture") << QByteArray("just some text, no picture at all") << QSize();
    QTest::newRow("cut short") << encoded(image, "PNG").left(30) << QSize();
}

void TestRenderDrawing::pictureDecodes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, size);
    QImage image;
    QString error;
    const bool ok = PictureDecoder::decode(bytes, &image, &error);
    QCOMPARE(ok, size.isValid());
    if (ok)
        QCOMPARE(image.size(), size);
    else
        QVERIFY(!error.isEmpty());
}

void TestRenderDrawing::picturePlacement_data()
{
    QTest::addColumn<bool>("stretched");
    QTest::addColumn<bool>("keepAspect");
    QTest::addColumn<bool>("center");
    QTest::addColumn<QRectF>("expected");
    // A 40 x 20 picture into a 100 x 100 box at (10, 10).
    QTest::newRow("stretched") << true << false << false << QRectF(10, 10, 100, 100);
    QTest::newRow("keep aspect") << true << true << false << QRectF(10, 10, 100, 50);
    QTest::newRow("keep aspect centred") << true << true << true << QRectF(10, 35, 100, 50);
    QTest::newRow("own size") << false << false << false << QRectF(10, 10, 40, 20);
    QTest::newRow("own size centred") << false << true << true << QRectF(40, 50, 40, 20);
}

void TestRenderDrawing::picturePlacement()
{
    QFETCH(bool, stretched);
    QFETCH(bool, keepAspect);
    QFETCH(bool, center);
    QFETCH(QRectF, expected);
    QCOMPARE(PictureDecoder::placement({40, 20}, {10, 10, 100, 100}, stretched, keepAspect, center),
             expected);
}

void TestRenderDrawing::fontRoles_data()
{
    QTest::addColumn<QString>("windowsName");
    QTest::addColumn<QString>("latin");
    QTest::addColumn<QString>("cjk");
    QTest::newRow("宋体") << QString::fromUtf8("宋体") << "Liberation Serif"
                          << "Noto Serif CJK SC";
    QTest::newRow("黑体") << QString::fromUtf8("黑体") << "Liberation Sans"
                          << "Noto Sans CJK SC";
    QTest::newRow("微软雅黑") << QString::fromUtf8("微软雅黑") << "Liberation Sans"
                              << "Noto Sans CJK SC";
    QTest::newRow("楷体") << QString::fromUtf8("楷体") << "Liberation Serif"
                          << "Noto Serif CJK SC";
    QTest::newRow("Arial") << "arial"
                           << "Liberation Sans"
                           << "Noto Sans CJK SC";
    // Wine's Tahoma has Tahoma's widths; DejaVu Sans is the closest in width to Verdana.
    QTest::newRow("Tahoma") << "Tahoma"
                            << "Tahoma"
                            << "Noto Sans CJK SC";
    QTest::newRow("Verdana") << "Verdana"
                             << "DejaVu Sans"
                             << "Noto Sans CJK SC";
    QTest::newRow("Times New Roman") << "Times New Roman"
                                     << "Liberation Serif"
                                     << "Noto Serif CJK SC";
    QTest::newRow("Courier New") << "Courier New"
                                 << "Liberation Mono"
                                 << "Noto Sans Mono CJK SC";
}

void TestRenderDrawing::fontRoles()
{
    QFETCH(QString, windowsName);
    QFETCH(QString, latin);
    QFETCH(QString, cjk);
    const QStringList families = FontMapper::families(windowsName);
    QCOMPARE(families.first(), latin);
    QVERIFY(families.contains(cjk));
    // The stand-in is really installed, so the layout keeps its metrics.
    QCOMPARE(QFontInfo(FontMapper::font(windowsName, -13, 1)).family(), latin);
}

void TestRenderDrawing::pdfKeepsTextAndPageSize()
{
    if (!OutputProbe::haveTool("pdftotext"))
        QSKIP("poppler-utils are not installed");
    const QString pdf = m_dir.filePath("text.pdf");
    PdfPageSink sink(pdf);
    QString error;
    // A landscape label first, then a portrait one: each page keeps its own size.
    QVERIFY2(sink.addPage(pageOf({60, 40}, {memoObject({10, 10, 200, 30},
                                                       QString::fromUtf8("Label 标签 A-100"),
                                                       QString::fromUtf8("宋体"))}),
                          &error),
             qPrintable(error));
    QVERIFY2(sink.addPage(pageOf({50, 80}, {memoObject({10, 10, 170, 30}, "Second 第三张",
                                                       QString::fromUtf8("微软雅黑"))}),
                          &error),
             qPrintable(error));
    QVERIFY2(sink.finish(&error), qPrintable(error));

    const QString text = OutputProbe::pdfText(pdf);
    QVERIFY2(text.contains(QString::fromUtf8("Label 标签 A-100")), qPrintable(text));
    QVERIFY2(text.contains(QString::fromUtf8("Second 第三张")), qPrintable(text));
    QCOMPARE(OutputProbe::pdfPageCount(pdf), 2);
    const QSizeF first = OutputProbe::pdfPageSizeMm(pdf, 1);
    QVERIFY2(qAbs(first.width() - 60) < 0.5 && qAbs(first.height() - 40) < 0.5,
             qPrintable(QString("%1 x %2").arg(first.width()).arg(first.height())));
    const QSizeF second = OutputProbe::pdfPageSizeMm(pdf, 2);
    QVERIFY(qAbs(second.width() - 50) < 0.5 && qAbs(second.height() - 80) < 0.5);
}

void TestRenderDrawing::framesAndShapesOnPixels()
{
    std::vector<PreparedObject> objects;
    PreparedObject framed = memoObject({20, 20, 100, 60}, QString(), "Arial");
    framed.frame.sides = 1 | 4; // left and top only
    framed.frame.setLine({Qt::black, 3});
    objects.push_back(framed);

    PreparedObject ellipse;
    ellipse.kind = PreparedObject::Kind::Shape;
    ellipse.shape = PreparedObject::ShapeKind::Ellipse;
    ellipse.rect = QRectF(150, 20, 100, 60);
    ellipse.fill = Qt::black;
    objects.push_back(ellipse);

    PreparedObject diamond = ellipse;
    diamond.shape = PreparedObject::ShapeKind::Diamond;
    diamond.rect = QRectF(20, 120, 100, 100);
    objects.push_back(diamond);

    PreparedObject line;
    line.kind = PreparedObject::Kind::Line;
    line.line = QLineF(150, 150, 250, 150);
    line.frame.setLine({Qt::black, 4});
    objects.push_back(line);

    const QString png = m_dir.filePath("shapes.png");
    QString error;
    QVERIFY2(writePng(png, pageOf({80, 80}, objects), 96, &error), qPrintable(error));
    QImage image(png);
    QVERIFY(!image.isNull());

    // Frame: left and top sides dark, right and bottom sides absent.
    QVERIFY(OutputProbe::darkShare(image, {19, 30, 2, 40}) > 0.9);
    QVERIFY(OutputProbe::darkShare(image, {30, 19, 80, 2}) > 0.9);
    QCOMPARE(OutputProbe::darkShare(image, {118, 30, 4, 40}), 0.0);
    QCOMPARE(OutputProbe::darkShare(image, {30, 78, 80, 4}), 0.0);
    // Ellipse: the centre is filled, the corners of its box are not.
    QVERIFY(OutputProbe::darkShare(image, {195, 45, 10, 10}) > 0.99);
    QCOMPARE(OutputProbe::darkShare(image, {151, 21, 6, 6}), 0.0);
    QCOMPARE(OutputProbe::darkShare(image, {243, 73, 6, 6}), 0.0);
    // Diamond: centre filled, corners empty.
    QVERIFY(OutputProbe::darkShare(image, {65, 165, 10, 10}) > 0.99);
    QCOMPARE(OutputProbe::darkShare(image, {21, 121, 15, 15}), 0.0);
    // Horizontal line, 4 px thick.
    QVERIFY(OutputProbe::darkShare(image, {160, 149, 80, 2}) > 0.99);
    QCOMPARE(OutputProbe::darkShare(image, {160, 156, 80, 4}), 0.0);
}

void TestRenderDrawing::pngPagesAreNumbered()
{
    const QString base = m_dir.filePath("pages/out.png");
    QDir().mkpath(m_dir.filePath("pages"));
    QString error;
    {
        PngPageSink sink(base, 96);
        for (int i = 0; i < 3; ++i)
            QVERIFY(sink.addPage(pageOf({30, 20}, {}), &error));
        QVERIFY2(sink.finish(&error), qPrintable(error));
    }
    QStringList files = QDir(m_dir.filePath("pages")).entryList(QDir::Files, QDir::Name);
    QCOMPARE(files, QStringList({"out-1.png", "out-2.png", "out-3.png"}));
    QCOMPARE(QImage(m_dir.filePath("pages/out-2.png")).size(), QSize(113, 76));

    const QString single = m_dir.filePath("single.png");
    QVERIFY(writePng(single, pageOf({30, 20}, {}), 300, &error));
    QVERIFY(QFile::exists(single));
    QCOMPARE(QImage(single).size(), QSize(354, 236));
}

void TestRenderDrawing::failedOutputLeavesNothing()
{
    QTemporaryDir dir;
    QString error;
    {
        PdfPageSink pdf(dir.filePath("gone.pdf"));
        QVERIFY(pdf.addPage(pageOf({30, 20}, {}), &error));
        pdf.abort();
    }
    {
        PngPageSink png(dir.filePath("gone.png"), 96);
        QVERIFY(png.addPage(pageOf({30, 20}, {}), &error));
        QVERIFY(png.addPage(pageOf({30, 20}, {}), &error));
        png.abort();
    }
    {
        // An output nobody finished (a failure half way) is dropped as well.
        PdfPageSink pdf(dir.filePath("unfinished.pdf"));
        QVERIFY(pdf.addPage(pageOf({30, 20}, {}), &error));
    }
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());

    PdfPageSink unwritable("/proc/no-such-dir/out.pdf");
    QVERIFY(!unwritable.addPage(pageOf({30, 20}, {}), &error));
    QVERIFY2(error.contains("/proc/no-such-dir/out.pdf"), qPrintable(error));
}

QTEST_MAIN(TestRenderDrawing)
#include "tst_render_drawing.moc"

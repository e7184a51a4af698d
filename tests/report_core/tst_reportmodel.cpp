#include "report/core/TfrxBand.h"
#include "report/core/TfrxBarCodeView.h"
#include "report/core/TfrxBarcode2DView.h"
#include "report/core/TfrxDBDataset.h"
#include "report/core/TfrxLineView.h"
#include "report/core/TfrxMemoView.h"
#include "report/core/TfrxPictureView.h"
#include "report/core/TfrxReport.h"
#include "report/core/TfrxReportPage.h"
#include "report/core/TfrxShapeView.h"

#include <QBuffer>
#include <QImage>
#include <QtTest>

namespace {

QString dataPath(const QString& name)
{
    return QStringLiteral(FERROVANE_TEST_DATA_DIR "/") + name;
}

template <class T> T* object(const TfrxReport& r, const char* name)
{
    auto* t = dynamic_cast<T*>(r.FindObject(QString::fromUtf8(name)));
    if (!t)
        qWarning("object %s missing or of another kind", name);
    return t;
}

} // namespace

class TestReportModel : public QObject
{
    Q_OBJECT

private slots:
    void memo();
    void fontInheritance();
    void memoTextSpellings_data();
    void memoTextSpellings();
    void barcodes();
    void barcode2D_data();
    void barcode2D();
    void pictures();
    void lines_data();
    void lines();
    void shapes_data();
    void shapes();
    void pagesAndBands();
    void variables_data();
    void variables();
    void functions_data();
    void functions();
    void cloneAndPrintOptions();
    void definitionCopyAndDataSources();
};

void TestReportModel::memo()
{
    TfrxReport r;
    QVERIFY(r.LoadFromFile(dataPath(QStringLiteral("memo.fr3"))));
    auto* m = object<TfrxMemoView>(r, "Title");
    QVERIFY(m);
    QCOMPARE(m->kind(), Frx::Kind::Memo);
    QCOMPARE(m->rect(), QRectF(3.77953, 1.5, 120.5, 22.67718));
    QCOMPARE(m->memoText(), QStringLiteral("标签 [Items.\"品名\"]\r\nLine2 <b> & \"q\""));
    QCOMPARE(m->hAlign(), Frx::HAlign::Center);
    QCOMPARE(m->vAlign(), Frx::VAlign::Center);
    QCOMPARE(m->wordWrap(), false);
    QCOMPARE(m->gapX(), 4.0);
    QCOMPARE(m->gapY(), 3.0);
    QCOMPARE(m->lineSpacing(), 5.0);
    QCOMPARE(m->rotation(), 90);
    const Frx::Font f = m->font();
    QCOMPARE(f.name, QStringLiteral("微软雅黑"));
    QCOMPARE(f.height, -20);
    QCOMPARE(f.pixelSize(), 20.0);
    QCOMPARE(f.pointSize(), 15.0);
    QCOMPARE(f.color, QColor(0, 0, 255));
    QVERIFY(f.bold && !f.italic && f.underline && !f.strikeOut);
    QCOMPARE(f.charset, 134);
    const Frx::Frame fr = m->frame();
    QCOMPARE(fr.sides, 15);
    QVERIFY(fr.has(Frx::FrameLeft) && fr.has(Frx::FrameBottom));
    QCOMPARE(fr.width, 2.0);
    QCOMPARE(fr.color, QColor(255, 0, 0));
    QCOMPARE(fr.style, Frx::FrameStyle::Dash);
    QCOMPARE(fr.top.width, 2.0);
    QCOMPARE(m->fill().backColor, QColor(255, 255, 0));

    // Defaults where the file says nothing; enumerations and sets by number or name.
    auto* plain = object<TfrxMemoView>(r, "Inherit");
    QVERIFY(plain);
    QCOMPARE(plain->wordWrap(), true);
    QCOMPARE(plain->gapX(), 2.0);
    QCOMPARE(plain->gapY(), 1.0);
    QCOMPARE(plain->lineSpacing(), 2.0);
    QCOMPARE(plain->hAlign(), Frx::HAlign::Center);
    QCOMPARE(plain->vAlign(), Frx::VAlign::Bottom);
    QCOMPARE(plain->frame().sides, Frx::FrameLeft | Frx::FrameBottom);
    QVERIFY(!plain->fill().backColor.isValid());
    QCOMPARE(plain->displayFormat().isSet, false);
    QCOMPARE(plain->expressionDelimiters(), qMakePair(QStringLiteral("["), QStringLiteral("]")));

    auto* price = object<TfrxMemoView>(r, "Price");
    QVERIFY(price);
    const Frx::DisplayFormat df = price->displayFormat();
    QVERIFY(df.isSet);
    QCOMPARE(df.kind, Frx::FormatKind::Numeric);
    QCOMPARE(df.formatStr, QStringLiteral("%2.2n"));
    QCOMPARE(df.decimalSeparator, QStringLiteral(","));
    QCOMPARE(price->hideZeros(), true);
    QCOMPARE(price->rotation(), 270);
    QCOMPARE(price->expressionDelimiters(), qMakePair(QStringLiteral("<%"), QStringLiteral("%>")));
    QCOMPARE(price->frame().color, QColor(0, 0, 0)); // system colour "window text"
    QVERIFY(!price->fill().backColor.isValid());     // 536870911: no fill
    QCOMPARE(price->formats().size(), 2);
    QCOMPARE(price->formatFor(0), df); // empty entry: the memo's own format
    QCOMPARE(price->formatFor(1).kind, Frx::FormatKind::DateTime);
    QCOMPARE(price->formatFor(1).formatStr, QStringLiteral("yyyy-mm-dd"));
    QCOMPARE(price->formatFor(5), df);

    // Setters write the format's spelling and keep Text last.
    price->setHAlign(Frx::HAlign::Right);
    price->setRotation(180);
    QCOMPARE(price->prop(QStringLiteral("HAlign")), QStringLiteral("haRight"));
    QCOMPARE(price->properties().at(price->properties().count() - 1).name, QStringLiteral("Text"));
}

void TestReportModel::fontInheritance()
{
    TfrxReport r;
    QVERIFY(r.LoadFromFile(dataPath(QStringLiteral("memo.fr3"))));
    // ParentFont on (the default): the band's font, which in turn sits on the page's.
    auto* m = object<TfrxMemoView>(r, "Inherit");
    QVERIFY(m);
    QCOMPARE(m->font().name, QStringLiteral("黑体"));
    QCOMPARE(m->font().height, -15);
    QCOMPARE(m->font().color, QColor(0, 128, 0));
    QVERIFY(m->font().italic);
    QCOMPARE(r.Pages().first()->font().name, QStringLiteral("宋体"));
    QCOMPARE(r.Pages().first()->font().color, QColor(255, 0, 0));

    Frx::Font f;
    f.name = QStringLiteral("Arial");
    f.height = -11;
    f.strikeOut = true;
    m->setFont(f);
    QCOMPARE(m->font(), f);
    QCOMPARE(m->parentFont(), false);
}

void TestReportModel::memoTextSpellings_data()
{
    QTest::addColumn<QByteArray>("attributes");
    QTest::addColumn<QString>("text");
    QTest::newRow("Text") << QByteArray("Text=\"中 [a]\"") << "中 [a]";
    QTest::newRow("Text wins") << QByteArray("Memo.UTF8W=\"old\" Text=\"new\"") << "new";
    QTest::newRow("UTF8W") << QByteArray("Memo.UTF8W=\"中\"") << "中";
    QTest::newRow("UTF8 bytes as characters")
        << QByteArray("Memo.UTF8=\"&#228;&#184;&#173;&#13;&#10;x\"") << "中\r\nx";
    QTest::newRow("UTF8 already decoded") << QByteArray("Memo.UTF8=\"中\"") << "中";
    QTest::newRow("Memo.Text") << QByteArray("Memo.Text=\"plain\"") << "plain";
    QTest::newRow("none") << QByteArray() << "";
}

void TestReportModel::memoTextSpellings()
{
    QFETCH(QByteArray, attributes);
    QFETCH(QString, text);
    TfrxReport r;
    QVERIFY(r.LoadFromData(
        "<TfrxReport><TfrxReportPage Name=\"P\" Frame.Typ=\"15\" Frame.Width=\"2\" Color=\"255\">"
        "<TfrxMemoView Name=\"M\" " +
        attributes + "/></TfrxReportPage></TfrxReport>"));
    QCOMPARE(object<TfrxMemoView>(r, "M")->memoText(), text);
    QCOMPARE(r.Pages().first()->frame().sides, 15);
    QCOMPARE(r.Pages().first()->frame().width, 2.0);
    QCOMPARE(r.Pages().first()->fill().backColor, QColor(255, 0, 0));
}

void TestReportModel::barcodes()
{
    TfrxReport r;
    QVERIFY(r.LoadFromFile(dataPath(QStringLiteral("barcodes.fr3"))));
    auto* c128 = object<TfrxBarCodeView>(r, "Code128");
    QVERIFY(c128);
    QCOMPARE(c128->kind(), Frx::Kind::BarCode);
    QCOMPARE(c128->barType(), QStringLiteral("bcCode128"));
    QCOMPARE(c128->expression(), QStringLiteral("<Items.\"Code\">"));
    QCOMPARE(c128->barText(), QStringLiteral("ABC-123"));
    QCOMPARE(c128->showText(), false);
    QCOMPARE(c128->zoom(), 1.5);
    QCOMPARE(c128->calcCheckSum(), false);
    QCOMPARE(c128->rotation(), 0);
    QCOMPARE(c128->font().height, -12);

    auto* ean = object<TfrxBarCodeView>(r, "Ean13");
    QVERIFY(ean);
    QCOMPARE(ean->barType(), QStringLiteral("bcCodeEAN13")); // stored as ordinal 14
    QCOMPARE(ean->dataSetName(), QStringLiteral("Items"));
    QCOMPARE(ean->dataField(), QStringLiteral("EAN"));
    QCOMPARE(ean->calcCheckSum(), true);
    QCOMPARE(ean->showText(), true);
    QCOMPARE(ean->zoom(), 1.0);
    QCOMPARE(ean->rotation(), 90);

    // A kind newer than the table passes through by name.
    QCOMPARE(object<TfrxBarCodeView>(r, "Future")->barType(),
             QStringLiteral("bcCodeUSPSIntelligentMail"));
}

void TestReportModel::barcode2D_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("symbology");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("errorLevel");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<int>("rotation");
    using S = TfrxBarcode2DView::Symbology;
    QTest::newRow("QR, HexData") << "QR1" << int(S::QR) << "中文123A"
                                 << "ecH" << 3 << 180;
    QTest::newRow("DataMatrix") << "DM1" << int(S::DataMatrix) << "DM text"
                                << "" << 4 << 0;
    QTest::newRow("PDF417") << "PDF1" << int(S::PDF417) << "pdf"
                            << "5" << 4 << 0;
    QTest::newRow("Aztec") << "AZ1" << int(S::Aztec) << "az"
                           << "" << 4 << 0;
}

void TestReportModel::barcode2D()
{
    QFETCH(QString, name);
    QFETCH(int, symbology);
    QFETCH(QString, text);
    QFETCH(QString, errorLevel);
    QFETCH(int, pixelSize);
    QFETCH(int, rotation);
    TfrxReport r;
    QVERIFY(r.LoadFromFile(dataPath(QStringLiteral("barcodes.fr3"))));
    auto* b = dynamic_cast<TfrxBarcode2DView*>(r.FindObject(name));
    QVERIFY(b);
    QCOMPARE(int(b->symbology()), symbology);
    QCOMPARE(b->barText(), text);
    QCOMPARE(b->errorLevel(), errorLevel);
    QCOMPARE(b->pixelSize(), pixelSize);
    QCOMPARE(b->rotation(), rotation);
    if (symbology == int(TfrxBarcode2DView::Symbology::QR)) {
        QCOMPARE(b->qrErrorLevel(), 3);
        QCOMPARE(b->quietZone(), 2);
    }
    // Writing keeps the object's own way of storing its text.
    b->setBarText(QStringLiteral("新 text"));
    QCOMPARE(b->barText(), QStringLiteral("新 text"));
    QCOMPARE(b->hasProp(QStringLiteral("HexData")), name == u"QR1");
}

void TestReportModel::pictures()
{
    TfrxReport r;
    QVERIFY(r.LoadFromFile(dataPath(QStringLiteral("picture.fr3"))));
    QFile pngFile(dataPath(QStringLiteral("red_blue.png")));
    QVERIFY(pngFile.open(QIODevice::ReadOnly));
    const QByteArray png = pngFile.readAll();

    auto* p = object<TfrxPictureView>(r, "Png1");
    QVERIFY(p);
    QCOMPARE(p->imageFormat(), QStringLiteral("png"));
    QCOMPARE(p->imageData(), png);
    QCOMPARE(p->center(), true);
    QCOMPARE(p->keepAspectRatio(), false);
    QCOMPARE(p->stretched(), true);

    auto* bmp = object<TfrxPictureView>(r, "Bmp1");
    QVERIFY(bmp);
    QCOMPARE(bmp->imageFormat(), QStringLiteral("bmp")); // behind its size prefix
    QImage img;
    QVERIFY(img.loadFromData(bmp->imageData()));
    QCOMPARE(img.size(), QSize(2, 1));
    QCOMPARE(img.pixelColor(0, 0), QColor(255, 0, 0));
    QCOMPARE(bmp->stretched(), false);
    QCOMPARE(bmp->keepAspectRatio(), true);

    auto* empty = object<TfrxPictureView>(r, "Empty1");
    QVERIFY(empty && !empty->hasPicture());

    // Loading from a stream: a picture is stored, unknown bytes empty the object.
    QBuffer in;
    in.setData(png);
    QVERIFY(empty->LoadPictureFromStream(in));
    QCOMPARE(empty->imageData(), png);
    QBuffer junk;
    junk.setData("not a picture");
    QVERIFY(p->LoadPictureFromStream(junk));
    QVERIFY(!p->hasPicture());
    QVERIFY(!p->hasProp(QStringLiteral("Picture.PropData")));

    // What was stored reads back after a save.
    TfrxReport again;
    QVERIFY(again.LoadFromData(r.SaveToData()));
    QCOMPARE(object<TfrxPictureView>(again, "Empty1")->imageData(), png);
    QCOMPARE(object<TfrxPictureView>(again, "Png1")->imageData(), QByteArray());
}

void TestReportModel::lines_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QLineF>("line");
    QTest::addColumn<QColor>("color");
    QTest::addColumn<double>("width");
    QTest::addColumn<int>("style");
    QTest::newRow("horizontal") << "HLine" << int(Frx::LineKind::Horizontal)
                                << QLineF(10, 20, 110, 20) << QColor(255, 0, 0) << 3.0
                                << int(Frx::FrameStyle::Solid);
    QTest::newRow("vertical") << "VLine" << int(Frx::LineKind::Vertical) << QLineF(10, 20, 10, 100)
                              << QColor(0, 0, 0) << 1.0 << int(Frx::FrameStyle::Dot);
    QTest::newRow("diagonal") << "DLine" << int(Frx::LineKind::Diagonal) << QLineF(10, 20, 60, -20)
                              << QColor(0, 0, 0) << 1.0 << int(Frx::FrameStyle::Solid);
}

void TestReportModel::lines()
{
    QFETCH(QString, name);
    QFETCH(int, kind);
    QFETCH(QLineF, line);
    QFETCH(QColor, color);
    QFETCH(double, width);
    QFETCH(int, style);
    TfrxReport r;
    QVERIFY(r.LoadFromFile(dataPath(QStringLiteral("lines_shapes.fr3"))));
    auto* l = dynamic_cast<TfrxLineView*>(r.FindObject(name));
    QVERIFY(l);
    QCOMPARE(int(l->lineKind()), kind);
    QCOMPARE(l->line(), line);
    QCOMPARE(l->lineColor(), color);
    QCOMPARE(l->lineWidth(), width);
    QCOMPARE(int(l->lineStyle()), style);
    QCOMPARE(l->arrowEnd(), name == u"DLine");
}

void TestReportModel::shapes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("kind");
    QTest::newRow("default rectangle") << "Rect" << int(Frx::ShapeKind::Rectangle);
    QTest::newRow("round rectangle") << "Round" << int(Frx::ShapeKind::RoundRectangle);
    QTest::newRow("ellipse by ordinal") << "Ellipse" << int(Frx::ShapeKind::Ellipse);
    QTest::newRow("triangle") << "Tri" << int(Frx::ShapeKind::Triangle);
    QTest::newRow("diamond") << "Dia" << int(Frx::ShapeKind::Diamond);
    QTest::newRow("diagonal 1") << "D1" << int(Frx::ShapeKind::Diagonal1);
    QTest::newRow("diagonal 2 by ordinal") << "D2" << int(Frx::ShapeKind::Diagonal2);
}

void TestReportModel::shapes()
{
    QFETCH(QString, name);
    QFETCH(int, kind);
    TfrxReport r;
    QVERIFY(r.LoadFromFile(dataPath(QStringLiteral("lines_shapes.fr3"))));
    auto* s = dynamic_cast<TfrxShapeView*>(r.FindObject(name));
    QVERIFY(s);
    QCOMPARE(int(s->shapeKind()), kind);
    if (name == u"Rect") {
        QCOMPARE(s->fill().backColor, QColor(192, 192, 192));
        QCOMPARE(s->frame().width, 2.0);
    }
    if (name == u"Round")
        QCOMPARE(s->curve(), 3.0);
}

void TestReportModel::pagesAndBands()
{
    TfrxReport r;
    QVERIFY(r.LoadFromFile(dataPath(QStringLiteral("bands.fr3"))));
    QCOMPARE(r.Pages().size(), 1);
    TfrxReportPage* page = r.Pages().first();
    QCOMPARE(page->paperWidth(), 297.0);
    QCOMPARE(page->paperHeight(), 210.0);
    QCOMPARE(page->paperSize(), 9);
    QCOMPARE(page->orientation(), Frx::Orientation::Landscape);
    QCOMPARE(page->leftMargin(), 10.0); // defaults of the format
    QCOMPARE(page->columns(), 3);
    QCOMPARE(page->columnWidth(), 90.0);
    QCOMPARE(page->columnPositions(), QList<double>({0, 95, 190.5}));
    QCOMPARE(page->paperSizePx().width(), 297 * 3.77953);
    QCOMPARE(page->printableSizePx().height(), 190 * 3.77953);

    QStringList kinds;
    for (TfrxBand* b : page->bands())
        kinds << b->name();
    QCOMPARE(kinds, QStringList({"Title", "PH", "Hdr", "Master", "ChildBand", "Ftr", "Detail",
                                 "Sum", "PF"}));
    QCOMPARE(page->findBand(Frx::BandKind::PageFooter)->name(), QStringLiteral("PF"));
    QCOMPARE(page->findBand(Frx::BandKind::ReportSummary)->bandKind(),
             Frx::BandKind::ReportSummary);
    QVERIFY(!page->findBand(Frx::BandKind::GroupHeader));
    QCOMPARE(page->findBand(Frx::BandKind::PageHeader)->printOnFirstPage(), false);

    TfrxBand* master = page->findBand(Frx::BandKind::MasterData);
    QVERIFY(master->isDataBand());
    QCOMPARE(master->dataSetName(), QStringLiteral("Items"));
    QCOMPARE(master->rowCount(), 0);
    QCOMPARE(master->height(), 50.0);
    QCOMPARE(master->columns(), 2);
    QCOMPARE(master->columnWidth(), 120.5);
    QCOMPARE(master->columnGap(), 9.5);
    QCOMPARE(master->startNewPage(), true);
    QCOMPARE(master->childBand(), page->findBand(Frx::BandKind::Child));
    QCOMPARE(master->objects().size(), 1);
    QCOMPARE(master->objects().first()->ancestor<TfrxBand>(), master);
    QCOMPARE(master->page(), page);

    TfrxBand* detail = page->findBand(Frx::BandKind::DetailData);
    QVERIFY(detail->isDataBand());
    QCOMPARE(detail->rowCount(), 3);
    QVERIFY(detail->dataSetName().isEmpty());
    QVERIFY(!page->findBand(Frx::BandKind::Header)->isDataBand());

    QCOMPARE(page->objects().size(), 1);
    QCOMPARE(page->objects().first()->name(), QStringLiteral("OnPage"));
    QCOMPARE(r.AllViews().size(), 11); // nine bands and two objects
}

void TestReportModel::variables_data()
{
    QTest::addColumn<QStringList>("before"); // names; a leading space marks a category
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<int>("valueAt");
    QTest::newRow("into empty list") << QStringList() << "C"
                                     << "v" << QStringList({" C", "v"}) << 1;
    QTest::newRow("end of its category block")
        << QStringList({" A", "a1", " B", "b1"}) << "A"
        << "new" << QStringList({" A", "a1", "new", " B", "b1"}) << 2;
    QTest::newRow("category at the end") << QStringList({" A", "a1"}) << "A"
                                         << "new" << QStringList({" A", "a1", "new"}) << 2;
    QTest::newRow("existing in another category, other case")
        << QStringList({" A", "Shop", " B"}) << "B"
        << "SHOP" << QStringList({" A", "Shop", " B"}) << 1;
    QTest::newRow("category other case") << QStringList({" abc", "x"}) << "ABC"
                                         << "y" << QStringList({" abc", "x", "y"}) << 2;
}

void TestReportModel::variables()
{
    QFETCH(QStringList, before);
    QFETCH(QString, category);
    QFETCH(QString, name);
    QFETCH(QStringList, after);
    QFETCH(int, valueAt);
    TfrxVariables vars;
    for (const QString& n : before)
        vars.Add(n, TfrxVariables::IsCategory(n) ? QString() : QStringLiteral("'old'"));
    vars.AddVariable(category, name, QStringLiteral("'new'"));
    QStringList names;
    for (int i = 0; i < vars.Count(); ++i)
        names << vars.Items(i).name;
    QCOMPARE(names, after);
    QCOMPARE(vars.Items(valueAt).value, QStringLiteral("'new'"));
    QCOMPARE(vars.Value(name.toLower()), QStringLiteral("'new'"));
}

void TestReportModel::functions_data()
{
    QTest::addColumn<QString>("declaration");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("params");
    QTest::addColumn<QStringList>("types");
    QTest::addColumn<QString>("result");
    QTest::newRow("one parameter") << "function UpperNum(number:Real):String" << true << "UpperNum"
                                   << QStringList({"number"}) << QStringList({"Real"}) << "String";
    QTest::newRow("shared type") << "function LoadImageToView(url,imageViewName: String):Boolean"
                                 << true << "LoadImageToView"
                                 << QStringList({"url", "imageViewName"})
                                 << QStringList({"String", "String"}) << "Boolean";
    QTest::newRow("groups and blanks") << "function F(a: Integer; var b, c: String = 'x'): Boolean;"
                                       << true << "F" << QStringList({"a", "b", "c"})
                                       << QStringList({"Integer", "String", "String"}) << "Boolean";
    QTest::newRow("procedure without parameters")
        << "procedure Beep" << true << "Beep" << QStringList() << QStringList() << "";
    QTest::newRow("garbage") << "UpperNum number" << false << "" << QStringList() << QStringList()
                             << "";
    // The expressions could not call these, so the report does not take them either.
    QTest::newRow("function without result")
        << "function F(a: Integer)" << false << "" << QStringList() << QStringList() << "";
    QTest::newRow("procedure with result") << "procedure P(a: Integer): Integer" << false << ""
                                           << QStringList() << QStringList() << "";
    QTest::newRow("empty parameter name") << "function F(a,: Integer): Integer" << false << ""
                                          << QStringList() << QStringList() << "";
    QTest::newRow("name in Chinese") << "function 大写金额(n: Real): String" << true << "大写金额"
                                     << QStringList({"n"}) << QStringList({"Real"}) << "String";
}

void TestReportModel::functions()
{
    QFETCH(QString, declaration);
    QFETCH(bool, ok);
    QFETCH(QString, name);
    QFETCH(QStringList, params);
    QFETCH(QStringList, types);
    QFETCH(QString, result);
    TfrxReport r;
    QString error;
    QCOMPARE(
        r.AddFunction(declaration, QStringLiteral("自定义函数"), QStringLiteral("说明"), &error),
        ok);
    if (!ok) {
        QVERIFY(error.contains(declaration));
        QCOMPARE(r.Functions().Count(), 0);
        return;
    }
    const TfrxFunctionList::Function* f = r.Functions().Find(name.toUpper());
    QVERIFY(f);
    QCOMPARE(f->paramNames, params);
    QCOMPARE(f->paramTypes, types);
    QCOMPARE(f->resultType, result);
    QCOMPARE(f->category, QStringLiteral("自定义函数"));
    QCOMPARE(f->description, QStringLiteral("说明"));
    // Announcing again replaces, it does not duplicate.
    QVERIFY(r.AddFunction(declaration, QStringLiteral("other")));
    QCOMPARE(r.Functions().Count(), 1);
    QCOMPARE(r.Functions().Items(0).category, QStringLiteral("other"));
}

void TestReportModel::cloneAndPrintOptions()
{
    TfrxReport r;
    QVERIFY(r.LoadFromFile(dataPath(QStringLiteral("memo.fr3"))));
    auto copy = r.Pages().first()->clone();
    QCOMPARE(copy->kind(), Frx::Kind::Page);
    auto* title = dynamic_cast<TfrxMemoView*>(copy->findObject(QStringLiteral("Title")));
    QVERIFY(title);
    title->setMemoText(QStringLiteral("changed"));
    QCOMPARE(object<TfrxMemoView>(r, "Title")->memoText().left(2), QStringLiteral("标签"));
    QCOMPARE(title->font().name, QStringLiteral("微软雅黑"));

    QCOMPARE(r.PrinterName(), QStringLiteral("预设"));
    QVERIFY(TfrxReport::IsDefaultPrinterName(r.PrinterName()));
    QVERIFY(!TfrxReport::IsDefaultPrinterName(QStringLiteral("PDF")));
    QCOMPARE(r.Copies(), 1);
    QCOMPARE(r.ShowDialog(), true);
    r.SetCopies(3);
    r.SetShowDialog(false);
    r.SetPrinterName(QStringLiteral("PDF"));
    TfrxReport again;
    QVERIFY(again.LoadFromData(r.SaveToData()));
    QCOMPARE(again.Copies(), 3);
    QCOMPARE(again.ShowDialog(), false);
    QCOMPARE(again.PrinterName(), QStringLiteral("PDF"));
}

void TestReportModel::definitionCopyAndDataSources()
{
    TfrxDBDataset items;
    items.SetUserName(QStringLiteral("Items"));
    TfrxReport source;
    QVERIFY(source.LoadFromFile(dataPath(QStringLiteral("bands.fr3"))));
    TfrxReport target;
    target.DataSets().Add(&items);
    target.AssignDefinition(source);
    QCOMPARE(target.SaveToData(), source.SaveToData());
    // A deep copy: changing the copy leaves the source report unchanged.
    target.Variables().SetValue(QStringLiteral("Shop"), QStringLiteral("'x'"));
    object<TfrxMemoView>(target, "M1")->setMemoText(QStringLiteral("copy"));
    QCOMPARE(source.Variables().Value(QStringLiteral("Shop")), QStringLiteral("'店铺'"));
    QCOMPARE(object<TfrxMemoView>(source, "M1")->memoText(), QStringLiteral("[Items.\"Name\"]"));

    // By DataSetName, or by the DataSet component name the file's list maps to a name.
    TfrxBand* master = target.Pages().first()->findBand(Frx::BandKind::MasterData);
    QCOMPARE(target.DataSourceOf(*master), &items);
    master->removeProp(QStringLiteral("DataSetName"));
    QCOMPARE(target.DataSourceOf(*master), &items);
    master->setProp(QStringLiteral("DataSet"), QStringLiteral("other"));
    QVERIFY(!target.DataSourceOf(*master));
    QVERIFY(!source.DataSourceOf(*source.Pages().first()->findBand(Frx::BandKind::MasterData)));
    QCOMPARE(QString::fromUtf8(target.SaveToData()), target.SaveToText());
}

QTEST_GUILESS_MAIN(TestReportModel)
#include "tst_reportmodel.moc"

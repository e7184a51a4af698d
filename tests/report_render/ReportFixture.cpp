#include "ReportFixture.h"

QString reportXml(const QString& pages, const QString& reportAttributes, const QString& variables)
{
    const QString attributes = reportAttributes.isEmpty() ? QString() : ' ' + reportAttributes;
    const QString variableList =
        variables.isEmpty() ? QString() : "\n  <Variables>" + variables + "</Variables>";
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                          "<TfrxReport Version=\"6.7.3\"%1>%2%3\n</TfrxReport>")
        .arg(attributes, pages, variableList);
}

QString pageXml(const QString& name, double widthMm, double heightMm, const QString& content,
                const QString& attributes)
{
    return QStringLiteral("\n  <TfrxReportPage Name=\"%1\" PaperWidth=\"%2\" PaperHeight=\"%3\" "
                          "LeftMargin=\"0\" RightMargin=\"0\" TopMargin=\"0\" BottomMargin=\"0\" "
                          "%4>%5\n  </TfrxReportPage>")
        .arg(name)
        .arg(widthMm)
        .arg(heightMm)
        .arg(attributes, content);
}

QString onePageFormat(double widthMm, double heightMm, const QString& content)
{
    return reportXml(pageXml(QStringLiteral("Page1"), widthMm, heightMm, content));
}

bool ReportFixture::load(const QString& fr3)
{
    m_loadError.clear();
    return m_report.LoadFromText(fr3, &m_loadError);
}

bool ReportFixture::loadFile(const QString& path)
{
    m_loadError.clear();
    return m_report.LoadFromFile(path, &m_loadError);
}

bool ReportFixture::prepare()
{
    return m_engine.PrepareReport();
}

bool ReportFixture::exportPdf(const QString& path)
{
    return m_engine.exportPdf(path);
}

bool ReportFixture::exportPng(const QString& path, double dpi, QStringList* files)
{
    return m_engine.exportPng(path, dpi, files);
}

QString ReportFixture::error() const
{
    return m_loadError.isEmpty() ? m_engine.errorString() : m_loadError;
}

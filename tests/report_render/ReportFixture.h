#pragma once

#include "report/core/TfrxReport.h"
#include "report/render/ReportEngine.h"

#include <QString>
#include <QStringList>

// Test formats written around their pages' content, and the report and engine that lay one
// out.

// A format holding pages (from pageXml); reportAttributes go on the report element, variables
// (<item> elements) into its variable list.
QString reportXml(const QString& pages, const QString& reportAttributes = {},
                  const QString& variables = {});

// A page without margins, widthMm by heightMm, holding content (bands and objects);
// attributes are added to the page element.
QString pageXml(const QString& name, double widthMm, double heightMm, const QString& content,
                const QString& attributes = {});

// A format of one such page, named Page1.
QString onePageFormat(double widthMm, double heightMm, const QString& content);

// A report loaded from a format and the engine that prepares and outputs it. Each step
// answers false when it fails; error() says why, so that a test checks it in one line.
class ReportFixture
{
public:
    bool load(const QString& fr3);
    bool loadFile(const QString& path);
    bool prepare();
    bool exportPdf(const QString& path);
    bool exportPng(const QString& path, double dpi, QStringList* files = nullptr);
    QString error() const;

    TfrxReport& report() { return m_report; }
    ReportEngine& engine() { return m_engine; }

private:
    TfrxReport m_report;
    ReportEngine m_engine{m_report};
    QString m_loadError;
};

#pragma once

// The report model: a label format read from or written to ".fr3" text.
//
// Classes (report/core):
//   TfrxReport          the report: loads and saves, holds the element tree, data sources,
//                       variables, announced functions, print options and event slots.
//   TfrxComponent       any element: class name (tag), ordered raw properties, children.
//     TfrxReportPage    paper (mm), margins (mm), orientation, page columns, bands, objects
//     TfrxView          report object: geometry (px at 96 dpi), frame, fill, font, data field
//       TfrxBand        band of any BandKind: height, data source, RowCount, columns, child
//       TfrxMemoView    text, alignment, word wrap, gaps, rotation, display formats
//       TfrxBarCodeView 1D barcode;  TfrxBarcode2DView  QR/DataMatrix/PDF417/Aztec
//       TfrxPictureView picture bytes and fitting;  TfrxLineView;  TfrxShapeView
//   FrxTypes.h          value types (Font, Frame, Fill, DisplayFormat) and enums
//   FrxValue            parsing of numbers, colours, enums, sets, string lists
//   TClientDataSet, TField   in-memory typed table with a cursor
//   TfrxDBDataset       named data source over a table, fields by alias
//   TfrxReportDataSets, TfrxVariables, TfrxFunctionList   the report's lists
//   Fr3Reader, Fr3Writer the file format (used by TfrxReport's load and save)
//
// Walking a report:
//   for (TfrxReportPage* page : report.Pages())
//       for (TfrxBand* band : page->bands())            // file order; bandKind() says which
//           for (TfrxView* v : band->objects())         // switch on v->kind(), then cast:
//               if (auto* memo = dynamic_cast<TfrxMemoView*>(v)) memo->memoText();
//       page->objects();                                // objects placed on the page itself
//   Data: report.DataSets().Find(band->dataSetName()) gives the TfrxDBDataset; First(),
//   Eof(), Next() step through its records and Value(alias) reads a field. Variables:
//   report.Variables().Value(name) is the expression of a variable.

#include "report/core/TfrxComponent.h"
#include "report/core/TfrxFunctionList.h"
#include "report/core/TfrxReportDataSets.h"
#include "report/core/TfrxVariables.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>

class QIODevice;
class TfrxDBDataset;
class TfrxReportPage;
class TfrxView;

// The report object: the non-rendering half of the engine. Preparing, printing, preview
// and design live in report/render and take this object.
class TfrxReport
{
public:
    // Answers a call of an announced function: the name as called and the arguments;
    // an invalid QVariant for "no value".
    using UserFunctionHandler =
        std::function<QVariant(const QString& methodName, const QVariantList& params)>;
    // Called after each print job with the printer the job went to.
    using PrintReportHandler = std::function<void(const QString& printerName)>;

    TfrxReport();
    ~TfrxReport();
    TfrxReport(const TfrxReport&) = delete;
    TfrxReport& operator=(const TfrxReport&) = delete;

    // Loading replaces the definition (elements, variables, the file's data-source entries);
    // run-time data sources, announced functions and handlers stay. On failure the report
    // is left empty and error says why.
    bool LoadFromStream(QIODevice& stream, QString* error = nullptr);
    bool LoadFromData(const QByteArray& bytes, QString* error = nullptr);
    bool LoadFromFile(const QString& fileName, QString* error = nullptr);
    // The format's text as a string (e.g. a format fetched from a server).
    bool LoadFromText(const QString& text, QString* error = nullptr);

    // Writes the format's own style: UTF-8, CR LF, two-space indent.
    QByteArray SaveToData() const;
    QString SaveToText() const;
    bool SaveToStream(QIODevice& stream, QString* error = nullptr) const;
    // Replaces the file only when the whole text was written.
    bool SaveToFile(const QString& fileName, QString* error = nullptr) const;

    // An empty report (no pages), keeping run-time registrations.
    void Clear();
    // Replaces this report's definition (elements, variables, the file's data-source
    // entries) by a deep copy of other's; run-time registrations and handlers stay. Serves
    // undo by saved copies.
    void AssignDefinition(const TfrxReport& other);

    // The root element (<TfrxReport>) and its properties.
    TfrxComponent& Root() { return *m_root; }
    const TfrxComponent& Root() const { return *m_root; }
    QList<TfrxReportPage*> Pages() const;
    // A report object by Name (case-blind), or nullptr.
    TfrxComponent* FindObject(const QString& name) const;
    // The data source an object or band reads (its DataSetName, or the data source its
    // DataSet component name stands for); nullptr when none is registered.
    TfrxDBDataset* DataSourceOf(const TfrxComponent& c) const;
    // Every view (band or object) of all pages, depth first.
    QList<TfrxView*> AllViews() const;
    // Report objects of kinds the model has no typed class for (kept, not drawn).
    QList<TfrxComponent*> UntypedObjects() const;

    QString Version() const { return m_root->prop(QStringLiteral("Version")); }
    QString ScriptLanguage() const
    {
        return m_root->prop(QStringLiteral("ScriptLanguage"), QStringLiteral("PascalScript"));
    }
    QString ScriptText() const { return m_root->prop(QStringLiteral("ScriptText.Text")); }

    TfrxReportDataSets& DataSets() { return m_dataSets; }
    const TfrxReportDataSets& DataSets() const { return m_dataSets; }
    TfrxVariables& Variables() { return m_variables; }
    const TfrxVariables& Variables() const { return m_variables; }

    // Announces a function to the expressions (see TfrxFunctionList).
    bool AddFunction(const QString& declaration, const QString& category = QString(),
                     const QString& description = QString(), QString* error = nullptr);
    const TfrxFunctionList& Functions() const { return m_functions; }
    UserFunctionHandler OnUserFunction;
    PrintReportHandler OnPrintReport;

    // Print options, stored in the report's properties like the format does.
    // PrinterName() is the named printer; IsDefaultPrinterName() tells the words that
    // stand for the system's default printer.
    QString PrinterName() const;
    void SetPrinterName(const QString& name);
    int Copies() const;
    void SetCopies(int copies);
    bool ShowDialog() const;
    void SetShowDialog(bool show);
    bool SwapPageSize() const;
    void SetSwapPageSize(bool swap);
    static bool IsDefaultPrinterName(const QString& name);

    // Engine options without meaning here beyond being kept.
    bool ShowProgress = true;
    bool OldStyleProgress = false;

private:
    friend class Fr3Reader;
    friend class Fr3Writer;

    std::unique_ptr<TfrxComponent> m_root;
    TfrxReportDataSets m_dataSets;
    TfrxVariables m_variables;
    TfrxFunctionList m_functions;
};

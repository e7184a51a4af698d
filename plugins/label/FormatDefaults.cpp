#include "plugins/label/FormatDefaults.h"

#include "plugins/label/TLabelBinding.h"
#include "report/core/TfrxDBDataset.h"
#include "report/core/TfrxReport.h"
#include "report/core/TfrxView.h"

FormatDefaults::FormatDefaults(const QString& formatStr, const TfrxReport& bound)
    : m_bound(bound.Variables())
{
    if (!TLabelBinding::HasFormat(formatStr))
        return;
    TfrxReport original;
    if (original.LoadFromData(TLabelBinding::FormatStream(formatStr)))
        m_original = original.Variables();
}

std::unique_ptr<TfrxReport> FormatDefaults::storable(const TfrxReport& designed) const
{
    auto copy = std::make_unique<TfrxReport>();
    copy->AssignDefinition(designed); // the format's own data entries, no run-time sources
    restoreVariables(copy->Variables());
    const TfrxReportDataSets& sources = designed.DataSets();
    for (TfrxDBDataset* ds : sources.dataSources()) {
        const QString name = ds->UserName();
        bool listed = false;
        for (int i = 0; i < copy->DataSets().Count() && !listed; ++i)
            listed = copy->DataSets().Items(i).dataSetName.compare(name, Qt::CaseInsensitive) == 0;
        if (!listed && usesSource(designed, name)) {
            FrxProperties entry;
            entry.append(QStringLiteral("DataSetName"), name);
            copy->DataSets().addFileItem(entry);
        }
    }
    return copy;
}

QByteArray FormatDefaults::storableData(const TfrxReport& designed) const
{
    return storable(designed)->SaveToData();
}

void FormatDefaults::restoreVariables(TfrxVariables& vars) const
{
    TfrxVariables out;
    for (int i = 0; i < vars.Count(); ++i) {
        const TfrxVariables::Item& item = vars.Items(i);
        if (TfrxVariables::IsCategory(item.name)) {
            out.AddItem(item);
            continue;
        }
        const int bound = m_bound.IndexOf(item.name);
        const int original = m_original.IndexOf(item.name);
        const bool setByRequest = bound >= 0 && (original < 0 || m_original.Items(original).value !=
                                                                     m_bound.Items(bound).value);
        const bool untouched = bound >= 0 && m_bound.Items(bound).value == item.value;
        if (!setByRequest || !untouched)
            out.AddItem(item); // the format's own, or what the user made of it
        else if (original >= 0)
            out.AddItem(m_original.Items(original));
        // else: the request brought it; the format never had it
    }
    // Categories the request brought that hold nothing now go too.
    TfrxVariables trimmed;
    for (int i = 0; i < out.Count(); ++i) {
        const TfrxVariables::Item& item = out.Items(i);
        const bool category = TfrxVariables::IsCategory(item.name);
        const bool empty = i + 1 >= out.Count() || TfrxVariables::IsCategory(out.Items(i + 1).name);
        if (category && empty && m_original.IndexOf(item.name) < 0)
            continue;
        trimmed.AddItem(item);
    }
    vars = trimmed;
}

bool FormatDefaults::usesSource(const TfrxReport& report, const QString& name)
{
    const QString reference = name + QLatin1Char('.');
    for (TfrxView* v : report.AllViews()) {
        if (v->dataSetName().compare(name, Qt::CaseInsensitive) == 0)
            return true;
        for (const auto& entry : v->properties().entries()) {
            if (entry.value.contains(reference, Qt::CaseInsensitive))
                return true;
        }
    }
    return false;
}

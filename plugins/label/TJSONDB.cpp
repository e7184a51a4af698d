#include "plugins/label/TJSONDB.h"

#include "common/IntegerText.h"
#include "common/JsonText.h"
#include "report/core/TClientDataSet.h"

namespace {

// Whole numbers as the request writes them: optional sign, decimal digits or "$" hexadecimal,
// surrounding blanks allowed.
bool strToInt(const QString& text, int* out, QString* error)
{
    const auto parsed =
        IntegerText::parseInt(text, IntegerText::TrimSpaces | IntegerText::DollarHex);
    if (!parsed) {
        *error = QStringLiteral("'%1'不是有效的整数").arg(text);
        return false;
    }
    *out = *parsed;
    return true;
}

// Restores the table's notifications on every way out.
struct ControlsDisabled
{
    explicit ControlsDisabled(TClientDataSet& ds) : ds(ds) { ds.DisableControls(); }
    ~ControlsDisabled() { ds.EnableControls(); }
    TClientDataSet& ds;
};

} // namespace

QString TJSONDB::Dump(const Json& value)
{
    return QString::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

QString TJSONDB::AsText(const Json& value)
{
    return JsonText::of(value);
}

const TJSONDB::Json* TJSONDB::Member(const Json& object, const char* name)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

QString TJSONDB::MemberText(const Json& object, const char* name)
{
    return JsonText::member(object, name);
}

bool TJSONDB::JsonToClientDataSet(const Json* fieldArr, const Json* rowsArr, TClientDataSet& dstCDS,
                                  QString* error)
{
    int step = 0;
    QString inner;
    const bool haveFields = fieldArr && fieldArr->is_array();
    auto failed = [&]() {
        // The message names the step that failed and the inner reason; nothing more.
        if (error)
            *error = QStringLiteral("行:%1错误").arg(step) + inner;
        return false;
    };

    if (dstCDS.FieldCount() == 0) {
        if (!haveFields) {
            inner = QStringLiteral("字段定义数组不存在");
            return failed();
        }
        int i = 0;
        for (const Json& def : *fieldArr) {
            step = 1;
            const QString name = MemberText(def, "fieldName");
            const QString dataType = MemberText(def, "dataType");
            const QString hasRef = MemberText(def, "hasRefColumn");
            int width = 0;
            QString why;
            bool ok = strToInt(MemberText(def, "dataWidth"), &width, &why);
            if (ok) {
                width = qMax(width, 100);
                if (dataType == u"0" && hasRef != u"1")
                    ok = dstCDS.AddFieldDef(name, TFieldType::ftFloat, 0, false, &why);
                else
                    ok = dstCDS.AddFieldDef(name, TFieldType::ftWideString, width, false, &why);
            }
            if (!ok) {
                inner = QStringLiteral("字段:%1;%2 FieldDefs ").arg(i).arg(name) + why;
                return failed();
            }
            ++i;
        }
        step = 23;
        dstCDS.Close();
        step = 22;
        QString why;
        if (!dstCDS.CreateDataSet(&why)) {
            inner = why;
            return failed();
        }
        step = 24;
        dstCDS.Open();
        for (const Json& def : *fieldArr) {
            step = 2;
            const QString name = MemberText(def, "fieldName");
            TField* field = dstCDS.FindField(name);
            if (!field) {
                inner = QStringLiteral("字段:%1DisplayLabel赋值错误字段'%1'不存在").arg(name);
                return failed();
            }
            field->SetDisplayLabel(MemberText(def, "fieldDes"));
        }
    }

    if (!rowsArr)
        return true;
    step = 3;
    ControlsDisabled quiet(dstCDS);
    if (!rowsArr->is_array()) {
        inner = QStringLiteral("行数组不是JSON数组");
        return failed();
    }
    for (const Json& row : *rowsArr) {
        step = 4;
        auto rowFailed = [&](const QString& why) {
            inner = QStringLiteral("行数据:") + Dump(row) + QStringLiteral("错误") + why;
            dstCDS.Cancel();
            return failed();
        };
        if (!row.is_object())
            return rowFailed(QStringLiteral("行数据不是JSON对象"));
        QString why;
        if (!dstCDS.Append(&why))
            return rowFailed(why);
        if (!haveFields)
            return rowFailed(QStringLiteral("字段定义数组不存在"));
        for (const Json& def : *fieldArr) {
            step = 5;
            const QString name = MemberText(def, "fieldName");
            const auto it = row.find(name.toStdString());
            if (it == row.end())
                continue;
            TField* field = dstCDS.FindField(name);
            bool ok = field != nullptr;
            if (!field)
                why = QStringLiteral("字段'%1'不存在").arg(name);
            else if (it->is_null())
                field->Clear();
            else
                ok = field->SetAsString(AsText(*it), &why);
            if (!ok)
                return rowFailed(QStringLiteral("字段:") + name + QStringLiteral("Value赋值错误") +
                                 why);
        }
        if (!dstCDS.Post(&why))
            return rowFailed(why);
    }
    return true;
}

QByteArray TJSONDB::ClientDataSetToJSON(TClientDataSet& srcCDS)
{
    srcCDS.Open();
    ControlsDisabled quiet(srcCDS);
    auto quoted = [](const QString& s) {
        return Json(s.toStdString()).dump(-1, ' ', false, Json::error_handler_t::replace);
    };
    std::string out = "[";
    srcCDS.First();
    bool firstRecord = true;
    while (!srcCDS.Eof()) {
        if (!firstRecord)
            out += ',';
        firstRecord = false;
        out += '{';
        for (int i = 0; i < srcCDS.FieldCount(); ++i) {
            if (i > 0)
                out += ',';
            TField* f = srcCDS.Fields(i);
            out += quoted(f->FieldName());
            out += ':';
            out += quoted(f->AsString());
        }
        out += '}';
        srcCDS.Next();
    }
    out += ']';
    return QByteArray::fromStdString(out);
}

#include "report/core/TField.h"

#include "report/core/FrxValue.h"
#include "report/core/TClientDataSet.h"

#include <QDateTime>
#include <QRegularExpression>

TField::TField(TClientDataSet* dataSet, int index, const QString& name, TFieldType type, int size,
               bool required)
    : m_dataSet(dataSet), m_index(index), m_name(name), m_type(type), m_size(size),
      m_required(required)
{
}

QVariant TField::Value() const
{
    const QList<QVariant>* row = m_dataSet->currentRow();
    return row && m_index < row->size() ? row->at(m_index) : QVariant();
}

bool TField::IsNull() const
{
    return Value().isNull();
}

QString TField::textOf(const QVariant& v) const
{
    if (v.isNull())
        return QString();
    switch (m_type) {
    case TFieldType::ftFloat:
        return FrxValue::fromFloat(v.toDouble());
    case TFieldType::ftBoolean:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case TFieldType::ftDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy/M/d H:mm:ss"));
    default:
        return v.toString();
    }
}

QString TField::AsString() const
{
    return textOf(Value());
}

double TField::AsFloat() const
{
    const QVariant v = Value();
    if (v.isNull())
        return 0;
    if (m_type == TFieldType::ftFloat || m_type == TFieldType::ftInteger ||
        m_type == TFieldType::ftLargeint)
        return v.toDouble();
    return FrxValue::toFloat(v.toString());
}

bool TField::SetAsString(const QString& text, QString* error)
{
    QList<QVariant>* row = m_dataSet->editRow();
    if (!row) {
        if (error)
            *error = QStringLiteral("数据集不在编辑或插入状态");
        return false;
    }
    QVariant v;
    switch (m_type) {
    case TFieldType::ftFloat: {
        const QString t = text.trimmed();
        if (!t.isEmpty()) {
            // The user's number format on the target systems: a point before the decimals.
            static const QRegularExpression number(
                QStringLiteral("^[-+]?(\\d+\\.?\\d*|\\.\\d+)([eE][-+]?\\d+)?$"));
            bool ok = number.match(t).hasMatch();
            const double d = ok ? t.toDouble(&ok) : 0;
            if (!ok) {
                if (error)
                    *error = QStringLiteral("'%1'不是有效的浮点数").arg(text);
                return false;
            }
            v = d;
        }
        break;
    }
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint: {
        const QString t = text.trimmed();
        if (!t.isEmpty()) {
            bool ok = false;
            const qlonglong n = t.toLongLong(&ok);
            if (!ok || (m_type == TFieldType::ftInteger && (n < INT_MIN || n > INT_MAX))) {
                if (error)
                    *error = QStringLiteral("'%1'不是有效的整数").arg(text);
                return false;
            }
            v = n;
        }
        break;
    }
    case TFieldType::ftBoolean: {
        const QString t = text.trimmed();
        if (!t.isEmpty()) {
            if (t.compare(u"true", Qt::CaseInsensitive) == 0 || t == u"1")
                v = true;
            else if (t.compare(u"false", Qt::CaseInsensitive) == 0 || t == u"0")
                v = false;
            else {
                if (error)
                    *error = QStringLiteral("'%1'不是有效的布尔值").arg(text);
                return false;
            }
        }
        break;
    }
    case TFieldType::ftDateTime: {
        const QString t = text.trimmed();
        if (!t.isEmpty()) {
            QDateTime dt = QDateTime::fromString(t, Qt::ISODate);
            if (!dt.isValid())
                dt = QDateTime::fromString(t, QStringLiteral("yyyy/M/d H:mm:ss"));
            if (!dt.isValid())
                dt = QDateTime(QDate::fromString(t, QStringLiteral("yyyy/M/d")), QTime(0, 0));
            if (!dt.isValid()) {
                if (error)
                    *error = QStringLiteral("'%1'不是有效的日期时间").arg(text);
                return false;
            }
            v = dt;
        }
        break;
    }
    default:
        // Text fields keep at most their declared width, so stored rows match the field list.
        v = (m_size > 0 && text.size() > m_size) ? text.left(m_size) : text;
        break;
    }
    (*row)[m_index] = v;
    return true;
}

bool TField::SetValue(const QVariant& value, QString* error)
{
    if (value.isNull()) {
        QList<QVariant>* row = m_dataSet->editRow();
        if (!row) {
            if (error)
                *error = QStringLiteral("数据集不在编辑或插入状态");
            return false;
        }
        (*row)[m_index] = QVariant();
        return true;
    }
    if (m_type == TFieldType::ftFloat && value.canConvert<double>() &&
        value.typeId() != QMetaType::QString) {
        QList<QVariant>* row = m_dataSet->editRow();
        if (!row)
            return SetAsString(QString(), error);
        (*row)[m_index] = value.toDouble();
        return true;
    }
    return SetAsString(value.toString(), error);
}

void TField::Clear()
{
    if (QList<QVariant>* row = m_dataSet->editRow())
        (*row)[m_index] = QVariant();
}

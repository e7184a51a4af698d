#include "report/core/TfrxBarCodeView.h"

#include "report/core/FrxValue.h"

TfrxBarCodeView::TfrxBarCodeView(const QString& className) : TfrxView(className) {}

const QStringList& TfrxBarCodeView::barTypeNames()
{
    // Ordinal order of the format's bar type enumeration.
    static const QStringList names = {
        QStringLiteral("bcCode_2_5_interleaved"),
        QStringLiteral("bcCode_2_5_industrial"),
        QStringLiteral("bcCode_2_5_matrix"),
        QStringLiteral("bcCode39"),
        QStringLiteral("bcCode39Extended"),
        QStringLiteral("bcCode128A"),
        QStringLiteral("bcCode128B"),
        QStringLiteral("bcCode128C"),
        QStringLiteral("bcCode93"),
        QStringLiteral("bcCode93Extended"),
        QStringLiteral("bcCodeMSI"),
        QStringLiteral("bcCodePostNet"),
        QStringLiteral("bcCodeCodabar"),
        QStringLiteral("bcCodeEAN8"),
        QStringLiteral("bcCodeEAN13"),
        QStringLiteral("bcCodeUPC_A"),
        QStringLiteral("bcCodeUPC_E0"),
        QStringLiteral("bcCodeUPC_E1"),
        QStringLiteral("bcCodeUPC_Supp2"),
        QStringLiteral("bcCodeUPC_Supp5"),
        QStringLiteral("bcCodeEAN128A"),
        QStringLiteral("bcCodeEAN128B"),
        QStringLiteral("bcCodeEAN128C"),
        QStringLiteral("bcCode128"),
        QStringLiteral("bcCodeEAN128"),
    };
    return names;
}

QString TfrxBarCodeView::barType() const
{
    const QString raw = prop(QStringLiteral("BarType"), QStringLiteral("bcCode39")).trimmed();
    const int i = FrxValue::toEnum(raw, barTypeNames(), -1);
    // Names outside the table (newer kinds) pass through as written.
    return i >= 0 ? barTypeNames().at(i) : raw;
}

int TfrxBarCodeView::rotation() const
{
    return ((intProp(QStringLiteral("Rotation"), 0) % 360) + 360) % 360;
}

Frx::HAlign TfrxBarCodeView::hAlign() const
{
    static const QStringList names = {QStringLiteral("haLeft"), QStringLiteral("haRight"),
                                      QStringLiteral("haCenter")};
    return Frx::HAlign(enumProp(QStringLiteral("HAlign"), names, 0));
}

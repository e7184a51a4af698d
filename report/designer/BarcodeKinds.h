#pragma once

#include <QList>
#include <QString>

#include <memory>

class TfrxView;

// The barcode kinds the engine prints, as the designer offers them: the format's BarType
// name, what people call it, whether it is a 2D symbol, and data it encodes as a sample.
class BarcodeKinds
{
public:
    struct Kind
    {
        QString barType; // "bcCode128", "bcCodeQR", …
        QString title;   // "Code 128", "QR 码", …
        bool twoD = false;
        QString sample;
    };

    // Every kind, the common ones of each group first.
    static const QList<Kind>& all();
    // The kind of a BarType name (any letter case); nullptr when the engine has none.
    static const Kind* find(const QString& barType);
    static QString titleOf(const QString& barType);
    // A new barcode object of the kind with its sample data, readable text for 1D kinds;
    // nullptr for a kind the engine does not know.
    static std::unique_ptr<TfrxView> create(const QString& barType);
};

#pragma once

#include <QDialog>

#include <functional>

class QListWidget;

// Chooses the kind of a new or existing barcode: every kind the engine prints, 1D and 2D
// in two groups, by the names people know them by.
class BarcodeTypeChooser : public QDialog
{
    Q_OBJECT

public:
    explicit BarcodeTypeChooser(const QString& current, QWidget* parent = nullptr);

    QString barType() const;
    QListWidget* list() const { return m_list; }

    // The chosen BarType name; empty when cancelled. Tests install an answerer.
    static QString choose(QWidget* parent, const QString& current);
    using Answerer = std::function<QString(const QString& current)>;
    static void SetAnswerer(Answerer answerer);

private:
    QListWidget* m_list = nullptr;
};

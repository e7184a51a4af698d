#pragma once

#include "report/core/FrxTypes.h"

#include <QList>
#include <QWidget>

class DesignerDocument;
class QComboBox;
class QLabel;
class QLineEdit;
class TfrxView;

// The display format of a text: common number, currency, percent, date and time formats
// from a list, or a format string of one's own, with a live example of what prints.
class DisplayFormatEditor : public QWidget
{
    Q_OBJECT

public:
    struct Preset
    {
        QString title;
        Frx::DisplayFormat format;
    };
    static const QList<Preset>& presets();
    // What the format makes of a sample value (a number for numbers, now for dates); the
    // reason in Chinese when the format string cannot be applied.
    static QString example(const Frx::DisplayFormat& format, double number = 1234.5);

    explicit DisplayFormatEditor(DesignerDocument& document, QWidget* parent = nullptr);
    void setView(TfrxView* view);

    QComboBox* presetEdit() const { return m_preset; }
    QLineEdit* formatStrEdit() const { return m_formatStr; }
    QLabel* exampleLabel() const { return m_example; }

private:
    void presetChosen(int index);
    void apply();
    void showExample();
    Frx::DisplayFormat edited() const;

    DesignerDocument& m_document;
    TfrxView* m_view = nullptr;
    bool m_loading = false;
    QComboBox* m_preset = nullptr;
    QComboBox* m_kind = nullptr;
    QLineEdit* m_formatStr = nullptr;
    QLabel* m_example = nullptr;
};

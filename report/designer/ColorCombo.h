#pragma once

#include <QColor>
#include <QComboBox>

// A colour chosen from a short list of the colours labels use (and "none" where that means
// something), with a swatch each; a colour not on the list shows as its own entry.
class ColorCombo : public QComboBox
{
    Q_OBJECT

public:
    ColorCombo(bool allowNone, QWidget* parent = nullptr);

    // Invalid: none.
    QColor color() const;
    void setColor(const QColor& color);
    // Several objects with different colours: nothing chosen.
    void setMixed();

signals:
    void colorChosen(const QColor& color);

private:
    void addColor(const QColor& color, const QString& name);
};

#include "report/designer/ColorCombo.h"

#include <QPixmap>

ColorCombo::ColorCombo(bool allowNone, QWidget* parent) : QComboBox(parent)
{
    if (allowNone)
        addItem(QStringLiteral("无"), QColor());
    addColor(Qt::black, QStringLiteral("黑"));
    addColor(Qt::white, QStringLiteral("白"));
    addColor(QColor(128, 128, 128), QStringLiteral("灰"));
    addColor(QColor(192, 192, 192), QStringLiteral("浅灰"));
    addColor(Qt::red, QStringLiteral("红"));
    addColor(QColor(0, 128, 0), QStringLiteral("绿"));
    addColor(Qt::blue, QStringLiteral("蓝"));
    addColor(Qt::yellow, QStringLiteral("黄"));
    connect(this, &QComboBox::activated, this, [this] { emit colorChosen(color()); });
}

void ColorCombo::addColor(const QColor& color, const QString& name)
{
    QPixmap swatch(12, 12);
    swatch.fill(color);
    addItem(QIcon(swatch), name, color);
}

QColor ColorCombo::color() const
{
    return currentIndex() < 0 ? QColor() : currentData().value<QColor>();
}

void ColorCombo::setColor(const QColor& color)
{
    for (int i = 0; i < count(); ++i) {
        const QColor c = itemData(i).value<QColor>();
        if (c.isValid() == color.isValid() && (!c.isValid() || c.rgb() == color.rgb())) {
            setCurrentIndex(i);
            return;
        }
    }
    if (!color.isValid()) {
        setCurrentIndex(-1);
        return;
    }
    addColor(color, color.name());
    setCurrentIndex(count() - 1);
}

void ColorCombo::setMixed()
{
    setCurrentIndex(-1);
}

#include "report/designer/DesignerClipboard.h"

#include "report/core/TfrxReport.h"
#include "report/core/TfrxReportPage.h"
#include "report/core/TfrxView.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {
const QString Marker = QStringLiteral("FerrovaneClipboard");

QByteArray clipboardBytes()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data)
        return QByteArray();
    if (data->hasFormat(QLatin1String(DesignerClipboard::MimeType)))
        return data->data(QLatin1String(DesignerClipboard::MimeType));
    // Format text copied as plain text (from an editor, another program) pastes too.
    const QString text = data->text();
    if (text.contains(QLatin1String("<TfrxReport")))
        return text.toUtf8();
    return QByteArray();
}
} // namespace

QByteArray DesignerClipboard::toXml(const QList<TfrxView*>& views)
{
    TfrxReport report;
    auto page = std::make_unique<TfrxReportPage>();
    page->setName(Marker);
    for (const TfrxView* v : views) {
        if (v->kind() != Frx::Kind::Band)
            page->addChild(v->clone());
    }
    report.Root().addChild(std::move(page));
    return report.SaveToData();
}

std::vector<std::unique_ptr<TfrxView>> DesignerClipboard::fromXml(const QByteArray& xml,
                                                                  QString* error)
{
    std::vector<std::unique_ptr<TfrxView>> out;
    if (xml.size() > MaxBytes) {
        if (error)
            *error = QStringLiteral("剪贴板内容过大");
        return out;
    }
    TfrxReport report;
    QString reason;
    if (!report.LoadFromData(xml, &reason)) {
        if (error)
            *error = QStringLiteral("剪贴板内容不是标签对象：%1").arg(reason);
        return out;
    }
    const QList<TfrxReportPage*> pages = report.Pages();
    if (pages.isEmpty()) {
        if (error)
            *error = QStringLiteral("剪贴板中没有标签对象");
        return out;
    }
    TfrxReportPage* page = pages.first();
    for (const auto& child : page->children()) {
        auto* view = dynamic_cast<TfrxView*>(child.get());
        if (!view || view->kind() == Frx::Kind::Band)
            continue;
        std::unique_ptr<TfrxComponent> copy = view->clone();
        out.emplace_back(static_cast<TfrxView*>(copy.release()));
    }
    if (out.empty() && error)
        *error = QStringLiteral("剪贴板中没有标签对象");
    return out;
}

void DesignerClipboard::copy(const QList<TfrxView*>& views)
{
    const QByteArray xml = toXml(views);
    auto* data = new QMimeData;
    data->setData(QLatin1String(MimeType), xml);
    data->setText(QString::fromUtf8(xml));
    QGuiApplication::clipboard()->setMimeData(data);
}

bool DesignerClipboard::hasObjects()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && (data->hasFormat(QLatin1String(MimeType)) ||
                    data->text().contains(QLatin1String("<TfrxReport")));
}

std::vector<std::unique_ptr<TfrxView>> DesignerClipboard::paste(QString* error)
{
    return fromXml(clipboardBytes(), error);
}

#include "report/designer/SampleView.h"

#include "report/designer/DesignerDocument.h"
#include "report/render/PageGeometry.h"
#include "report/render/PagePainter.h"
#include "report/render/PageSink.h"
#include "report/render/ReportEngine.h"

#include <QFontMetricsF>
#include <QFormLayout>
#include <QLabel>
#include <QPainter>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Keeps one page of a run and stops the run after it, so a long request costs one label.
class OnePageSink : public PageSink
{
public:
    explicit OnePageSink(int wanted) : m_wanted(wanted) {}

    bool addPage(const PreparedPage& page, QString* error) override
    {
        if (m_pages++ == m_wanted) {
            m_page = page;
            m_found = true;
            if (error)
                *error = QStringLiteral("enough");
            return false;
        }
        return true;
    }
    bool finish(QString*) override { return true; }
    void abort() override {}

    bool found() const { return m_found; }
    const PreparedPage& page() const { return m_page; }

private:
    int m_wanted;
    bool m_found = false;
    PreparedPage m_page;
};

bool overflows(const PreparedObject& o)
{
    if (o.kind != PreparedObject::Kind::Memo || o.memo.text.isEmpty() || o.memo.rotation != 0)
        return false;
    const QRectF inner = o.rect.adjusted(o.memo.gapX, o.memo.gapY, -o.memo.gapX, -o.memo.gapY);
    const QFontMetricsF metrics(o.memo.font);
    const int flags = o.memo.wordWrap ? int(Qt::TextWordWrap) : 0;
    const QRectF needed =
        metrics.boundingRect(QRectF(0, 0, qMax(1.0, inner.width()), 1e6), flags, o.memo.text);
    // A line that nearly fits prints whole (the engine's line box is a little tighter than
    // the metrics' height); a line more does not.
    const double slack = metrics.height() * 0.5;
    return needed.width() > inner.width() + 0.5 || needed.height() > inner.height() + slack;
}
} // namespace

SampleView::SampleView(DesignerDocument& document, QWidget* parent)
    : QWidget(parent), m_document(document)
{
    m_record = new QSpinBox(this);
    m_record->setRange(1, 100000);
    m_record->setPrefix(QStringLiteral("第 "));
    m_record->setSuffix(QStringLiteral(" 张"));
    m_picture = new QLabel(this);
    m_picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_note = new QLabel(this);
    m_note->setWordWrap(true);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("示例数据"), m_record);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_picture, 1);
    layout->addWidget(m_note);
    m_delay = new QTimer(this);
    m_delay->setSingleShot(true);
    m_delay->setInterval(300);
    connect(m_delay, &QTimer::timeout, this, &SampleView::refresh);
    connect(m_record, &QSpinBox::valueChanged, this, &SampleView::refresh);
    connect(&document, &DesignerDocument::changed, m_delay, qOverload<>(&QTimer::start));
    connect(&document, &DesignerDocument::reset, m_delay, qOverload<>(&QTimer::start));
}

void SampleView::refresh()
{
    if (!isVisible() && !m_image.isNull())
        return; // drawn again when shown
    ReportEngine engine(m_document.report());
    PreparationLimits limits;
    limits.maxPrepareSeconds = 5; // a sample must not hold the designer
    engine.setLimits(limits);
    OnePageSink sink(m_record->value() - 1);
    engine.render(sink);
    m_overflow = 0;
    m_problem.clear();
    if (!sink.found()) {
        m_image = QImage();
        m_picture->clear();
        m_problem = sink.pageCount() > 0 ? QStringLiteral("只有 %1 张标签。").arg(sink.pageCount())
                                         : QStringLiteral("无法生成示例：") + engine.errorString();
        m_note->setText(m_problem);
        return;
    }
    const PreparedPage& page = sink.page();
    const double scale = 2.0;
    const QSize size = PageGeometry::pixelSize(page.paperSize, PageGeometry::ReportDpi * scale);
    m_image = QImage(size, QImage::Format_RGB32);
    m_image.fill(Qt::white);
    {
        QPainter painter(&m_image);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.scale(scale, scale);
        PagePainter::paintPage(painter, page);
        QPen mark(Qt::red, 1, Qt::DashLine);
        painter.setPen(mark);
        painter.setBrush(Qt::NoBrush);
        for (const PreparedObject& o : page.objects) {
            if (overflows(o)) {
                ++m_overflow;
                painter.drawRect(o.rect);
            }
        }
    }
    m_picture->setPixmap(QPixmap::fromImage(m_image));
    m_note->setText(m_overflow ? QStringLiteral("红框中的文字超出了文本框，打印时会被截断。")
                               : QString());
}

#include "report/core/Fr3Reader.h"

#include "common/ZlibStream.h"
#include "report/core/FrxValue.h"
#include "report/core/TfrxReport.h"

#include <QStringDecoder>

#include <vector>

namespace {

constexpr size_t MaxDepth = Fr3Reader::MaxDepth;

// A small XML reader for report files. The format's own files carry raw tabs and other
// characters that a conforming parser would normalise away inside attribute values, and
// some carry non-XML content after the root element; reading them as the format's own
// reader does keeps every value exactly as written.
class Parser
{
public:
    explicit Parser(const QString& text) : m_s(text) {}

    // Reads the first element and what it holds; content after it is not looked at.
    bool parse(std::unique_ptr<TfrxComponent>* root, QString* error);

private:
    bool fail(const QString& message)
    {
        if (m_error.isEmpty()) {
            const int line = int(QStringView(m_s).left(qMin(m_pos, m_s.size())).count(u'\n')) + 1;
            m_error = QStringLiteral("第%1行：%2").arg(line).arg(message);
        }
        return false;
    }
    bool atEnd() const { return m_pos >= m_s.size(); }
    QChar peek(qsizetype off = 0) const
    {
        return m_pos + off < m_s.size() ? m_s.at(m_pos + off) : QChar();
    }
    bool startsWith(QStringView what) const { return QStringView(m_s).mid(m_pos).startsWith(what); }
    void skipSpace()
    {
        while (!atEnd() && peek().isSpace())
            ++m_pos;
    }
    bool skipPast(QStringView end)
    {
        const qsizetype at = m_s.indexOf(end, m_pos);
        if (at < 0)
            return fail(QStringLiteral("缺少“%1”").arg(end.toString()));
        m_pos = at + end.size();
        return true;
    }
    // Skips a comment, processing instruction or declaration at the cursor; false when
    // there is none (or it is broken: then m_error is set).
    bool skipMarkup(bool* skipped);
    bool readName(QString* name);
    QString decode(QStringView raw) const;
    bool readElement(std::unique_ptr<TfrxComponent>* out);

    const QString& m_s;
    qsizetype m_pos = 0;
    QString m_error;
};

bool Parser::skipMarkup(bool* skipped)
{
    *skipped = true;
    if (startsWith(u"<?"))
        return skipPast(u"?>");
    if (startsWith(u"<!--"))
        return skipPast(u"-->");
    if (startsWith(u"<!DOCTYPE") || startsWith(u"<!doctype")) {
        // Internal subsets are not expected in report files; skip to the bracket's end.
        int depth = 0;
        for (; !atEnd(); ++m_pos) {
            const QChar c = peek();
            if (c == u'[')
                ++depth;
            else if (c == u']')
                --depth;
            else if (c == u'>' && depth <= 0) {
                ++m_pos;
                return true;
            }
        }
        return fail(QStringLiteral("DOCTYPE未结束"));
    }
    *skipped = false;
    return true;
}

bool Parser::readName(QString* name)
{
    const qsizetype start = m_pos;
    while (!atEnd()) {
        const QChar c = peek();
        if (c.isSpace() || c == u'/' || c == u'>' || c == u'=' || c == u'<' || c == u'"' ||
            c == u'\'')
            break;
        ++m_pos;
    }
    if (m_pos == start)
        return fail(QStringLiteral("缺少名称"));
    *name = m_s.mid(start, m_pos - start);
    return true;
}

QString Parser::decode(QStringView raw) const
{
    if (!raw.contains(u'&'))
        return raw.toString();
    QString out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw.at(i);
        if (c != u'&') {
            out.append(c);
            continue;
        }
        const qsizetype semi = raw.indexOf(u';', i + 1);
        if (semi < 0 || semi - i > 12) {
            out.append(c); // a bare ampersand: kept as written
            continue;
        }
        const QStringView ent = raw.mid(i + 1, semi - i - 1);
        char32_t code = 0;
        bool ok = false;
        if (ent.startsWith(u"#x") || ent.startsWith(u"#X"))
            code = ent.mid(2).toUInt(&ok, 16);
        else if (ent.startsWith(u'#'))
            code = ent.mid(1).toUInt(&ok, 10);
        else if (ent == u"lt")
            code = '<', ok = true;
        else if (ent == u"gt")
            code = '>', ok = true;
        else if (ent == u"amp")
            code = '&', ok = true;
        else if (ent == u"quot")
            code = '"', ok = true;
        else if (ent == u"apos")
            code = '\'', ok = true;
        if (!ok || code > 0x10FFFF) {
            out.append(c);
            continue;
        }
        if (code > 0xFFFF) {
            const char32_t u = code;
            out.append(QString::fromUcs4(&u, 1));
        } else {
            out.append(QChar(char16_t(code)));
        }
        i = semi;
    }
    return out;
}

bool Parser::readElement(std::unique_ptr<TfrxComponent>* out)
{
    // Iterative, so a deeply nested file cannot exhaust the stack.
    struct Open
    {
        std::unique_ptr<TfrxComponent> node;
        QString tag;
        // Content gathered here and set once at the end tag, so text split by many
        // comments or CDATA sections is not copied over and over.
        QString text;
    };
    std::vector<Open> stack;
    auto finish = [](Open& open) {
        if (!open.text.isEmpty())
            open.node->setText(open.node->text() + open.text);
    };
    for (;;) {
        if (stack.empty() || peek() == u'<') {
            if (peek() != u'<')
                return fail(QStringLiteral("缺少元素"));
            if (startsWith(u"</")) {
                m_pos += 2;
                QString tag;
                if (!readName(&tag))
                    return false;
                skipSpace();
                if (peek() != u'>')
                    return fail(QStringLiteral("结束标记“%1”未闭合").arg(tag));
                ++m_pos;
                if (stack.empty())
                    return fail(QStringLiteral("结束标记“%1”前没有开始标记").arg(tag));
                if (tag.compare(stack.back().tag, Qt::CaseInsensitive) != 0)
                    return fail(QStringLiteral("结束标记“%1”与开始标记“%2”不匹配")
                                    .arg(tag, stack.back().tag));
                Open done = std::move(stack.back());
                stack.pop_back();
                finish(done);
                if (stack.empty()) {
                    *out = std::move(done.node);
                    return true;
                }
                stack.back().node->addChild(std::move(done.node));
                continue;
            }
            if (startsWith(u"<![CDATA[")) {
                if (stack.empty())
                    return fail(QStringLiteral("CDATA段前没有开始标记"));
                const qsizetype end = m_s.indexOf(u"]]>", m_pos);
                if (end < 0)
                    return fail(QStringLiteral("CDATA未结束"));
                stack.back().text += QStringView(m_s).mid(m_pos + 9, end - m_pos - 9);
                m_pos = end + 3;
                continue;
            }
            bool skipped = false;
            if (!skipMarkup(&skipped))
                return false;
            if (skipped)
                continue;
            ++m_pos;
            QString tag;
            if (!readName(&tag))
                return false;
            auto node = TfrxComponent::create(tag);
            FrxProperties props;
            for (;;) {
                skipSpace();
                if (atEnd())
                    return fail(QStringLiteral("元素“%1”未结束").arg(tag));
                if (peek() == u'/' || peek() == u'>')
                    break;
                QString name;
                if (!readName(&name))
                    return false;
                skipSpace();
                if (peek() != u'=')
                    return fail(QStringLiteral("属性“%1”缺少值").arg(name));
                ++m_pos;
                skipSpace();
                const QChar quote = peek();
                if (quote != u'"' && quote != u'\'')
                    return fail(QStringLiteral("属性“%1”的值缺少引号").arg(name));
                const qsizetype end = m_s.indexOf(quote, m_pos + 1);
                if (end < 0)
                    return fail(QStringLiteral("属性“%1”的值未结束").arg(name));
                const QString value = decode(QStringView(m_s).mid(m_pos + 1, end - m_pos - 1));
                m_pos = end + 1;
                props.append(name, FrxValue::normalized(name, value));
            }
            node->setProperties(props);
            if (peek() == u'/') {
                ++m_pos;
                if (peek() != u'>')
                    return fail(QStringLiteral("元素“%1”未正确闭合").arg(tag));
                ++m_pos;
                if (stack.empty()) {
                    *out = std::move(node);
                    return true;
                }
                stack.back().node->addChild(std::move(node));
                continue;
            }
            ++m_pos; // '>'
            // Report files nest a few levels; the model's tree walks are recursive.
            if (stack.size() >= MaxDepth)
                return fail(QStringLiteral("元素嵌套超过%1层").arg(MaxDepth));
            stack.push_back(Open{std::move(node), tag, QString()});
            continue;
        }
        // Character content up to the next markup.
        const qsizetype next = m_s.indexOf(u'<', m_pos);
        if (next < 0)
            return fail(QStringLiteral("元素“%1”未结束").arg(stack.back().tag));
        const QStringView raw = QStringView(m_s).mid(m_pos, next - m_pos);
        if (!raw.trimmed().isEmpty())
            stack.back().text += decode(raw);
        m_pos = next;
    }
}

bool Parser::parse(std::unique_ptr<TfrxComponent>* root, QString* error)
{
    for (;;) {
        skipSpace();
        if (atEnd()) {
            fail(QStringLiteral("没有报表内容"));
            break;
        }
        if (peek() != u'<') {
            fail(QStringLiteral("不是XML格式的报表"));
            break;
        }
        bool skipped = false;
        if (!skipMarkup(&skipped))
            break;
        if (skipped)
            continue;
        if (readElement(root))
            return true;
        break;
    }
    if (error)
        *error = m_error;
    return false;
}

QString decodeText(const QByteArray& bytes)
{
    QByteArray b = bytes;
    if (b.startsWith("\xEF\xBB\xBF")) {
        // The byte-order mark settles the encoding, whatever the declaration says.
        return QString::fromUtf8(b.mid(3));
    }
    if (b.startsWith("\xFF\xFE") || b.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(b.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE
                                                      : QStringDecoder::Utf16BE);
        return utf16(b.mid(2));
    }
    // The declaration names the encoding; report files are UTF-8 almost always.
    QString encoding;
    if (b.startsWith("<?xml")) {
        const qsizetype end = b.indexOf("?>");
        const QByteArray decl = b.left(end < 0 ? 0 : end);
        const qsizetype at = decl.indexOf("encoding");
        if (at >= 0) {
            const qsizetype q1 =
                decl.indexOf('"', at) >= 0 ? decl.indexOf('"', at) : decl.indexOf('\'', at);
            const qsizetype q2 = q1 >= 0 ? decl.indexOf(decl.at(q1), q1 + 1) : -1;
            if (q1 >= 0 && q2 > q1)
                encoding = QString::fromLatin1(decl.mid(q1 + 1, q2 - q1 - 1)).trimmed();
        }
    }
    if (!encoding.isEmpty() && encoding.compare(u"utf-8", Qt::CaseInsensitive) != 0 &&
        encoding.compare(u"utf8", Qt::CaseInsensitive) != 0) {
        QStringDecoder dec(encoding.toLatin1().constData());
        if (dec.isValid()) {
            QString t = dec(b);
            if (!dec.hasError())
                return t;
        }
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString t = utf8(b);
    if (!utf8.hasError())
        return t;
    // Files saved by hand on the target systems may be in their narrow code page.
    QStringDecoder gbk("GB18030");
    if (gbk.isValid()) {
        QString g = gbk(b);
        if (!gbk.hasError())
            return g;
    }
    return t;
}

} // namespace

bool Fr3Reader::read(const QByteArray& bytes, TfrxReport& report, QString* error)
{
    report.Clear();
    QByteArray data = bytes;
    if (data.startsWith("\x1F\x8B")) {
        bool overCap = false;
        if (!ZlibStream::gunzip(bytes, &data, MaxInflatedSize, nullptr, &overCap)) {
            if (error)
                *error =
                    overCap ? QStringLiteral("压缩的报表解压后超过%1 MB").arg(MaxInflatedSize >> 20)
                            : QStringLiteral("压缩的报表已损坏或不完整");
            return false;
        }
    }
    const QString text = decodeText(data);
    std::unique_ptr<TfrxComponent> root;
    Parser parser(text);
    if (!parser.parse(&root, error))
        return false;
    if (root->className().compare(u"TfrxReport", Qt::CaseInsensitive) != 0) {
        if (error)
            *error = QStringLiteral("不是报表定义：根元素为“%1”").arg(root->className());
        return false;
    }
    // The report's lists take the entries of <Datasets> and <Variables>; the emptied
    // elements stay to mark where the writer puts them back.
    for (const auto& child : root->children()) {
        if (child->className().compare(u"Datasets", Qt::CaseInsensitive) == 0) {
            for (const auto& item : child->children())
                report.DataSets().addFileItem(item->properties());
            child->clearChildren();
        } else if (child->className().compare(u"Variables", Qt::CaseInsensitive) == 0) {
            for (const auto& item : child->children()) {
                TfrxVariables::Item v;
                v.name = item->prop(QStringLiteral("Name"));
                v.hasValue = item->hasProp(QStringLiteral("Value"));
                v.value = item->prop(QStringLiteral("Value"));
                report.Variables().AddItem(v);
            }
            child->clearChildren();
        }
    }
    report.m_root = std::move(root);
    return true;
}

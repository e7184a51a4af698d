#include "host/gateway/LenientJson.h"

#include <stdexcept>
#include <string>

namespace {

using Json = nlohmann::ordered_json;

class Reader
{
public:
    Reader(std::string_view text, int maxDepth) : m_text(text), m_maxDepth(maxDepth) {}

    Json document()
    {
        Json value = this->value(0);
        skipSpace();
        if (m_at != m_text.size())
            fail("值后面还有多余的内容");
        return value;
    }

    size_t position() const { return m_at; }

private:
    [[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what); }

    bool atEnd() const { return m_at >= m_text.size(); }
    char peek() const { return atEnd() ? '\0' : m_text[m_at]; }

    void skipSpace()
    {
        while (!atEnd()) {
            const char c = m_text[m_at];
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
                ++m_at;
            } else if (c == '/' && m_at + 1 < m_text.size() && m_text[m_at + 1] == '/') {
                while (!atEnd() && m_text[m_at] != '\n')
                    ++m_at;
            } else if (c == '/' && m_at + 1 < m_text.size() && m_text[m_at + 1] == '*') {
                const size_t end = m_text.find("*/", m_at + 2);
                if (end == std::string_view::npos)
                    fail("注释没有结束");
                m_at = end + 2;
            } else {
                return;
            }
        }
    }

    Json value(int depth)
    {
        skipSpace();
        switch (peek()) {
        case '{':
        case '[':
            if (depth >= m_maxDepth)
                fail("嵌套超过" + std::to_string(m_maxDepth) + "层");
            return peek() == '{' ? object(depth + 1) : array(depth + 1);
        case '"':
        case '\'':
            return Json(string());
        case '\0':
            if (atEnd())
                fail("文本意外结束");
            break;
        default:
            break;
        }
        return scalar();
    }

    Json object(int depth)
    {
        ++m_at; // '{'
        Json result = Json::object();
        skipSpace();
        if (peek() == '}') {
            ++m_at;
            return result;
        }
        for (;;) {
            skipSpace();
            const std::string name = peek() == '"' || peek() == '\'' ? string() : bareName();
            skipSpace();
            if (peek() != ':')
                fail("成员名后缺少冒号");
            ++m_at;
            result[name] = value(depth);
            skipSpace();
            if (peek() == ',') {
                ++m_at;
                continue;
            }
            if (peek() == '}') {
                ++m_at;
                return result;
            }
            fail("对象中缺少逗号或右花括号");
        }
    }

    Json array(int depth)
    {
        ++m_at; // '['
        Json result = Json::array();
        skipSpace();
        if (peek() == ']') {
            ++m_at;
            return result;
        }
        for (;;) {
            result.push_back(value(depth));
            skipSpace();
            if (peek() == ',') {
                ++m_at;
                continue;
            }
            if (peek() == ']') {
                ++m_at;
                return result;
            }
            fail("数组中缺少逗号或右方括号");
        }
    }

    static bool delimiter(char c)
    {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ':' || c == ',' ||
               c == '{' || c == '}' || c == '[' || c == ']' || c == '"' || c == '\'' || c == '/';
    }

    std::string_view token()
    {
        const size_t start = m_at;
        while (!atEnd() && !delimiter(m_text[m_at]))
            ++m_at;
        return m_text.substr(start, m_at - start);
    }

    std::string bareName()
    {
        const std::string_view name = token();
        if (name.empty())
            fail("缺少成员名");
        return std::string(name);
    }

    // Numbers and the literals, read by the JSON library so numbers keep their exact kind.
    Json scalar()
    {
        const std::string_view text = token();
        if (text.empty())
            fail("无法识别的字符");
        Json value = Json::parse(text, nullptr, false);
        if (value.is_discarded() || value.is_structured() || value.is_string())
            fail("无法识别的值");
        return value;
    }

    // A string in double or single quotes; its escapes are read by the JSON library.
    std::string string()
    {
        const char quote = m_text[m_at++];
        std::string standard = "\"";
        for (;;) {
            if (atEnd())
                fail("字符串没有结束");
            const char c = m_text[m_at++];
            if (c == quote)
                break;
            if (c == '\\') {
                if (atEnd())
                    fail("字符串没有结束");
                const char next = m_text[m_at++];
                if (next == '\'') {
                    standard += '\'';
                } else {
                    standard += '\\';
                    standard += next;
                }
            } else if (c == '"') {
                standard += "\\\"";
            } else {
                standard += c;
            }
        }
        standard += '"';
        const Json value = Json::parse(standard, nullptr, false);
        if (!value.is_string())
            fail("字符串中有无效的转义或字符");
        return value.get<std::string>();
    }

    std::string_view m_text;
    int m_maxDepth;
    size_t m_at = 0;
};

} // namespace

nlohmann::ordered_json LenientJson::Parse(std::string_view text, QString* error, int maxDepth)
{
    Reader reader(text, maxDepth);
    try {
        return reader.document();
    } catch (const std::exception& e) {
        if (error)
            *error = QStringLiteral("%1（位置%2）")
                         .arg(QString::fromUtf8(e.what()))
                         .arg(reader.position());
        return Json(Json::value_t::discarded);
    }
}

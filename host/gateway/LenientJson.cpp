#include "host/gateway/LenientJson.h"

#include <stdexcept>
#include <string>

namespace {

using Json = nlohmann::ordered_json;

class Reader
{
public:
    Reader(std::string_view text, int maxDepth) : FText(text), FMaxDepth(maxDepth) {}

    Json document()
    {
        Json value = this->value(0);
        skipSpace();
        if (FAt != FText.size())
            fail("值后面还有多余的内容");
        return value;
    }

    size_t position() const { return FAt; }

private:
    [[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what); }

    bool atEnd() const { return FAt >= FText.size(); }
    char peek() const { return atEnd() ? '\0' : FText[FAt]; }

    void skipSpace()
    {
        while (!atEnd()) {
            const char c = FText[FAt];
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
                ++FAt;
            } else if (c == '/' && FAt + 1 < FText.size() && FText[FAt + 1] == '/') {
                while (!atEnd() && FText[FAt] != '\n')
                    ++FAt;
            } else if (c == '/' && FAt + 1 < FText.size() && FText[FAt + 1] == '*') {
                const size_t end = FText.find("*/", FAt + 2);
                if (end == std::string_view::npos)
                    fail("注释没有结束");
                FAt = end + 2;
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
            if (depth >= FMaxDepth)
                fail("嵌套超过" + std::to_string(FMaxDepth) + "层");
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
        ++FAt; // '{'
        Json result = Json::object();
        skipSpace();
        if (peek() == '}') {
            ++FAt;
            return result;
        }
        for (;;) {
            skipSpace();
            const std::string name = peek() == '"' || peek() == '\'' ? string() : bareName();
            skipSpace();
            if (peek() != ':')
                fail("成员名后缺少冒号");
            ++FAt;
            result[name] = value(depth);
            skipSpace();
            if (peek() == ',') {
                ++FAt;
                continue;
            }
            if (peek() == '}') {
                ++FAt;
                return result;
            }
            fail("对象中缺少逗号或右花括号");
        }
    }

    Json array(int depth)
    {
        ++FAt; // '['
        Json result = Json::array();
        skipSpace();
        if (peek() == ']') {
            ++FAt;
            return result;
        }
        for (;;) {
            result.push_back(value(depth));
            skipSpace();
            if (peek() == ',') {
                ++FAt;
                continue;
            }
            if (peek() == ']') {
                ++FAt;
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
        const size_t start = FAt;
        while (!atEnd() && !delimiter(FText[FAt]))
            ++FAt;
        return FText.substr(start, FAt - start);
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
        const char quote = FText[FAt++];
        std::string standard = "\"";
        for (;;) {
            if (atEnd())
                fail("字符串没有结束");
            const char c = FText[FAt++];
            if (c == quote)
                break;
            if (c == '\\') {
                if (atEnd())
                    fail("字符串没有结束");
                const char next = FText[FAt++];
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

    std::string_view FText;
    int FMaxDepth;
    size_t FAt = 0;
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

/*
 * Turns JSON text into a tree of JsonValue by recursive descent and looks members up in that tree.
 * One parser holds the text and a single read position, which moves only forward: the first
 * character of a value decides how it is read, and arrays and objects call back for what they
 * hold. A failure is a plain false handed up to the top, with no position or message, and the
 * half-built tree is then dropped.
 */
#include "tools/export/json_reader.h"

#include <cctype>
#include <cstdlib>

namespace halvera::exporter {
namespace {

class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    // Expects the whole value at the read position, after optional white space. The outermost
    // value has depth 0 and each array or object adds one, so 65 nested arrays are read and
    // anything inside the 65th is refused; this bounds the recursion, and with it the stack,
    // whatever the text holds.
    bool value(JsonValue& out, int depth = 0) {
        if (depth > 64) return false;
        space();
        if (at_ >= text_.size()) return false;
        const char c = text_[at_];
        if (c == '{') return object(out, depth);
        if (c == '[') return array(out, depth);
        if (c == '"') {
            out.type = JsonValue::Type::String;
            return string(out.text);
        }
        // The comma expression sets the type and the value and then yields true as the result.
        if (word("true")) return out.type = JsonValue::Type::Bool, out.boolean = true, true;
        if (word("false")) return out.type = JsonValue::Type::Bool, out.boolean = false, true;
        if (word("null")) return out.type = JsonValue::Type::Null, true;
        return number(out);
    }

    bool atEnd() {
        space();
        return at_ == text_.size();
    }

private:
    void space() {
        while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
    }
    // White space is skipped even when `c` does not follow, so callers may try one character after
    // another without calling space() themselves.
    bool take(char c) {
        space();
        if (at_ < text_.size() && text_[at_] == c) return ++at_, true;
        return false;
    }
    bool word(std::string_view w) {
        if (text_.substr(at_, w.size()) != w) return false;
        at_ += w.size();
        return true;
    }
    bool number(JsonValue& out) {
        const std::size_t begin = at_;
        while (at_ < text_.size() && (std::isdigit(static_cast<unsigned char>(text_[at_])) || text_[at_] == '-' ||
                                      text_[at_] == '+' || text_[at_] == '.' || text_[at_] == 'e' || text_[at_] == 'E'))
            ++at_;
        // value() comes here with whatever it did not recognise, so this is what refuses a stray
        // character or a missing value.
        if (at_ == begin) return false;
        out.type = JsonValue::Type::Number;
        out.text = std::string(text_.substr(begin, at_ - begin));
        return true;
    }
    // Appends to `out`, which must come in empty. Returns false when the text ends before the
    // closing quote.
    bool string(std::string& out) {
        if (!take('"')) return false;
        while (at_ < text_.size()) {
            const char c = text_[at_++];
            if (c == '"') return true;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at_ >= text_.size()) return false;
            const char e = text_[at_++];
            switch (e) {
                case 'n': out += '\n'; break;
                case 't': out += '\t'; break;
                case 'r': out += '\r'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'u': {
                    if (at_ + 4 > text_.size()) return false;
                    // strtoul needs a terminated string, which a view into the text is not, hence
                    // the copy of the four digits.
                    const unsigned long code = std::strtoul(std::string(text_.substr(at_, 4)).c_str(), nullptr, 16);
                    at_ += 4;
                    if (code < 0x80) {
                        out += static_cast<char>(code);
                    } else if (code < 0x800) {
                        out += static_cast<char>(0xc0 | (code >> 6));
                        out += static_cast<char>(0x80 | (code & 0x3f));
                    } else {
                        out += static_cast<char>(0xe0 | (code >> 12));
                        out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
                        out += static_cast<char>(0x80 | (code & 0x3f));
                    }
                    break;
                }
                // Quote, backslash and slash stand for themselves after a backslash.
                default: out += e;
            }
        }
        return false;
    }
    bool array(JsonValue& out, int depth) {
        out.type = JsonValue::Type::Array;
        take('[');
        // The empty array must be caught first, because value() refuses a "]". For the same reason
        // "[1,]" fails: a comma demands another value.
        if (take(']')) return true;
        do {
            JsonValue item;
            if (!value(item, depth + 1)) return false;
            out.items.push_back(std::move(item));
        } while (take(','));
        return take(']');
    }
    bool object(JsonValue& out, int depth) {
        out.type = JsonValue::Type::Object;
        take('{');
        if (take('}')) return true;
        do {
            space();
            std::string key;
            if (!string(key) || !take(':')) return false;
            JsonValue member;
            if (!value(member, depth + 1)) return false;
            // Members keep the order of the text, and a repeated name is stored again rather than
            // replaced.
            out.members.emplace_back(std::move(key), std::move(member));
        } while (take(','));
        return take('}');
    }

    // Only a view: the text must outlive the parser. The values copy what they need, so the result
    // does not depend on it.
    std::string_view text_;
    std::size_t at_ = 0;
};

}  // namespace

// A linear search, so the first of several equal names wins. The pointer leads into `members` and
// is valid only while that vector is unchanged.
const JsonValue* JsonValue::find(std::string_view key) const {
    for (const auto& [name, value] : members)
        if (name == key) return &value;
    return nullptr;
}

std::string JsonValue::string(std::string_view key) const {
    const JsonValue* member = find(key);
    return member != nullptr && member->type == Type::String ? member->text : std::string();
}

std::optional<JsonValue> parseJson(std::string_view text) {
    Parser parser(text);
    JsonValue value;
    // Asking for the end as well refuses text such as "{} x", where a good value is followed by
    // something else.
    if (!parser.value(value) || !parser.atEnd()) return std::nullopt;
    return value;
}

}  // namespace halvera::exporter

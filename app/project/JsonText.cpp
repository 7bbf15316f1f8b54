/*
 * Parses JSON by recursive descent into an nlohmann value, throwing at the first problem.
 * ParseJsonText sets up one reader; Value looks at the next character and picks the method for
 * that kind, and Object and Array call Value again for what they contain, passing a longer place
 * and the depth. The methods share the cursor, which only moves forward. Line counting happens in
 * SkipSpace alone, which is enough because String refuses a raw newline.
 */
#include "app/project/JsonText.h"
#include <charconv>
#include <map>
#include "app/project/JsonRead.h"

namespace hostapp {

namespace {

struct JsonReader {
    // A reference, so the caller's string must outlive the reader.
    const std::string& text;
    size_t at = 0;
    int line = 1;
    size_t lineStart = 0;

    std::string Position() const
    {
        // Columns count bytes from 1, so a two-byte UTF-8 character earlier on the line moves the
        // column by two.
        return "line " + std::to_string(line) + ", column " + std::to_string(at - lineStart + 1);
    }

    // Text that is not JSON at all.
    [[noreturn]] void Fail(const JsonPlace& place, const std::string& what) const
    {
        place.Fail("not valid JSON: " + what + " (" + Position() + ")");
    }

    // JSON that this reader does not accept.
    [[noreturn]] void Refuse(const JsonPlace& place, const std::string& what) const
    {
        place.Fail(what + " (" + Position() + ")");
    }

    bool AtEnd() const { return at >= text.size(); }
    // The '\0' at the end matches no character a caller looks for, so running out of text falls
    // into the same error branches as a wrong character.
    char Peek() const { return AtEnd() ? '\0' : text[at]; }

    void SkipSpace()
    {
        while (!AtEnd()) {
            const char c = text[at];
            if (c == '\n') {
                ++line;
                lineStart = at + 1;
            } else if (c != ' ' && c != '\t' && c != '\r') {
                return;
            }
            ++at;
        }
    }

    void Expect(char c, const JsonPlace& place, const char* what)
    {
        // Skipping space first puts the cursor on the offending character, so the reported
        // position points at it and not at the gap before it.
        SkipSpace();
        if (Peek() != c) Fail(place, std::string("expected ") + what + Found());
        ++at;
    }

    std::string Found() const
    {
        if (AtEnd()) return ", found the end of the file";
        const unsigned char c = (unsigned char)text[at];
        // Control bytes and bytes outside ASCII are left out, since a single byte of a longer
        // UTF-8 sequence would make the message itself invalid text.
        if (c < 0x20 || c >= 0x7f) return "";
        return std::string(", found '") + (char)c + "'";
    }

    // depth counts the objects and arrays already open around this value. The cursor may stand on
    // space before the value, and ends just past it.
    nlohmann::json Value(const JsonPlace& place, int depth)
    {
        SkipSpace();
        switch (Peek()) {
        case '{': return Object(place, depth + 1);
        case '[': return Array(place, depth + 1);
        case '"': return String(place);
        case 't': return Literal("true", true, place);
        case 'f': return Literal("false", false, place);
        case 'n': return Literal("null", nullptr, place);
        default:
            if (Peek() == '-' || (Peek() >= '0' && Peek() <= '9')) return Number(place);
            Fail(place, "expected a value (an object, array, string, number, true, false or null)" + Found());
        }
    }

    void CheckDepth(const JsonPlace& place, int depth) const
    {
        // The outermost container has depth 1, so 256 levels are accepted and the 257th is refused
        // before its contents are read.
        if (depth > JSON_MAX_DEPTH)
            Refuse(place, "nested deeper than " + std::to_string(JSON_MAX_DEPTH) + " objects and arrays");
    }

    nlohmann::json Object(const JsonPlace& place, int depth)
    {
        CheckDepth(place, depth);
        ++at;
        nlohmann::json object = nlohmann::json::object();
        std::map<std::string, int> lines;  // each key's line, to name both places of a repeat
        SkipSpace();
        if (Peek() == '}') {
            ++at;
            return object;
        }
        for (;;) {
            SkipSpace();
            if (Peek() != '"') Fail(place, "expected a key in double quotes" + Found());
            const int keyLine = line;
            std::string key = String(place).get<std::string>();
            const JsonPlace member = place.Member(key);
            auto [earlier, fresh] = lines.emplace(key, keyLine);
            if (!fresh)
                member.Fail("the key is given twice in one object, on line " + std::to_string(earlier->second) +
                            " and on line " + std::to_string(keyLine) + "; expected each key once");
            Expect(':', member, "':' after the key");
            object[key] = Value(member, depth);
            SkipSpace();
            if (Peek() == '}') {
                ++at;
                return object;
            }
            // After a comma the loop insists on another key, so {"a":1,} is refused.
            Expect(',', place, "',' or '}' after a member");
        }
    }

    nlohmann::json Array(const JsonPlace& place, int depth)
    {
        CheckDepth(place, depth);
        ++at;
        nlohmann::json array = nlohmann::json::array();
        SkipSpace();
        if (Peek() == ']') {
            ++at;
            return array;
        }
        for (;;) {
            // The size before the push is the new element's index, so errors inside the first
            // element name [0]. After a trailing comma, Value meets the ']' and fails.
            array.push_back(Value(place.Element(array.size()), depth));
            SkipSpace();
            if (Peek() == ']') {
                ++at;
                return array;
            }
            Expect(',', place, "',' or ']' after an element");
        }
    }

    nlohmann::json Literal(const char* word, nlohmann::json value, const JsonPlace& place)
    {
        const std::string expected(word);
        // Only the word's own length is compared. In "truex" the word is accepted here, and the
        // caller then fails on the 'x', where it expects a separator or the end.
        if (text.compare(at, expected.size(), expected) != 0)
            Fail(place, "expected a value (an object, array, string, number, true, false or null)");
        at += expected.size();
        return value;
    }

    // Returns how many digits were passed; zero tells the caller that none stood there.
    size_t Digits()
    {
        const size_t start = at;
        while (!AtEnd() && text[at] >= '0' && text[at] <= '9') ++at;
        return at - start;
    }

    // The grammar of JSON numbers exactly: no leading zeros, '+', '.5', hexadecimal or infinity.
    nlohmann::json Number(const JsonPlace& place)
    {
        const size_t start = at;
        if (Peek() == '-') ++at;
        const size_t leading = at;
        // The count stops at the first non-digit, so 0 and -0.5 pass with one leading digit, while
        // 007 has three starting with '0' and fails.
        if (Digits() == 0 || (text[leading] == '0' && at - leading > 1))
            Fail(place, "expected a number written as JSON writes it");
        bool integer = true;
        if (Peek() == '.') {
            ++at;
            integer = false;
            if (Digits() == 0) Fail(place, "expected digits after the decimal point");
        }
        if (Peek() == 'e' || Peek() == 'E') {
            ++at;
            integer = false;
            if (Peek() == '+' || Peek() == '-') ++at;
            if (Digits() == 0) Fail(place, "expected digits in the exponent");
        }
        const char* first = text.data() + start;
        const char* last = text.data() + at;
        // Integers stay exact where 64 bits can hold them: 9223372036854775808 overflows the
        // signed try and is kept as unsigned. Those that fit neither type go on to the double
        // conversion below.
        if (integer) {
            long long whole = 0;
            if (std::from_chars(first, last, whole).ec == std::errc()) return whole;
            unsigned long long positive = 0;
            if (std::from_chars(first, last, positive).ec == std::errc()) return positive;
        }
        double value = 0.0;
        const auto [end, ec] = std::from_chars(first, last, value);
        if (ec == std::errc::result_out_of_range) {
            // Too small underflows to zero like any decimal fraction; too large has no value.
            const size_t e = text.find_first_of("eE", start);
            // The search runs on through the rest of the text, so e < at is needed to ignore an
            // 'e' that belongs to something after this number.
            const bool tiny = e != std::string::npos && e < at && text.compare(e + 1, 1, "-") == 0;
            if (!tiny)
                Refuse(place, "the number " + std::string(first, last) +
                                " is too large; expected a number of at most 1.79769313e+308 in size");
            value = 0.0;
        }
        return value;
    }

    unsigned Hex4(const JsonPlace& place)
    {
        unsigned value = 0;
        // Comparing the end pointer demands that all four characters were used: in 0x41 the
        // conversion stops at the 'x' and the escape is refused.
        if (at + 4 > text.size() || std::from_chars(text.data() + at, text.data() + at + 4, value, 16).ptr !=
                                        text.data() + at + 4)
            Fail(place, "expected four hexadecimal digits after \\u");
        at += 4;
        return value;
    }

    // Writes a code point in its shortest UTF-8 form. 0xE9 takes the two-byte branch and becomes
    // C3 A9. Surrogate halves do not arrive here, because Escape joins or refuses them.
    static void AppendUtf8(std::string& out, unsigned code)
    {
        if (code < 0x80) {
            out += (char)code;
        } else if (code < 0x800) {
            out += (char)(0xC0 | (code >> 6));
            out += (char)(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += (char)(0xE0 | (code >> 12));
            out += (char)(0x80 | ((code >> 6) & 0x3F));
            out += (char)(0x80 | (code & 0x3F));
        } else {
            out += (char)(0xF0 | (code >> 18));
            out += (char)(0x80 | ((code >> 12) & 0x3F));
            out += (char)(0x80 | ((code >> 6) & 0x3F));
            out += (char)(0x80 | (code & 0x3F));
        }
    }

    unsigned Escape(const JsonPlace& place)
    {
        const char c = Peek();
        ++at;
        switch (c) {
        case '"': return '"';
        case '\\': return '\\';
        case '/': return '/';
        case 'b': return '\b';
        case 'f': return '\f';
        case 'n': return '\n';
        case 'r': return '\r';
        case 't': return '\t';
        case 'u': {
            const unsigned high = Hex4(place);
            if (high >= 0xDC00 && high <= 0xDFFF) Fail(place, "a lone second half of a \\u surrogate pair");
            if (high < 0xD800 || high > 0xDBFF) return high;
            if (text.compare(at, 2, "\\u") != 0) Fail(place, "a lone first half of a \\u surrogate pair");
            at += 2;
            const unsigned low = Hex4(place);
            if (low < 0xDC00 || low > 0xDFFF) Fail(place, "a lone first half of a \\u surrogate pair");
            return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
        }
        default: Fail(place, "expected an escape such as \\n, \\\" or \\u0041 after a backslash");
        }
    }

    // One UTF-8 sequence starting at `at`, checked for shortest form and range.
    void CopyUtf8(std::string& out, const JsonPlace& place)
    {
        const unsigned char lead = (unsigned char)text[at];
        // The lead byte decides the length. Zero marks bytes that cannot start a sequence:
        // continuation bytes, C0 and C1, which could only begin overlong forms, and those from F5
        // up, which lie beyond 0x10FFFF.
        const int length = lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
        if (length == 0 || at + (size_t)length > text.size()) Fail(place, "the text is not valid UTF-8");
        // Keeps the payload bits of the lead byte: the mask is 0x1F, 0x0F or 0x07 for lengths 2, 3
        // and 4.
        unsigned code = lead & (0xFF >> (length + 1));
        for (int i = 1; i < length; ++i) {
            const unsigned char next = (unsigned char)text[at + (size_t)i];
            if ((next & 0xC0) != 0x80) Fail(place, "the text is not valid UTF-8");
            code = (code << 6) | (next & 0x3F);
        }
        // A code below the least for its length was written too long: E0 80 80 decodes to 0, under
        // 0x800, and is refused.
        const unsigned least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            Fail(place, "the text is not valid UTF-8");
        out.append(text, at, (size_t)length);
        at += (size_t)length;
    }

    // Reads keys as well as string values. The cursor must be on the opening quote, and ends after
    // the closing one.
    nlohmann::json String(const JsonPlace& place)
    {
        ++at;
        std::string out;
        for (;;) {
            if (AtEnd()) Fail(place, "a string is not closed with '\"'");
            const unsigned char c = (unsigned char)text[at];
            if (c == '"') {
                ++at;
                return out;
            }
            if (c < 0x20) Fail(place, "a control character inside a string; expected it escaped (\\n, \\t, \\u0000)");
            if (c == '\\') {
                ++at;
                AppendUtf8(out, Escape(place));
            } else if (c >= 0x80) {
                CopyUtf8(out, place);
            } else {
                out += (char)c;
                ++at;
            }
        }
    }
};

}  // namespace

nlohmann::json ParseJsonText(const std::string& text, const std::string& file)
{
    JsonReader reader{text};
    // Skips a UTF-8 byte order mark. Moving lineStart along with the cursor keeps the first
    // visible character at column 1.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) reader.at = reader.lineStart = 3;
    const JsonPlace top{file, ""};
    nlohmann::json value = reader.Value(top, 0);
    reader.SkipSpace();
    if (!reader.AtEnd()) reader.Fail(top, "expected the end of the file after the value" + reader.Found());
    return value;
}

}  // namespace hostapp

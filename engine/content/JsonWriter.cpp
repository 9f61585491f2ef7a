/*
 * Builds JSON text by appending to one string. Each value first passes through BeforeValue, which
 * either uses up a pending key or has Separate write the comma and line break, while a stack of
 * levels remembers for each open container whether it has content and stays on one line. Begin and
 * End calls must balance, and each value in an object must follow a Key.
 */
#include "engine/content/JsonWriter.h"

#include <charconv>
#include <cmath>

namespace Engine {
namespace {

// Length of the valid UTF-8 sequence at `s[i]`, or 0 when the byte there does not start one.
std::size_t Utf8Length(std::string_view s, std::size_t i) {
    const auto byte = [&s](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b = byte(i);
    std::size_t length;
    // These bounds apply to the second byte only. The lead bytes E0 and F0 raise `low` to refuse
    // overlong forms, and F4 lowers `high` to stop at U+10FFFF.
    unsigned char low = 0x80, high = 0xBF;
    if (b < 0x80) return 1;
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        if (b == 0xE0) low = 0xA0;
        if (b == 0xED) high = 0x9F;  // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        if (b == 0xF0) low = 0x90;
        if (b == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // Must precede the reads below: E2 82 at the end of the text needs three bytes and has two, so
    // it yields 0.
    if (i + length > s.size()) return 0;
    if (byte(i + 1) < low || byte(i + 1) > high) return 0;
    for (std::size_t k = 2; k < length; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
    return length;
}

void AppendQuoted(std::string& out, std::string_view s) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (std::size_t i = 0; i < s.size();) {
        // Unsigned, since a negative char from a multi-byte sequence would pass the `c < 0x20`
        // test.
        const auto c = static_cast<unsigned char>(s[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
            ++i;
        } else if (c < 0x20) {
            switch (c) {
                case '\n':
                    out += "\\n";
                    break;
                case '\r':
                    out += "\\r";
                    break;
                case '\t':
                    out += "\\t";
                    break;
                case '\b':
                    out += "\\b";
                    break;
                case '\f':
                    out += "\\f";
                    break;
                default:
                    out += "\\u00";
                    out += kHex[c >> 4];
                    out += kHex[c & 15];
            }
            ++i;
        } else if (const std::size_t n = Utf8Length(s, i); n > 0) {
            out.append(s.substr(i, n));
            i += n;
        } else {
            out += "\xEF\xBF\xBD";  // U+FFFD for a byte that is not UTF-8
            // Skips one byte only, so E2 followed by a quote gives U+FFFD and then the escaped
            // quote.
            ++i;
        }
    }
    out += '"';
}

template <class T>
void AppendNumber(std::string& out, T value) {
    // Ample for a 64-bit integer or the shortest form of a double, so the conversion cannot run
    // out of room.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

template <class F>
void AppendFloat(std::string& out, F value) {
    // to_chars would write "inf" or "nan", which JSON does not have.
    if (!std::isfinite(value)) {
        out += "null";
    } else if (value == 0 && std::signbit(value)) {
        out += "-0.0";  // "-0" would read back as the integer 0
    } else {
        AppendNumber(out, value);  // shortest text that reads back to the same value
    }
}

}  // namespace

void JsonWriter::NewLine() {
    m_text += '\n';
    m_text.append(m_levels.size() * 2, ' ');
}

void JsonWriter::BeforeValue() {
    // Key has already written the separator, so the value follows its colon directly.
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (m_levels.empty()) return;
    Separate(m_levels.back());
}

// Between the members of a container: a comma, then a new line or (on one line) a space.
void JsonWriter::Separate(Level& level) {
    // Two numbers in an array give [1,2] when compact and [1, 2] when indented but inlined.
    if (!level.empty) m_text += ',';
    if (m_indented) {
        if (!level.inlined)
            NewLine();
        else if (!level.empty)
            m_text += ' ';
    }
    level.empty = false;
}

bool JsonWriter::InsideInline() const { return !m_levels.empty() && m_levels.back().inlined; }

void JsonWriter::BeginObject() {
    const bool inlined = InsideInline();
    // Runs before the push, because the separator belongs to the parent level.
    BeforeValue();
    m_text += '{';
    m_levels.push_back({true, inlined});
}

void JsonWriter::EndObject() {
    const Level level = m_levels.back();
    // Popped before NewLine so that the closing brace lines up with the parent's depth; an empty
    // object stays {}.
    m_levels.pop_back();
    if (m_indented && !level.empty && !level.inlined) NewLine();
    m_text += '}';
}

void JsonWriter::Key(std::string_view key) {
    Separate(m_levels.back());
    AppendQuoted(m_text, key);
    m_text += m_indented ? ": " : ":";
    m_afterKey = true;
}

void JsonWriter::BeginArray(bool inlined) {
    // An array inside an inlined container is inlined too, whatever the caller asked.
    inlined = inlined || InsideInline();
    BeforeValue();
    m_text += '[';
    m_levels.push_back({false, inlined});
}

void JsonWriter::EndArray() {
    const Level level = m_levels.back();
    m_levels.pop_back();
    if (m_indented && !level.empty && !level.inlined) NewLine();
    m_text += ']';
}

void JsonWriter::Null() {
    BeforeValue();
    m_text += "null";
}

void JsonWriter::Bool(bool value) {
    BeforeValue();
    m_text += value ? "true" : "false";
}

void JsonWriter::Int(std::int64_t value) {
    BeforeValue();
    AppendNumber(m_text, value);
}

void JsonWriter::UInt(std::uint64_t value) {
    BeforeValue();
    AppendNumber(m_text, value);
}

void JsonWriter::Float(float value) {
    BeforeValue();
    // Kept as a float: 0.1f gives 0.1, where widening to double would give 0.10000000149011612.
    AppendFloat(m_text, value);
}

void JsonWriter::Double(double value) {
    BeforeValue();
    AppendFloat(m_text, value);
}

void JsonWriter::String(std::string_view value) {
    BeforeValue();
    AppendQuoted(m_text, value);
}

}  // namespace Engine

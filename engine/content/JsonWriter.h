#pragma once
/// Writes JSON text, compact (saved records: no spaces at all) or indented (content files).
/// Floats are written in the shortest form that reads back to the same value; numbers that are
/// not finite as null. Strings are written as UTF-8, with bytes that are not UTF-8 replaced.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

class JsonWriter {
public:
    explicit JsonWriter(bool indented = false) : m_indented(indented) {}

    void BeginObject();
    void EndObject();
    /// The key of the next value inside an object.
    void Key(std::string_view key);
    /// `inlined` keeps the array, and whatever it holds, on one line when indenting (vectors, colours).
    void BeginArray(bool inlined = false);
    void EndArray();

    void Null();
    void Bool(bool value);
    void Int(std::int64_t value);
    void UInt(std::uint64_t value);
    void Float(float value);
    void Double(double value);
    void String(std::string_view value);

    const std::string& Text() const { return m_text; }
    std::string Take() { return std::move(m_text); }

private:
    struct Level {
        bool isObject;
        bool inlined;
        bool empty = true;
    };
    void BeforeValue();
    void Separate(Level& level);
    bool InsideInline() const;
    void NewLine();

    std::string m_text;
    std::vector<Level> m_levels;
    bool m_indented;
    bool m_afterKey = false;
};

}  // namespace Engine

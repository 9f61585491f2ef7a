#pragma once
/// Composite formatting of the texts that content authors write ("Kill {0} zombies.", "{0:f1}%").
///
/// A format is literal text with holes `{index[,alignment][:format]}`; `{{` and `}}` stand for one
/// brace. `index` picks the argument (from 0, repeats and any order allowed); `alignment` pads the
/// text with spaces to that many characters (code points), on the left when positive and on the
/// right when negative. Numbers take these formats (upper and lower case alike):
///
/// | format | integers                                  | float and double                           |
/// |--------|-------------------------------------------|--------------------------------------------|
/// | none   | decimal                                   | shortest text that reads back to the value |
/// | `Fp`   | decimal, then "." and `p` zeros           | fixed point with `p` decimals              |
/// | `Dp`   | at least `p` digits, zero-padded          | an error                                   |
/// | `Np`   | as `F`, the integer part grouped by ","   | as `F`, grouped the same way               |
///
/// `p` is 0 to 99; without it `F` and `N` give 2 decimals and `D` the digits needed. Fixed point
/// rounds the exact binary value half away from zero: 0.25 gives "0.3" with `F1`, while 0.35
/// (stored as 0.34999…) gives "0.3". A negative value that rounds to zero keeps its sign ("-0"),
/// as does negative zero. The shortest text is plain ("0.0001", "123456790") while the number is
/// at least 0.0001 and has no more integer digits than the larger of its significant digits and 9
/// (float) or 17 (double); otherwise it is written "1E-05", "1.5E+10" (two exponent digits at
/// least). NaN and infinities are "NaN", "Infinity" and "-Infinity" whatever the format. The
/// decimal point is always ".".
///
/// Booleans give "True" and "False"; `char` is a character; texts are copied. Formats are ignored
/// for anything but numbers. A bad format (an unclosed or stray brace, a missing or out-of-range
/// index, a format a number does not take) throws `std::invalid_argument` naming the format text
/// and the position (from 0) where it went wrong.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace Engine {

namespace Internal {

/// One argument, seen through what formatting needs of it; holds no copy of texts.
struct FormatArg {
    enum class Kind : std::uint8_t { Signed, Unsigned, Float, Double, Bool, Char, Text };
    struct TextRef {
        const char* data;
        std::size_t size;
    };

    Kind kind;
    union {
        std::int64_t i;
        std::uint64_t u;
        float f;
        double d;
        bool b;
        char c;
        TextRef text;
    };

    template <class T>
    static FormatArg From(const T& value) {
        FormatArg a{};
        if constexpr (std::is_same_v<T, bool>) {
            a.kind = Kind::Bool, a.b = value;
        } else if constexpr (std::is_same_v<T, char>) {
            a.kind = Kind::Char, a.c = value;
        } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T> && !IsCharacter<T>()) {
            a.kind = Kind::Signed, a.i = value;  // NOLINT(bugprone-signed-char-misuse): int8_t is a number
        } else if constexpr (std::is_integral_v<T> && std::is_unsigned_v<T> && !IsCharacter<T>()) {
            a.kind = Kind::Unsigned, a.u = value;
        } else if constexpr (std::is_same_v<T, float>) {
            a.kind = Kind::Float, a.f = value;
        } else if constexpr (std::is_floating_point_v<T>) {
            a.kind = Kind::Double, a.d = static_cast<double>(value);
        } else if constexpr (std::is_pointer_v<T> && std::is_same_v<std::remove_cv_t<std::remove_pointer_t<T>>, char>) {
            a.SetText(value != nullptr ? std::string_view(value) : std::string_view());
        } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
            a.SetText(std::string_view(value));
        } else {
            static_assert(sizeof(T) == 0, "Engine::Format takes numbers, bool, char and texts");
        }
        return a;
    }

    std::string_view Text() const { return {text.data, text.size}; }

private:
    void SetText(std::string_view value) {
        kind = Kind::Text;
        text.data = value.data();
        text.size = value.size();
    }
    template <class T>
    static constexpr bool IsCharacter() {
        return std::is_same_v<T, wchar_t> || std::is_same_v<T, char8_t> || std::is_same_v<T, char16_t> ||
               std::is_same_v<T, char32_t>;
    }
};

void FormatTo(std::string& out, std::string_view format, std::span<const FormatArg> args);

}  // namespace Internal

/// Appends `format` with its holes filled from `args` to `out` (reuse `out` to format without
/// allocating). See the header notes for the syntax; throws `std::invalid_argument` on a bad format.
template <class... Args>
void FormatTo(std::string& out, std::string_view format, const Args&... args) {
    const std::array<Internal::FormatArg, sizeof...(Args)> packed{Internal::FormatArg::From(args)...};
    Internal::FormatTo(out, format, packed);
}

/// `format` with its holes filled from `args`: `Format("{0:f1}%", 42.25f)` is "42.3%".
template <class... Args>
std::string Format(std::string_view format, const Args&... args) {
    std::string out;
    out.reserve(format.size() + 16 * sizeof...(Args));
    FormatTo(out, format, args...);
    return out;
}

}  // namespace Engine

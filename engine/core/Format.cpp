#include "engine/core/Format.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace Engine::Internal {
namespace {

constexpr std::size_t kMaxNumber = 1'000'000;  // bound of an index or an alignment
constexpr int kMaxPrecision = 99;
// Fixed point of the largest double with the most decimals: 309 digits, ".", 100 decimals.
constexpr std::size_t kNumberBuffer = 512;

[[noreturn]] void Fail(std::string_view format, std::size_t position, std::string_view reason) {
    std::string message = "bad format \"";
    message.append(format);
    message += "\" at position ";
    message += std::to_string(position);
    message += ": ";
    message.append(reason);
    throw std::invalid_argument(message);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The first brace at or after `pos`, or the end of `text`.
std::size_t FindBrace(std::string_view text, std::size_t pos) {
    while (pos < text.size() && text[pos] != '{' && text[pos] != '}') ++pos;
    return pos;
}

struct Spec {
    char letter = 0;     // 0 (none), 'f', 'd' or 'n'
    int precision = -1;  // -1: the letter's default
};

// Empty when the format item is good; otherwise what is wrong with it.
std::string_view ParseSpec(std::string_view text, bool isNumber, Spec& spec) {
    if (text.empty() || !isNumber) return {};
    constexpr std::string_view kUnknown = "the format is not one of F, D, N (with digits) or none";
    const char letter = static_cast<char>(text[0] | 0x20);
    const std::string_view digits = text.substr(1);
    if ((letter != 'f' && letter != 'd' && letter != 'n') || !std::all_of(digits.begin(), digits.end(), IsDigit))
        return kUnknown;
    spec.letter = letter;
    if (digits.empty()) return {};
    spec.precision = 0;
    for (const char d : digits) {
        spec.precision = spec.precision * 10 + (d - '0');
        if (spec.precision > kMaxPrecision) return "the precision is above 99";
    }
    return {};
}

// Appends `digits` (all decimal digits) with a "," before every group of three from the right.
void AppendGrouped(std::string& out, std::string_view digits) {
    std::size_t head = digits.size() % 3;
    if (head == 0) head = 3;
    out.append(digits.substr(0, head));
    for (std::size_t i = head; i < digits.size(); i += 3) {
        out += ',';
        out.append(digits.substr(i, 3));
    }
}

void AppendInteger(std::string& out, bool negative, std::uint64_t magnitude, const Spec& spec) {
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, magnitude).ptr;
    const std::string_view digits(buffer, static_cast<std::size_t>(end - buffer));
    if (negative) out += '-';
    switch (spec.letter) {
        case 'd':
            if (spec.precision > static_cast<int>(digits.size()))
                out.append(static_cast<std::size_t>(spec.precision) - digits.size(), '0');
            out.append(digits);
            return;
        case 'f':
        case 'n': {
            if (spec.letter == 'n')
                AppendGrouped(out, digits);
            else
                out.append(digits);
            const int decimals = spec.precision < 0 ? 2 : spec.precision;
            if (decimals > 0) {
                out += '.';
                out.append(static_cast<std::size_t>(decimals), '0');
            }
            return;
        }
        default:
            out.append(digits);
    }
}

bool AppendNonFinite(std::string& out, double value) {
    if (std::isnan(value)) {
        out += "NaN";
    } else if (std::isinf(value)) {
        out += value < 0 ? "-Infinity" : "Infinity";
    } else {
        return false;
    }
    return true;
}

// A finite, non-negative double as mantissa × 2^exponent, the mantissa a whole number.
struct Binary {
    std::uint64_t mantissa;
    int exponent;
};
Binary Decompose(double magnitude) {
    const auto bits = std::bit_cast<std::uint64_t>(magnitude);
    const auto biased = static_cast<int>((bits >> 52) & 0x7FF);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    if (biased == 0) return {fraction, -1074};
    return {fraction | (std::uint64_t{1} << 52), biased - 1075};
}

__extension__ using Uint128 = unsigned __int128;

constexpr auto kPowersOf10 = [] {
    std::array<std::uint64_t, 20> powers{};  // 10^19 is the last below 2^64
    powers[0] = 1;
    for (std::size_t i = 1; i < powers.size(); ++i) powers[i] = powers[i - 1] * 10;
    return powers;
}();

// The common case in integer arithmetic: magnitude × 10^decimals, rounded half up, when it fits
// 64 bits. Writes the digits with the point into `buffer`; false when the value is out of reach.
bool FixedInteger(double magnitude, int decimals, char* buffer, char*& end) {
    if (decimals >= static_cast<int>(kPowersOf10.size())) return false;
    const Binary binary = Decompose(magnitude);
    const Uint128 scaled = Uint128{binary.mantissa} * kPowersOf10[decimals];  // below 2^117
    Uint128 rounded = 0;
    if (binary.exponent >= 0) {
        if (binary.exponent > 10) return false;
        rounded = scaled << binary.exponent;
    } else if (binary.exponent > -128) {
        const int shift = -binary.exponent;
        rounded = scaled >> shift;
        const Uint128 remainder = scaled - (rounded << shift);
        if (remainder >= (Uint128{1} << (shift - 1))) ++rounded;  // a tie goes up: away from zero
    }
    // (a shift of 128 or more leaves 0: the scaled value is below 2^117)
    if (rounded > std::numeric_limits<std::uint64_t>::max()) return false;

    char digits[24];
    char* last = std::to_chars(digits, digits + sizeof digits, static_cast<std::uint64_t>(rounded)).ptr;
    const auto count = static_cast<int>(last - digits);
    end = buffer;
    const int whole = count - decimals;
    if (whole > 0) {
        end = std::copy(digits, digits + whole, end);
    } else {
        *end++ = '0';
    }
    if (decimals > 0) {
        *end++ = '.';
        for (int i = whole; i < 0; ++i) *end++ = '0';
        end = std::copy(digits + std::max(whole, 0), last, end);
    }
    return true;
}

// Any magnitude: to_chars rounds the exact value but breaks ties to even. A tie has exactly one
// decimal more than asked, ending in 5: print that exactly, drop the 5 and round up by hand.
void FixedAny(double magnitude, int decimals, char* buffer, char*& end) {
    Binary binary = Decompose(magnitude);
    const int trailing = binary.mantissa == 0 ? 0 : std::countr_zero(binary.mantissa);
    // An odd multiple of 2^-k has exactly k decimals (it is an odd multiple of 5^k / 10^k).
    const int exactDecimals = binary.mantissa == 0 ? 0 : std::max(0, -(binary.exponent + trailing));
    if (exactDecimals != decimals + 1) {
        end = std::to_chars(buffer, buffer + kNumberBuffer, magnitude, std::chars_format::fixed, decimals).ptr;
        return;
    }
    end = std::to_chars(buffer, buffer + kNumberBuffer, magnitude, std::chars_format::fixed, decimals + 1).ptr;
    end -= decimals == 0 ? 2 : 1;  // the 5, and the point before it when no decimals stay
    for (char* digit = end; digit != buffer;) {
        --digit;
        if (*digit == '.') continue;
        if (*digit != '9') {
            ++*digit;
            return;
        }
        *digit = '0';
    }
    std::memmove(buffer + 1, buffer, static_cast<std::size_t>(end - buffer));  // 9.95 -> 10.0
    buffer[0] = '1';
    ++end;
}

// Fixed point with `decimals`, rounding the exact value half away from zero.
void AppendFixed(std::string& out, double value, int decimals, bool grouped) {
    if (AppendNonFinite(out, value)) return;
    const double magnitude = std::fabs(value);
    char buffer[kNumberBuffer];
    char* end = nullptr;
    if (!FixedInteger(magnitude, decimals, buffer, end)) FixedAny(magnitude, decimals, buffer, end);
    if (std::signbit(value)) out += '-';
    const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    if (!grouped) {
        out.append(text);
        return;
    }
    const std::size_t point = std::min(text.find('.'), text.size());
    AppendGrouped(out, text.substr(0, point));
    out.append(text.substr(point));
}

// The shortest digits that read back to `value`, laid out plainly while the number has at most
// `plainDigits` integer digits (more if it has more significant ones) and is at least 0.0001.
template <class T>
void AppendShortest(std::string& out, T value, int plainDigits) {
    if (AppendNonFinite(out, static_cast<double>(value))) return;
    if (std::signbit(value)) out += '-';
    const T magnitude = std::fabs(value);
    if (magnitude == 0) {
        out += '0';
        return;
    }
    char buffer[64];
    const char* end = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific).ptr;
    // "d[.ddd]e±XX"
    const char* e = std::find(static_cast<const char*>(buffer), end, 'e');
    char digits[24];
    int count = 0;
    for (const char* p = buffer; p != e; ++p)
        if (*p != '.') digits[count++] = *p;
    int exponent = 0;
    for (const char* p = e + 2; p != end; ++p) exponent = exponent * 10 + (*p - '0');
    if (e[1] == '-') exponent = -exponent;

    const int scale = exponent + 1;  // value = 0.digits × 10^scale
    if (scale > std::max(count, plainDigits) || scale < -3) {
        out += digits[0];
        if (count > 1) {
            out += '.';
            out.append(digits + 1, static_cast<std::size_t>(count - 1));
        }
        out += exponent < 0 ? "E-" : "E+";
        const int shown = exponent < 0 ? -exponent : exponent;
        if (shown < 10) out += '0';
        char exponentText[8];
        out.append(exponentText, std::to_chars(exponentText, exponentText + sizeof exponentText, shown).ptr);
        return;
    }
    if (scale > 0) {
        const int whole = std::min(scale, count);
        out.append(digits, static_cast<std::size_t>(whole));
        out.append(static_cast<std::size_t>(scale - whole), '0');
        if (count > scale) {
            out += '.';
            out.append(digits + scale, static_cast<std::size_t>(count - scale));
        }
    } else {
        out += "0.";
        out.append(static_cast<std::size_t>(-scale), '0');
        out.append(digits, static_cast<std::size_t>(count));
    }
}

template <class T>
void AppendFloating(std::string& out, T value, const Spec& spec) {
    const int decimals = spec.precision < 0 ? 2 : spec.precision;
    if (spec.letter == 0)
        AppendShortest(out, value, std::is_same_v<T, float> ? 9 : 17);
    else
        AppendFixed(out, static_cast<double>(value), decimals, spec.letter == 'n');
}

// Empty on success; otherwise what is wrong with the format item for this argument.
std::string_view AppendArg(std::string& out, const FormatArg& arg, std::string_view specText) {
    using Kind = FormatArg::Kind;
    const bool isNumber =
        arg.kind == Kind::Signed || arg.kind == Kind::Unsigned || arg.kind == Kind::Float || arg.kind == Kind::Double;
    Spec spec;
    if (const std::string_view error = ParseSpec(specText, isNumber, spec); !error.empty()) return error;
    switch (arg.kind) {
        case Kind::Signed: {
            const bool negative = arg.i < 0;
            // Negating in unsigned arithmetic keeps the most negative value representable.
            const std::uint64_t magnitude =
                negative ? 0 - static_cast<std::uint64_t>(arg.i) : static_cast<std::uint64_t>(arg.i);
            AppendInteger(out, negative, magnitude, spec);
            break;
        }
        case Kind::Unsigned:
            AppendInteger(out, false, arg.u, spec);
            break;
        case Kind::Float:
        case Kind::Double:
            if (spec.letter == 'd') return "the format D needs an integer";
            if (arg.kind == Kind::Float)
                AppendFloating(out, arg.f, spec);
            else
                AppendFloating(out, arg.d, spec);
            break;
        case Kind::Bool:
            out += arg.b ? "True" : "False";
            break;
        case Kind::Char:
            out += arg.c;
            break;
        case Kind::Text:
            out.append(arg.Text());
            break;
    }
    return {};
}

std::size_t CodePoints(std::string_view text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Reads decimal digits at `pos`, below kMaxNumber; the caller has checked there is one.
std::size_t ReadNumber(std::string_view format, std::size_t& pos, std::string_view what) {
    const std::size_t start = pos;
    std::size_t value = 0;
    while (pos < format.size() && IsDigit(format[pos])) {
        value = value * 10 + static_cast<std::size_t>(format[pos] - '0');
        if (value >= kMaxNumber) Fail(format, start, what);
        ++pos;
    }
    return value;
}

void SkipSpaces(std::string_view format, std::size_t& pos) {
    while (pos < format.size() && format[pos] == ' ') ++pos;
}

void FormatHoles(std::string& out, std::string_view format, std::span<const FormatArg> args) {
    const std::size_t size = format.size();
    std::size_t pos = 0;
    while (pos < size) {
        const std::size_t brace = FindBrace(format, pos);
        out.append(format.substr(pos, brace - pos));
        if (brace == size) return;
        pos = brace;
        const char c = format[pos];
        if (pos + 1 < size && format[pos + 1] == c) {
            out += c;
            pos += 2;
            continue;
        }
        if (c == '}') Fail(format, pos, "'}' closes nothing (write \"}}\" for a brace)");

        const std::size_t hole = pos++;
        if (pos >= size || !IsDigit(format[pos])) Fail(format, pos, "expected an argument index after '{'");
        const std::size_t index = ReadNumber(format, pos, "the argument index is too large");
        SkipSpaces(format, pos);
        std::size_t width = 0;
        bool left = false;
        if (pos < size && format[pos] == ',') {
            ++pos;
            SkipSpaces(format, pos);
            if (pos < size && format[pos] == '-') left = true, ++pos;
            if (pos >= size || !IsDigit(format[pos])) Fail(format, pos, "expected an alignment after ','");
            width = ReadNumber(format, pos, "the alignment is too large");
            SkipSpaces(format, pos);
        }
        std::string_view spec;
        std::size_t specAt = pos;
        if (pos < size && format[pos] == ':') {
            specAt = ++pos;
            pos = FindBrace(format, pos);
            if (pos < size && format[pos] == '{') Fail(format, pos, "'{' inside a format");
            spec = format.substr(specAt, pos - specAt);
        }
        if (pos >= size) Fail(format, hole, "'{' is not closed");
        if (format[pos] != '}') Fail(format, pos, "expected ',', ':' or '}'");
        ++pos;
        if (index >= args.size()) {
            std::string reason = "argument index " + std::to_string(index) + " is out of range (" +
                                 std::to_string(args.size()) + (args.size() == 1 ? " argument)" : " arguments)");
            Fail(format, hole, reason);
        }

        const std::size_t start = out.size();
        if (const std::string_view error = AppendArg(out, args[index], spec); !error.empty())
            Fail(format, specAt, error);
        const std::size_t written = width == 0 ? 0 : CodePoints(std::string_view(out).substr(start));
        if (written < width) {
            if (left)
                out.append(width - written, ' ');
            else
                out.insert(start, width - written, ' ');
        }
    }
}

}  // namespace

void FormatTo(std::string& out, std::string_view format, std::span<const FormatArg> args) {
    const std::size_t initial = out.size();
    try {
        FormatHoles(out, format, args);
    } catch (...) {
        out.resize(initial);  // all or nothing: no half-formatted label
        throw;
    }
}

}  // namespace Engine::Internal

/*
 * Checks the text that Format and FormatTo build from a format string with numbered holes. Most
 * tests fill a table whose left side has already been formatted and hand it to ExpectAll, which
 * compares it with text spelled out by hand. The tests for bad formats and for appending call
 * FormatTo directly, because they look at what happens to a string the caller already holds. No
 * state passes from one test to the next.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Format.h"

using Engine::Format;

namespace {

// The actual side owns its text, while the expected side only views it, so whatever is put there
// must outlive the table, as the string literals below do.
struct Case {
    std::string actual;
    std::string_view expected;
};

// The Format calls run while the table is built, so an exception in one ends the test before any
// row is compared. A mismatch does not stop the loop; it is reported with the row's index, counted
// from 0, since the reported source line is the same for every row.
void ExpectAll(const std::vector<Case>& cases) {
    for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(cases[i].actual, cases[i].expected) << "case " << i;
}

}  // namespace

// An index may be skipped back to or repeated: "{1}-{0}-{1}" with 'a' and 'b' gives "b-a-b". In
// "{{{0}}}" the outer pairs are escapes and the inner braces the hole, so 7 comes out as "{7}".
TEST(Format, FillsHolesInAnyOrderAndUnescapesBraces) {
    ExpectAll({
        {Format("Kill {0} zombies.", 12), "Kill 12 zombies."},
        {Format("{0}/{1} xp", 40, 250), "40/250 xp"},
        {Format("+{0} xp", 15), "+15 xp"},
        {Format("{0}:QuestData:State:{1}", "Forest", 3), "Forest:QuestData:State:3"},
        {Format("{1}-{0}-{1}", 'a', 'b'), "b-a-b"},
        {Format("{{{0}}} and {{}}", 7), "{7} and {}"},
        {Format("no holes"), "no holes"},
        {Format(""), ""},
    });
}

// A null C string writes nothing, hence the bare bar at the end. The 8-bit integers must come out
// as numbers, not as characters. The lowest 64-bit value is a case of its own because its
// magnitude does not fit the signed type, so it cannot simply be negated.
TEST(Format, WritesEachKindOfArgument) {
    const std::string text = "owned";
    const char* none = nullptr;
    ExpectAll({
        {Format("{0} {1}", true, false), "True False"},
        {Format("{0}|{1}|{2}|{3}", text, std::string_view("view"), "literal", none), "owned|view|literal|"},
        {Format("{0}", std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
        {Format("{0}", std::numeric_limits<std::uint64_t>::max()), "18446744073709551615"},
        {Format("{0} {1}", static_cast<std::int8_t>(-5), static_cast<std::uint8_t>(200)), "-5 200"},
        // Formats only shape numbers.
        {Format("{0:f2} {1:d3}", "text", true), "text True"},
    });
}

TEST(Format, WritesTheShortestTextThatReadsBackToTheValue) {
    ExpectAll({
        {Format("{0}", 5.0f), "5"},
        {Format("{0}", 0.1f), "0.1"},
        {Format("{0}", 1.0f / 3.0f), "0.33333334"},
        {Format("{0}", -60.0f), "-60"},
        {Format("{0}", 0.0001f), "0.0001"},
        {Format("{0}", 1e-5f), "1E-05"},
        {Format("{0}", 1.5e-7f), "1.5E-07"},
        {Format("{0}", 1e8f), "100000000"},
        {Format("{0}", 123456789.0f), "123456790"},  // more digits would not read back differently
        {Format("{0}", 1e9f), "1E+09"},
        {Format("{0}", std::numeric_limits<float>::max()), "3.4028235E+38"},
        {Format("{0}", -0.0f), "-0"},
        {Format("{0}", 0.0f), "0"},
        {Format("{0}", 0.1), "0.1"},
        {Format("{0}", 1.0 / 3.0), "0.3333333333333333"},
        {Format("{0}", 1e17), "1E+17"},
        {Format("{0}", 12345678901234567.0), "12345678901234568"},
        {Format("{0} {1} {2}", std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                -std::numeric_limits<float>::infinity()),
         "NaN Infinity -Infinity"},
        {Format("health: {0}; damage: {1}", 75.5f, 24.5f), "health: 75.5; damage: 24.5"},
    });
}

// Rounding looks at the stored binary value, not at the literal: 0.35 is stored slightly low and
// gives 0.3, 0.15f slightly high and gives 0.2. A true tie moves away from zero, so 2.5 gives 3.
// The sign survives when the digits round to zero, and a bare "f" means two decimals.
TEST(Format, RoundsTheExactValueHalfAwayFromZeroInFixedPoint) {
    ExpectAll({
        {Format("{0:f1}%", 42.25f), "42.3%"},  // 42.25 exactly: a tie
        {Format("{0:f1}", 0.25), "0.3"},
        {Format("{0:f1}", -0.25), "-0.3"},
        {Format("{0:f1}", 0.35), "0.3"},   // 0.34999999999999997779...
        {Format("{0:f1}", 0.35f), "0.3"},  // 0.34999999403953552246...
        {Format("{0:f1}", 0.15f), "0.2"},  // 0.15000000596046447754...
        {Format("{0:f1}", 0.05), "0.1"},   // 0.05000000000000000277...
        {Format("{0:f2}", 0.125), "0.13"},
        {Format("{0:f2}", 1.005), "1.00"},  // 1.00499999999999989342...
        {Format("{0:F0} {1:F0} {2:F0}", 0.5, 1.5, 2.5), "1 2 3"},
        {Format("{0:f1}", 9.95f), "9.9"},    // 9.94999980926513671875
        {Format("{0:f1}", 99.95), "100.0"},  // 99.9500000000000028421...
        {Format("{0:f0}", 999.5), "1000"},   // a tie that carries into a new digit
        {Format("{0:f0}", -0.4), "-0"},
        {Format("{0:f2}", -0.0), "-0.00"},
        {Format("{0:f2}", 0.0f), "0.00"},
        {Format("{0:f}", 123.456), "123.46"},
        // Beyond 64-bit digits: the same rounding.
        {Format("{0:f0}", 1e20), "100000000000000000000"},
        {Format("{0:f20}", 0.5 + 1.0 / (1 << 21)), "0.50000047683715820313"},  // a tie: ...203125
        {Format("{0:f25}", 0.1), "0.1000000000000000055511151"},
        {Format("{0:f3}", 1e-300), "0.000"},
        {Format("{0:f1}", std::numeric_limits<double>::quiet_NaN()), "NaN"},
        {Format("{0:f0}m {1}s", 125.0f / 60.0f, 5.0f), "2m 5s"},
        {Format("{0:f2}s", 7.5f), "7.50s"},
    });
}

// For D the number is a minimum of digits, not counting the sign, so -7 under D3 is "-007" and
// 1234 under d1 stays whole. F and N accept integers and default to two decimals. A positive width
// pads on the left, a negative one on the right, and longer text is never cut.
TEST(Format, AppliesIntegerFormatsGroupingAndAlignment) {
    ExpectAll({
        {Format("{0:d3} {1:D3} {2:d} {3:d1} {4:d003}", 7, -7, 42, 1234, 5), "007 -007 42 1234 005"},
        {Format("{0:f} {1:F1} {2:f0}", 5, -3, 8u), "5.00 -3.0 8"},
        {Format("{0:n0} {1:N0} {2:n}", 1234567, 999, -1000), "1,234,567 999 -1,000.00"},
        {Format("{0:n} {1:N1}", 1234.5, -1234567.25), "1,234.50 -1,234,567.3"},
        {Format("[{0,5}] [{0,-5}] [{0, 5 :f1}]", 42), "[   42] [42   ] [ 42.0]"},
        {Format("[{0,2}]", "longer"), "[longer]"},
        {Format("[{0,3}]", "\xC3\xA9"), "[  \xC3\xA9]"},  // counted in characters, not bytes
    });
}

// Positions count from 0 in the format: in "Kill {1} zombies." the brace is at 5. An unclosed hole
// is reported at its opening brace, a bad part at the place where that part begins.
TEST(Format, RejectsABadFormatNamingTheTextAndThePosition) {
    struct Bad {
        std::string_view format;
        std::string_view message;
    };
    const Bad cases[] = {
        {"Kill {1} zombies.",
         "bad format \"Kill {1} zombies.\" at position 5: argument index 1 is out of range (1 argument)"},
        {"{0", "at position 0: '{' is not closed"},
        {"a {0:f1", "at position 2: '{' is not closed"},
        {"{0:f{1}}", "at position 4: '{' inside a format"},
        {"50} left", "at position 2: '}' closes nothing"},
        {"{}", "at position 1: expected an argument index"},
        {"{x}", "at position 1: expected an argument index"},
        {"{0,}", "at position 3: expected an alignment"},
        {"{0;f1}", "at position 2: expected ',', ':' or '}'"},
        {"{0:x}", "at position 3: the format is not one of F, D, N"},
        {"{0:f1.5}", "at position 3: the format is not one of F, D, N"},
        {"{0:f100}", "at position 3: the precision is above 99"},
        {"{0:d2}", "at position 3: the format D needs an integer"},
        {"{1000000}", "at position 1: the argument index is too large"},
    };
    // Each format gets the single argument 2.5f. That is what puts index 1 out of range and makes
    // D fail for want of an integer.
    for (const Bad& bad : cases) {
        // Starts with text so that both a partial write and a cleared string would show up after
        // the failure.
        std::string out = "kept";
        try {
            Engine::FormatTo(out, bad.format, 2.5f);
            ADD_FAILURE() << "no error for " << bad.format << ", gave " << out;
        } catch (const std::invalid_argument& error) {
            EXPECT_NE(std::string_view(error.what()).find(bad.message), std::string_view::npos)
                << "format " << bad.format << " gave: " << error.what();
            EXPECT_NE(std::string_view(error.what()).find(bad.format), std::string_view::npos) << error.what();
            EXPECT_EQ(out, "kept") << "a failed format leaves the output as it was";
        }
    }
}

// Both calls add to the end of the string and keep what is there.
TEST(Format, AppendsToTheGivenText) {
    std::string out = "lvl: ";
    Engine::FormatTo(out, "{0}", 3);
    Engine::FormatTo(out, " ({0:f1}%)", 12.5f);
    EXPECT_EQ(out, "lvl: 3 (12.5%)");
}

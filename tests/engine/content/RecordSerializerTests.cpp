/*
 * Checks that records survive the trip to JSON text and back, and that bad text is refused with a
 * usable message. WriteRecord turns a filled record into text, ReadRecord fills a second one from
 * it, and writing that one again must give the same text. Other tests pin the written form of
 * floats, the handling of absent and unknown fields, and the error for each kind of broken input.
 * Tests that touch asset references use the fixture's library, which resolves their paths.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>

#include "TestTypes.h"
#include "engine/content/ContentLibrary.h"
#include "engine/content/RecordSerializer.h"

using namespace ContentTests;

namespace {

// A record with a single float, so the written text is just {"value":...} and a number's form can
// be compared exactly.
struct FloatBox {
    float value = 0.0f;
    void Reflect(FieldVisitor& v) { v.Field("value", value); }
};

struct RecordTest : ::testing::Test {
    ContentFolder folder;
    World world;
    ContentLibrary& library = world.Module<ContentLibrary>();

    RecordTest() {
        folder.Write("items/coin.json", R"({"$type": "CoinData", "ID": 7, "MaxCount": 99, "Group": 2, "Worth": 0.5})");
        library.SetRoot(folder.Root());
    }
    // "record" is the source name that opens error texts such as "record#/tiny". The library is
    // what asset paths inside the record are looked up in.
    RecordReadOptions Options() { return {"record", &library}; }
};

TEST(RecordSerializer, WritesAFreshLevelingRecordExactlyAndReadsItBack) {
    Leveling fresh;
    const std::string text = WriteRecord(fresh);
    EXPECT_EQ(text,
              R"({"_moveSpeedPoints":0,"_jumpHeightPoints":0,"_maxHealthPoints":0,"_resistFallDmgPoints":0,"_xp":0})");

    Leveling read;
    // A value other than the default, so the check for 250 shows that reading overwrites what was
    // there.
    read._xp = 5;
    ASSERT_TRUE(ReadRecord(R"({"_xp":250,"_maxHealthPoints":2})", read)) << "a valid record";
    EXPECT_EQ(read._xp, 250);
    EXPECT_EQ(read._maxHealthPoints, 2);
    EXPECT_EQ(read._moveSpeedPoints, 0);
}

TEST_F(RecordTest, RoundTripsEveryFieldKindByteForByte) {
    Everything e;
    e.flag = true;
    e.tiny = -128;
    e.word = 65535;
    e.big = std::numeric_limits<std::int64_t>::min();
    // 18446744073709551615 has no exact double, so it comes back intact only if integers are not
    // passed through floating point.
    e.huge = std::numeric_limits<std::uint64_t>::max();
    e.ratio = 0.1f;
    e.precise = 1.0 / 3.0;
    // Covers characters JSON must escape, a control character and a three-byte UTF-8 sequence. The
    // space after \x01 ends the hex escape.
    e.text = "quote \" slash \\ newline \n tab \t nul-ish \x01 snow \xE2\x98\x83";
    e.kind = Kind::Second;
    e.groups = static_cast<Group>(6);
    e.v2 = {1.5f, -2.0f};
    e.v3 = {0.25f, 1e-7f, 3e38f};
    e.v4 = {1, 2, 3, 4};
    e.rotation = Math::Euler(10.0f, 20.0f, 30.0f);
    e.tint = {0.5f, 0.25f, 1.0f, 0.75f};
    e.numbers = {1, -2, 3};
    e.words = {"a", ""};
    e.nested._xp = 42;
    auto add = std::make_shared<AddAction>();
    add->amount = 3;
    // The file holds a CoinData, loaded here through its registered base ItemData.
    add->item = library.LoadAsset<ItemData>("items/coin.json");
    ASSERT_TRUE(add->item);
    e.slots.resize(2);
    e.slots[0].Item = add;
    e.slots[0].Count = 10;
    e.slots[1].Visible = false;
    auto chain = std::make_unique<ChainAction>();
    chain->steps.push_back(std::make_unique<AddAction>());
    // An empty step must stay in the list as null, keeping the size at 2, rather than be dropped.
    chain->steps.push_back(nullptr);
    e.action = std::move(chain);
    e.item = add->item;

    const std::string text = WriteRecord(e);
    Everything back;
    const LoadStatus status = ReadRecord(text, back, Options());
    ASSERT_TRUE(status) << status.Message();
    // Comparing the two texts also covers the fields that get no check of their own below, such as
    // the vectors and the lists.
    EXPECT_EQ(WriteRecord(back), text);

    EXPECT_EQ(back.big, e.big);
    EXPECT_EQ(back.huge, e.huge);
    // Compared as bits, so even a difference in the last place would show.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(back.ratio), std::bit_cast<std::uint32_t>(e.ratio));
    EXPECT_EQ(back.precise, e.precise);
    EXPECT_EQ(back.text, e.text);
    EXPECT_EQ(back.groups, e.groups);
    EXPECT_EQ(back.rotation, e.rotation);
    EXPECT_EQ(back.tint, e.tint);
    // Pointers are compared, not contents: the path must resolve to the asset the library already
    // holds.
    EXPECT_EQ(back.item.Get(), e.item.Get()) << "an asset reference reads back as the same shared asset";
    auto* item = dynamic_cast<AddAction*>(back.slots[0].Item.get());
    ASSERT_NE(item, nullptr) << "the polymorphic slot item keeps its class";
    EXPECT_EQ(item->amount, 3);
    EXPECT_EQ(item->item.Get(), e.item.Get());
    EXPECT_EQ(back.slots[1].Item, nullptr);
    auto* steps = dynamic_cast<ChainAction*>(back.action.get());
    ASSERT_NE(steps, nullptr);
    ASSERT_EQ(steps->steps.size(), 2u);
    EXPECT_NE(dynamic_cast<AddAction*>(steps->steps[0].get()), nullptr);
    EXPECT_EQ(steps->steps[1], nullptr);
    EXPECT_NE(text.find(R"("$type":"ContentTests.AddAction")"), std::string::npos) << "saved data names the full class";
    EXPECT_NE(text.find(R"("item":"items/coin.json")"), std::string::npos) << "asset references are asset paths";
}

TEST(RecordSerializer, WritesFloatsInTheShortestFormThatReadsBack) {
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {0.1f, "0.1"},
        {1.0f, "1"},
        {-2.5f, "-2.5"},
        {1e-7f, "1e-07"},
        {3.4028235e38f, "3.4028235e+38"},
        {-0.0f, "-0.0"},
        {std::numeric_limits<float>::quiet_NaN(), "null"},
        {std::numeric_limits<float>::infinity(), "null"},
    };
    // JSON has no NaN or infinity, so both become null. Negative zero keeps its decimal point
    // because an integer zero could not carry the sign.
    for (const auto& c : cases) {
        FloatBox box{c.value};
        EXPECT_EQ(WriteRecord(box), std::string(R"({"value":)") + c.text + "}") << c.text;
    }
    FloatBox negativeZero;
    ASSERT_TRUE(ReadRecord(R"({"value":-0.0})", negativeZero));
    // -0.0 == 0.0 is true, so an ordinary comparison could not tell whether the sign was lost.
    EXPECT_TRUE(std::signbit(negativeZero.value));

    // The fixed seed gives the same sequence on each run, so a failing value can be reproduced.
    std::mt19937 random(1);
    for (int i = 0; i < 20000; ++i) {
        // Random bit patterns reach both signs, very small and very large magnitudes alike.
        // Patterns that are NaN or infinite are skipped, since they are written as null and cannot
        // come back.
        const float f = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
        if (!std::isfinite(f)) continue;
        FloatBox box{f};
        FloatBox back;
        ASSERT_TRUE(ReadRecord(WriteRecord(box), back));
        ASSERT_EQ(std::bit_cast<std::uint32_t>(back.value), std::bit_cast<std::uint32_t>(f)) << WriteRecord(box);
    }
}

// Unknown names are skipped at the top level and inside a nested record, whatever kind of value
// they hold, and the known fields beside them are still read.
TEST_F(RecordTest, KeepsDefaultsForAbsentFieldsAndSkipsFieldsOfOtherNames) {
    Everything e;
    const LoadStatus status =
        ReadRecord(R"({"tiny": 5, "renamedLongAgo": [1, 2], "nested": {"_xp": 3, "_gone": true}})", e, Options());
    ASSERT_TRUE(status) << status.Message();
    EXPECT_EQ(e.tiny, 5);
    EXPECT_EQ(e.nested._xp, 3);
    EXPECT_EQ(e.word, 0);
    EXPECT_EQ(e.tint, Color{});
    EXPECT_EQ(e.action, nullptr);
}

TEST_F(RecordTest, ReportsBrokenTextWithItsPlaceAndLeavesTheRecordAsItWas) {
    // 200 chain actions, each inside the steps of the one before. Every bracket is closed again,
    // so the text is valid JSON and only its depth can be at fault.
    std::string deep = R"({"action":)";
    for (int i = 0; i < 200; ++i) deep += R"({"$type":"ChainAction","steps":[)";
    for (int i = 0; i < 200; ++i) deep += "]}";
    deep += "}";
    // Syntax errors give line and column: the first text is 21 characters long, so its missing
    // brace is reported at 1:22. Errors in well-formed text give the path of the field instead.
    const struct {
        std::string text;
        std::string error;  // the first error, in full or up to the end given
    } cases[] = {
        {R"({"nested": {"_xp": 1})",
         "record:1:22: not JSON: syntax error while parsing object - unexpected end of input"},
        {"", "record:1:1: not JSON"},
        {R"({"tiny": "ten"})", "record#/tiny: expected an integer, got a string"},
        {R"({"tiny": 300})", "record#/tiny: expected an integer in [-128, 127], got 300"},
        {R"({"word": -1})", "record#/word: expected an integer in [0, 65535], got -1"},
        {R"({"tiny": 1.5})", "record#/tiny: expected an integer, got 1.5"},
        {R"({"ratio": 1e39})", "record#/ratio: expected a number within the range of a 32-bit float, got 1e+39"},
        {R"({"precise": 1e999})", "record: not JSON: number overflow parsing '1e999'"},
        {R"([1, 2])", "record: expected an object, got an array"},
        {R"({"v3": [1, 2]})", "record#/v3: expected [x, y, z], got an array"},
        {R"({"slots": [{"Count": 1}, {"Item": {"$type": "Nope"}}]})",
         "record#/slots/1/Item/$type: unknown type \"Nope\""},
        {R"({"action": {"amount": 1}})", "record#/action: expected \"$type\", the class of this Action"},
        {R"({"action": {"$type": "NotAnAction"}})", "record#/action/$type: NotAnAction is not a kind of Action"},
        {R"({"action": {"$type": "Leveling"}})", "record#/action/$type: Leveling is not a kind of Action"},
        {R"({"item": "items/missing.json"})", "items/missing.json: no such file"},
        {R"({"item": "../outside.json"})", "asset path \"../outside.json\" must name a file inside the content folder"},
        {deep, "nested too deeply"},
    };
    for (const auto& c : cases) {
        Everything e;
        // 9 is not the default, so the last check catches both a partly applied read and a record
        // reset to its defaults.
        e.tiny = 9;
        const LoadStatus status = ReadRecord(c.text, e, Options());
        ASSERT_FALSE(status) << c.text;
        const std::string first = status.errors.front().ToString();
        // A substring search, because some rows give only part of the message.
        EXPECT_NE(first.find(c.error), std::string::npos) << "got: " << status.Message();
        EXPECT_EQ(e.tiny, 9) << "a failed read leaves the record alone: " << c.text;
    }
}

}  // namespace

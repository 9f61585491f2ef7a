/*
 * Checks how a $type name in content is matched to a registered class. Small Bundle files are
 * written to a scratch folder and loaded through the library, and the tests look at the objects
 * built or at the first error. A short name is enough when one class under the field's base bears
 * it; otherwise the full dotted name is needed.
 */
#include <gtest/gtest.h>

#include "TestTypes.h"
#include "engine/content/ContentLibrary.h"
#include "engine/content/RecordSerializer.h"

using namespace ContentTests;

namespace {

struct TypeNames : ::testing::Test {
    ContentFolder folder;
    World world;
    // Members are built in this order and destroyed in reverse, so the world is gone before its
    // folder is removed.
    ContentLibrary& library = world.Module<ContentLibrary>();
    TypeNames() { library.SetRoot(folder.Root()); }

    int loads = 0;
    // Gives an empty string on success, otherwise the first error as its place and message.
    std::string Load(const std::string& fields) {
        const std::string path = "b" + std::to_string(++loads) + ".json";  // a failed path stays failed
        folder.Write(path, R"({"$type": "Bundle", )" + fields + "}");
        LoadStatus status;
        library.LoadAsset(path, &status);
        return status.Ok() ? "" : status.errors.front().pointer + ": " + status.errors.front().message;
    }
};

TEST_F(TypeNames, AShortNameIsLookedUpAmongTheClassesOfTheFieldsBase) {
    folder.Write("a.json",
                 R"({"$type": "Bundle", "action": {"$type": "Grant", "a": 1}, "reward": {"$type": "Grant", "b": 2}})");
    LoadStatus status;
    auto* bundle = library.LoadAsset<Bundle>("a.json", &status);
    ASSERT_NE(bundle, nullptr) << status.Message();
    ASSERT_NE(dynamic_cast<Left::Grant*>(bundle->action.get()), nullptr);
    EXPECT_EQ(dynamic_cast<Left::Grant*>(bundle->action.get())->a, 1);
    ASSERT_NE(dynamic_cast<Right::Grant*>(bundle->reward.get()), nullptr);
    EXPECT_EQ(dynamic_cast<Right::Grant*>(bundle->reward.get())->b, 2);

    const std::string written = library.WriteAsset(*bundle);
    EXPECT_NE(written.find(R"("$type": "Grant",
    "a": 1)"),
              std::string::npos)
        << "content keeps the short name where it is enough\n"
        << written;
    // Saved records spell the full name even where the field's base would settle a short one.
    const std::string saved = WriteRecord(*bundle);
    EXPECT_NE(saved.find(R"("$type":"ContentTests.Left.Grant")"), std::string::npos) << saved;
    EXPECT_NE(saved.find(R"("$type":"ContentTests.Right.Grant")"), std::string::npos) << saved;
}

TEST_F(TypeNames, AShortNameSharedInsideOneBaseStaysAnErrorWhileFullNamesWork) {
    EXPECT_EQ(Load(R"("action": {"$type": "Echo"})"),
              "/action/$type: type \"Echo\" is ambiguous: write ContentTests.Left.Echo or ContentTests.Right.Echo");
    // No Echo derives from Reward, so the complaint is about the kind, not about two candidates.
    EXPECT_EQ(Load(R"("reward": {"$type": "Echo"})"), "/reward/$type: Echo is not a kind of Reward");
    EXPECT_EQ(Load(R"("action": {"$type": "ContentTests.Right.Echo"}, "reward": {"$type": "ContentTests.Right.Grant"})"),
              "");
    EXPECT_EQ(Load(R"("reward": {"$type": "ContentTests.Left.Grant"})"),
              "/reward/$type: ContentTests.Left.Grant is not a kind of Reward");
}

}  // namespace

/*
 * Checks how registered types are found by name and how their base classes are known. The
 * registrations come from namespace-scope constants in TestTypes.cpp and RegistrationProbe.cpp, so
 * these tests only query the registry.
 */
#include <gtest/gtest.h>

#include "TestTypes.h"

using namespace ContentTests;

namespace {

TEST(TypeRegistry, KeepsRegistrationsOfALibraryThatNothingElseNames) {
    // Looked up by text because the type sits in an anonymous namespace of another source file and
    // cannot be named here.
    const TypeInfo* probe = TypeRegistry::FindByName("LinkedWhole");
    ASSERT_NE(probe, nullptr) << "a library of registrations must be linked whole (REGISTERS_TYPES)";
    EXPECT_EQ(probe->FullName(), "ContentTests.Probes.LinkedWhole") << "anonymous namespaces are left out";
}

TEST(TypeRegistry, NamesTypesByClassAndAsksForTheFullNameWhenTwoShareIt) {
    const TypeInfo* spawner = TypeRegistry::FindByName("Spawner");
    ASSERT_NE(spawner, nullptr);
    EXPECT_EQ(spawner, TypeRegistry::FindByName("ContentTests.Spawner"));
    EXPECT_EQ(spawner->ContentName(), "Spawner");
    EXPECT_EQ(spawner->Category(), TypeCategory::Component);

    std::string why;
    // Two namespaces register a Twin, so the short name yields null and the message lists both
    // full names instead of picking one.
    EXPECT_EQ(TypeRegistry::FindByName("Twin", &why), nullptr);
    EXPECT_EQ(why, "type \"Twin\" is ambiguous: write ContentTests.Left.Twin or ContentTests.Right.Twin");
    const TypeInfo* left = TypeRegistry::FindByName("ContentTests.Left.Twin");
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->ContentName(), "ContentTests.Left.Twin") << "content is written with the name that reads back";
    EXPECT_EQ(TypeRegistry::FindByName("Nope", &why), nullptr);
    EXPECT_EQ(why, "unknown type \"Nope\"");
}

TEST(TypeRegistry, KnowsTheBasesOfRegisteredClasses) {
    const TypeInfo& coin = *TypeRegistry::Find<CoinData>();
    EXPECT_TRUE(coin.DerivesFrom<ItemData>());
    EXPECT_TRUE(coin.DerivesFrom<DataAsset>());
    EXPECT_FALSE(coin.DerivesFrom<StatSet>());
    CoinData instance;
    // Upcast must return the address of the ItemData part of the object, the same one the
    // compiler's own conversion gives.
    EXPECT_EQ(coin.Upcast(&instance, typeid(ItemData)), static_cast<ItemData*>(&instance));
    EXPECT_TRUE(TypeRegistry::Find<Spawner>()->DerivesFrom<Behaviour>());
    EXPECT_TRUE(TypeRegistry::Find<AddAction>()->DerivesFrom<Action>());
    EXPECT_FALSE(TypeRegistry::Find<NotAnAction>()->DerivesFrom<Action>());
}

}  // namespace

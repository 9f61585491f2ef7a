/*
 * Checks that a watcher hears of pose changes to its transform and to the ancestors of that
 * transform. One counter follows a child through moves, a change of parent and its removal, so
 * each expected count builds on the steps before it.
 */
#include <gtest/gtest.h>

#include "engine/core/World.h"

using namespace Engine;

namespace {

struct Counter final : TransformWatcher {
    int changes = 0;
    void OnTransformChanged() override { ++changes; }
};

TEST(TransformWatcher, HearsOfItsOwnAndItsAncestorsPoseChangesUntilRemoved) {
    World world;
    Transform& root = world.CreateObject("root").GetTransform();
    Transform& child = world.CreateObject("child", &root).GetTransform();
    Transform& other = world.CreateObject("other").GetTransform();
    Counter watcher;
    child.AddWatcher(watcher);
    child.SetLocalPosition({1, 0, 0});
    root.SetRotation(Math::Euler(0, 90, 0));
    root.SetLocalScale({2, 2, 2});
    EXPECT_EQ(watcher.changes, 3);
    other.SetPosition({5, 0, 0});
    EXPECT_EQ(watcher.changes, 3) << "not an ancestor";
    child.SetParent(&other);
    // Changing the parent may notify more than once, so later checks count from here.
    const int afterReparent = watcher.changes;
    EXPECT_GT(afterReparent, 3);
    root.SetPosition({1, 1, 1});
    EXPECT_EQ(watcher.changes, afterReparent) << "no longer an ancestor";
    other.Translate({0, 1, 0});
    EXPECT_EQ(watcher.changes, afterReparent + 1);
    // The world does not own the watcher, which must be taken off before it goes away.
    child.RemoveWatcher(watcher);
    other.Translate({0, 1, 0});
    EXPECT_EQ(watcher.changes, afterReparent + 1);
}

}  // namespace

/*
 * Follows objects from creation through lookup, marking and deletion, and checks what each kind of
 * pointer and lookup sees at every stage. Marking takes effect at once for validity and name
 * lookup, while deletion waits for a collection, so the order of marking, checking and collecting
 * matters. The other tests cover copying from templates, default objects and hashing by pointer.
 * Each test marks its own objects as garbage at the end.
 */
#include <gtest/gtest.h>

#include "Object/SoftObjectPath.h"
#include "Object/UObjectGlobals.h"
#include "ObjectTestTypes.h"

namespace {
struct FListenerCounts {
  int32 Created = 0;
  int32 Deleted = 0;
};
}  // namespace

TEST(ObjectLifetime, GarbageIsAbsentAtOnceAndDeletedWhenCollected) {
  UPackage* Package = CreatePackage("/Game/Lifetime");
  UTestThing* Parent = NewObject<UTestThing>(Package, FName("Parent"));
  UTestThing* Child = NewObject<UTestThing>(Parent, FName("Child"));
  ASSERT_NE(Child, nullptr);
  // A dot follows the package and a colon precedes an object nested inside another, so Child in
  // Parent in /Game/Lifetime reads as /Game/Lifetime.Parent:Child.
  EXPECT_EQ(Child->GetPathName(), "/Game/Lifetime.Parent:Child");
  EXPECT_EQ(FindObject<UTestThing>(nullptr, "/Game/Lifetime.Parent:Child"), Child);
  EXPECT_EQ(FindObject<UTestThing>(Parent, "Child"), Child);
  EXPECT_EQ(Child->GetTypedOuter<UPackage>(), Package);

  FListenerCounts Counts;
  // The listener captures Counts by reference, so it must be removed before this test returns.
  const int32 Deletion = FUObjectArray::Get().AddDeletionListener([&](UObject*, int32) { ++Counts.Deleted; });
  TWeakObjectPtr<UTestThing> WeakChild(Child);
  TObjectPtr<UTestThing> Held(Child);

  Parent->MarkAsGarbage();
  EXPECT_FALSE(IsValid(Parent));
  EXPECT_EQ(FindObject<UTestThing>(Package, "Parent"), nullptr);
  EXPECT_TRUE(WeakChild.IsValid()) << "the child is only collected with its outer";
  // The name is free at once.
  UTestThing* Replacement = NewObject<UTestThing>(Package, FName("Parent"));
  ASSERT_NE(Replacement, nullptr);
  Replacement->AddToRoot();  // held across the collection by a local
  EXPECT_NE(Replacement, Parent);

  CollectGarbage();
  // Parent was marked and Child went with it, which makes two. Replacement is rooted and, as an
  // inner, keeps Package alive.
  EXPECT_EQ(Counts.Deleted, 2);
  EXPECT_FALSE(WeakChild.IsValid());
  EXPECT_TRUE(WeakChild.IsStale());
  EXPECT_EQ(Held.Get(), nullptr) << "a checked pointer never dangles";
  EXPECT_EQ(FindObject<UTestThing>(Package, "Parent"), Replacement);
  FUObjectArray::Get().RemoveDeletionListener(Deletion);

  // A slot freed by deletion is reused, and a weak pointer to the old object stays none.
  UTestThing* Reused = NewObject<UTestThing>(Package);
  EXPECT_FALSE(WeakChild.IsValid());
  Package->MarkAsGarbage();
  CollectGarbage();
  (void)Reused;
}

TEST(ObjectLifetime, NewObjectCopiesTemplatesAndRefusesTakenNames) {
  UTestThing* Template = NewObject<UTestThing>(nullptr, FName("TemplateThing"));
  Template->I32 = 5;
  Template->Str = "copied";
  Template->Array.push_back({3, "a"});
  // The template is of the base class while the new object is of the derived one, so the values
  // set above must carry over to the inherited members.
  UTestDerivedThing* Made = NewObject<UTestDerivedThing>(GetTransientPackage(), UTestDerivedThing::StaticClass(),
                                                         NAME_None, RF_Transient, Template);
  ASSERT_NE(Made, nullptr);
  EXPECT_EQ(Made->I32, 5);
  EXPECT_EQ(Made->Str, "copied");
  EXPECT_EQ(Made->Array.size(), 1u);
  EXPECT_TRUE(Made->HasAnyFlags(RF_Transient));
  // With NAME_None the name is generated from the class name without its U prefix, followed by an
  // underscore.
  EXPECT_TRUE(Made->GetName().StartsWith("TestDerivedThing_"));

  // Same outer and same name as the live Template, so creation returns null instead of replacing
  // it.
  EXPECT_EQ(NewObject<UTestThing>(nullptr, FName("TemplateThing")), nullptr);

  UTestThing* Duplicate = DuplicateObject(Template, GetTransientPackage());
  EXPECT_EQ(Duplicate->Str, "copied");
  EXPECT_NE(Duplicate, Template);

  int32 Seen = 0;
  for (UTestThing* Thing : TObjectRange<UTestThing>(/*bIncludeDefaults=*/false)) {
    // Other things may be alive too, so only these three are counted. Made counts because the
    // range includes derived classes.
    if (Thing == Template || Thing == Made || Thing == Duplicate) ++Seen;
  }
  EXPECT_EQ(Seen, 3);
  Template->MarkAsGarbage();
  Made->MarkAsGarbage();
  Duplicate->MarkAsGarbage();
  CollectGarbage();
}

TEST(ObjectLifetime, DefaultObjectsAndDefaultSubobjects) {
  const UTestThing* Default = GetDefault<UTestThing>();
  EXPECT_TRUE(Default->HasAnyFlags(RF_ClassDefaultObject));
  EXPECT_FALSE(Default->IsAsset());
  EXPECT_EQ(UTestThing::StaticClass()->GetDefaultObject(), Default);
  UTestThing* Instance = NewObject<UTestThing>();
  // No template was passed, so the archetype is the class default object.
  EXPECT_EQ(Instance->GetArchetype(), Default);
  Instance->MarkAsGarbage();
  CollectGarbage();
}

// Where soft object paths are visible an object converts to one; pointer keys must still hash
// by address, so a renamed object stays found and every file agrees on the hash.
TEST(ObjectLifetime, PointerKeysHashByAddressWhereSoftPathsAreVisible) {
  UTestThing* Thing = NewObject<UTestThing>(GetTransientPackage(), UTestThing::StaticClass(), "HashedThing");
  TSet<UObject*> Set{Thing};
  TMap<const UObject*, int32> Map{{Thing, 7}};
  const FSoftObjectPath Before(Thing);
  ASSERT_TRUE(Thing->Rename("RenamedHashedThing"));
  // The path really changed, so a hash taken from it would now look for the key in the wrong
  // place.
  ASSERT_NE(FSoftObjectPath(Thing), Before);
  EXPECT_TRUE(Set.contains(Thing));
  ASSERT_TRUE(Map.contains(Thing));
  EXPECT_EQ(Map.at(Thing), 7);
  // A void pointer cannot convert to a soft path, so its hash can only come from the address.
  EXPECT_EQ(TDefaultHash<UObject*>{}(Thing), GetTypeHash(static_cast<void*>(Thing)));
  Thing->MarkAsGarbage();
}

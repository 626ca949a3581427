// Reachability: what keeps an object alive through a full collection, what does not, and the
// outer and class indices that finding and collecting rely on.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"
#include "Object/StrongObjectPtr.h"
#include "Object/UObjectGlobals.h"

namespace {
class UGcLeaf : public UObject {
  QD_CLASS(UGcLeaf, UObject)
};
class UGcLeafChild : public UGcLeaf {
  QD_CLASS(UGcLeafChild, UGcLeaf)
};

struct FGcHeld {
  QD_STRUCT(FGcHeld)
  TObjectPtr<UObject> Object;
};

// One member for each way to refer to an object, so a test can put the same leaf behind any of
// them and see whether it survives. The tests root the holder, which makes whatever it truly holds
// reachable.
class UGcHolder : public UObject {
  QD_CLASS(UGcHolder, UObject)
  TObjectPtr<UObject> Ptr;
  UObject* Raw = nullptr;
  TWeakObjectPtr<UObject> Weak;
  TArray<TObjectPtr<UObject>> Array;
  TMap<FString, TObjectPtr<UObject>> Map;
  FGcHeld Struct;
  TArray<FGcHeld> StructArray;
  UObject* Reported = nullptr;    // not reflected; reported by AddReferencedObjects
  UObject* Unreported = nullptr;  // not reflected and not reported: does not keep alive

  // Reported has no property, so this override is the only way the collector learns of it. Super
  // runs first, so whatever the base class reports is kept as well.
  void AddReferencedObjects(FReferenceCollector& Collector) override {
    Super::AddReferencedObjects(Collector);
    Collector.AddReferencedObject(Reported);
  }
};

// Holds its default subobject only in a member that is not reflected.
class UGcOwner : public UObject {
  QD_CLASS(UGcOwner, UObject)
  UGcOwner() { Sub = CreateDefaultSubobject<UGcLeaf>(FName("Sub")); }
  UGcLeaf* Sub = nullptr;
};
}  // namespace

QD_IMPLEMENT_CLASS(UGcLeaf, ObjectTests) {}
QD_IMPLEMENT_CLASS(UGcLeafChild, ObjectTests) {}
QD_IMPLEMENT_STRUCT(FGcHeld, ObjectTests) { QD_PROPERTY(R, Object); }
// Reported and Unreported are left out here on purpose. Registering either would let reflection
// trace it, and the cases that tell reported from unreported members would prove nothing.
QD_IMPLEMENT_CLASS(UGcHolder, ObjectTests) {
  QD_PROPERTY(R, Ptr);
  QD_PROPERTY(R, Raw);
  QD_PROPERTY(R, Weak);
  QD_PROPERTY(R, Array);
  QD_PROPERTY(R, Map);
  QD_PROPERTY(R, Struct);
  QD_PROPERTY(R, StructArray);
}
// Sub is not registered, so a subobject that survives cannot owe it to a reflected reference.
QD_IMPLEMENT_CLASS(UGcOwner, ObjectTests) {}

using ::testing::UnorderedElementsAre;

namespace {
class GarbageCollectionTest : public ::testing::Test {
 protected:
  // Collecting first clears what earlier tests left, because later checks count pending garbage
  // exactly and list every live leaf. It also has to come before the holder is made, which nothing
  // protects until AddToRoot.
  void SetUp() override {
    CollectGarbage();
    Holder = NewObject<UGcHolder>();
    Holder->AddToRoot();
  }
  // Once the holder is off the root set and marked, objects that only it kept alive go in the same
  // collection, so nothing carries over to the next test.
  void TearDown() override {
    Holder->RemoveFromRoot();
    Holder->MarkAsGarbage();
    CollectGarbage();
  }
  UGcHolder* Holder = nullptr;
};

TEST_F(GarbageCollectionTest, ReferencesKeepAliveByKind) {
  struct FCase {
    const char* Kind;
    // Stores the object in one member of the holder, or nowhere for the baseline case.
    std::function<void(UGcHolder&, UObject*)> Hold;
    bool bKeepsAlive;
  };
  const FCase Cases[] = {
      {"nothing", [](UGcHolder&, UObject*) {}, false},
      {"checked pointer", [](UGcHolder& H, UObject* O) { H.Ptr = O; }, true},
      {"raw pointer", [](UGcHolder& H, UObject* O) { H.Raw = O; }, true},
      {"weak pointer", [](UGcHolder& H, UObject* O) { H.Weak = O; }, false},
      {"array element", [](UGcHolder& H, UObject* O) { H.Array = {nullptr, O}; }, true},
      {"map value", [](UGcHolder& H, UObject* O) { H.Map["Key"] = O; }, true},
      {"struct member", [](UGcHolder& H, UObject* O) { H.Struct.Object = O; }, true},
      {"struct in an array", [](UGcHolder& H, UObject* O) { H.StructArray.push_back({O}); }, true},
      {"reported", [](UGcHolder& H, UObject* O) { H.Reported = O; }, true},
      {"unreported member", [](UGcHolder& H, UObject* O) { H.Unreported = O; }, false},
  };
  for (const FCase& Case : Cases) {
    UGcLeaf* Leaf = NewObject<UGcLeaf>();
    // A weak pointer observes the leaf without holding it. The local Leaf may dangle after the
    // collection, so only Watch is asked about it.
    const TWeakObjectPtr<UGcLeaf> Watch(Leaf);
    Case.Hold(*Holder, Leaf);
    CollectGarbage();
    EXPECT_EQ(Watch.IsValid(), Case.bKeepsAlive) << Case.Kind;
    // Let go again for the next case.
    Holder->Ptr = nullptr;
    // Weak is not reset, since it holds nothing. Every member that can keep the leaf alive has to
    // be cleared, or the check after the next collection fails.
    Holder->Raw = nullptr;
    Holder->Array.clear();
    Holder->Map.clear();
    Holder->Struct.Object = nullptr;
    Holder->StructArray.clear();
    Holder->Reported = nullptr;
    Holder->Unreported = nullptr;
    // The second collection shows that the member just cleared was the only thing holding the
    // leaf. Where the first one already took it, Watch simply stays invalid.
    CollectGarbage();
    EXPECT_FALSE(Watch.IsValid()) << Case.Kind << ": dropped";
  }
}

TEST_F(GarbageCollectionTest, OutersDefaultSubobjectsAndStrongPointersKeepAliveWhileCyclesGo) {
  // An inner keeps its outer; an outer does not keep its other inners.
  UGcLeaf* Outer = NewObject<UGcLeaf>();
  UGcLeaf* Kept = NewObject<UGcLeaf>(Outer);
  const TWeakObjectPtr<UGcLeaf> Loose(NewObject<UGcLeaf>(Outer));
  // Only Kept is referenced. Outer has to survive through the chain from Holder to Kept to its
  // outer, while Loose has the same outer and no reference of its own.
  Holder->Ptr = Kept;
  // A default subobject lives with its owner whatever holds it.
  UGcOwner* Owner = NewObject<UGcOwner>();
  Holder->Array = {Owner};
  // Owner is reachable through Array, but its pointer to the subobject is neither reflected nor
  // reported, so Sub survives only by being a default subobject.
  const TWeakObjectPtr<UGcLeaf> Sub(Owner->Sub);
  // Two objects that only refer to each other are collected.
  UGcHolder* A = NewObject<UGcHolder>();
  UGcHolder* B = NewObject<UGcHolder>();
  // Both links are reflected properties that would keep their targets alive if either holder could
  // be reached from a root.
  A->Ptr = B;
  B->Ptr = A;
  const TWeakObjectPtr<UGcHolder> WatchA(A);
  const TWeakObjectPtr<UGcHolder> WatchB(B);
  TStrongObjectPtr<UGcLeaf> Strong(NewObject<UGcLeaf>());
  const TWeakObjectPtr<UGcLeaf> WatchStrong(Strong.Get());

  CollectGarbage();
  EXPECT_TRUE(IsValid(Outer));
  EXPECT_TRUE(IsValid(Kept));
  EXPECT_FALSE(Loose.IsValid());
  EXPECT_TRUE(Sub.IsValid());
  EXPECT_FALSE(WatchA.IsValid());
  EXPECT_FALSE(WatchB.IsValid());
  EXPECT_TRUE(WatchStrong.IsValid());
  // The strong pointer was the leaf's only holder, so the next collection must take it.
  Strong.Reset();
  CollectGarbage();
  EXPECT_FALSE(WatchStrong.IsValid());
}

TEST_F(GarbageCollectionTest, GarbageGoesWithItsInnersEvenWhenReferenced) {
  UGcLeaf* Outer = NewObject<UGcLeaf>();
  UGcLeaf* Inner = NewObject<UGcLeaf>(Outer);
  Holder->Ptr = Outer;  // a checked pointer: none once its object is deleted
  // Inner is referenced from a rooted holder and is never marked itself, yet it must still go,
  // because its outer is garbage.
  Holder->Array = {Inner};
  Outer->MarkAsGarbage();
  const TWeakObjectPtr<UGcLeaf> WatchInner(Inner);
  // Only Outer was marked. Inner does not count as pending, although the purge deletes it too.
  EXPECT_EQ(GetPendingGarbageCount(), 1);
  PurgePendingGarbage();
  EXPECT_TRUE(WatchInner.IsStale()) << "the inner went with its outer";
  // Even when garbage is allowed the result is null, so the inner has been deleted and not merely
  // marked.
  EXPECT_EQ(WatchInner.Get(/*bEvenIfGarbage=*/true), nullptr);
  EXPECT_EQ(Holder->Ptr.Get(), nullptr);
}

TEST_F(GarbageCollectionTest, ARawPropertyLeftPointingAtADeletedObjectIsSkipped) {
  UGcLeaf* Leaf = NewObject<UGcLeaf>();
  Holder->Raw = Leaf;
  Leaf->MarkAsGarbage();
  PurgePendingGarbage();  // deletes without tracing: the raw member now dangles
  // Counted after the purge, so an equal count after the collection means that it deleted nothing
  // further and the holder came through.
  const int32 Before = FUObjectArray::Get().GetObjectCount();
  CollectGarbage();  // must not read the deleted object
  EXPECT_EQ(FUObjectArray::Get().GetObjectCount(), Before);
  Holder->Raw = nullptr;
}

TEST_F(GarbageCollectionTest, OuterAndClassIndicesFollowRenamesAndSkipGarbage) {
  // No collection runs before TearDown, so these objects can be held by plain locals. Nested sits
  // one level deeper, inside Second.
  UGcLeaf* First = NewObject<UGcLeaf>(Holder, FName("First"));
  UGcLeafChild* Second = NewObject<UGcLeafChild>(Holder, FName("Second"));
  UGcLeaf* Nested = NewObject<UGcLeaf>(Second, FName("Nested"));
  UGcHolder* Elsewhere = NewObject<UGcHolder>(Holder, FName("Elsewhere"));

  TArray<UObject*> Direct;
  GetObjectsWithOuter(Holder, Direct, false);
  EXPECT_THAT(Direct, UnorderedElementsAre(First, Second, Elsewhere));
  TArray<UObject*> All;
  GetObjectsWithOuter(Holder, All, true);
  // The nested search adds Nested to the three direct inners, which makes four.
  EXPECT_EQ(All.size(), 4u);

  // The rename changes name and outer together. The lists of both outers are checked, since an
  // index that only added the new entry would still show Nested inside Second.
  ASSERT_TRUE(Nested->Rename("Moved", Elsewhere));
  Direct.clear();
  GetObjectsWithOuter(Second, Direct, false);
  EXPECT_TRUE(Direct.empty());
  Direct.clear();
  GetObjectsWithOuter(Elsewhere, Direct, false);
  EXPECT_EQ(Direct, (TArray<UObject*>{Nested}));

  TArray<UObject*> Leaves;
  // This walks every live object of the class, not just those under Holder, so the exact match
  // relies on no leaves being left from other tests.
  ForEachObjectOfClass(UGcLeaf::StaticClass(), [&](UObject* O) { Leaves.push_back(O); }, true, false);
  EXPECT_THAT(Leaves, UnorderedElementsAre(First, Second, Nested)) << "derived classes included";
  Leaves.clear();
  ForEachObjectOfClass(UGcLeaf::StaticClass(), [&](UObject* O) { Leaves.push_back(O); }, false, false);
  // Without derived classes Second drops out, as its exact class is UGcLeafChild. Nested is still
  // listed after its move.
  EXPECT_THAT(Leaves, UnorderedElementsAre(First, Nested));

  // First is marked but not yet deleted, so both lookups below have to skip it while it still
  // exists.
  First->MarkAsGarbage();
  Leaves.clear();
  ForEachObjectOfClass(UGcLeaf::StaticClass(), [&](UObject* O) { Leaves.push_back(O); }, false, false);
  EXPECT_EQ(Leaves, (TArray<UObject*>{Nested}));
  Direct.clear();
  GetObjectsWithOuter(Holder, Direct, false);
  EXPECT_THAT(Direct, UnorderedElementsAre(Second, Elsewhere));
}
}  // namespace

// The object registry kept in the object array's slots: the name hash, the lists by outer and
// by exact class, and the creation and deletion listeners.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <thread>

#include "Object/UObjectGlobals.h"
#include "ObjectTestTypes.h"

namespace {
struct FModelEntry {
  int32 Outer = 0;
  bool bDerived = false;
  FName Name;
};

// What the registry must answer, checked against a plain model of the live objects.
void ExpectRegistryMatches(const TArray<UTestThing*>& Outers, const std::map<UObject*, FModelEntry>& Live) {
  for (int32 O = 0; O < Num(Outers); ++O) {
    TArray<UObject*> Expected;
    for (const auto& [Object, Entry] : Live) {
      if (Entry.Outer == O) Expected.push_back(Object);
    }
    TArray<UObject*> Found;
    GetObjectsWithOuter(Outers[O], Found, false);
    std::sort(Expected.begin(), Expected.end());
    std::sort(Found.begin(), Found.end());
    ASSERT_EQ(Found, Expected) << "inside outer " << O;
  }
  TArray<UObject*> Derived;
  ForEachObjectOfClass(UTestDerivedThing::StaticClass(), [&](UObject* O) { Derived.push_back(O); }, false, false);
  TArray<UObject*> ExpectedDerived;
  for (const auto& [Object, Entry] : Live) {
    if (Entry.bDerived) ExpectedDerived.push_back(Object);
    ASSERT_EQ(StaticFindObjectFast(nullptr, Outers[Entry.Outer], Entry.Name), Object) << Entry.Name.ToString();
  }
  std::sort(Derived.begin(), Derived.end());
  ASSERT_EQ(Derived, ExpectedDerived);
}
}  // namespace

TEST(ObjectRegistry, ListsNamesAndWeakPointersStayExactThroughSlotReuse) {
  UPackage* Package = CreatePackage("/Game/Registry");
  TArray<UTestThing*> Outers;
  for (int32 O = 0; O < 6; ++O) Outers.push_back(NewObject<UTestThing>(Package, FName(FString::Printf("Outer%d", O))));
  UTestDerivedThing::StaticClass()->GetDefaultObject();  // made on first use, and kept
  // Garbage earlier tests left for a later purge must not count as live here.
  PurgePendingGarbage();
  const int32 LiveBefore = FUObjectArray::Get().GetObjectCount();

  std::map<UObject*, FModelEntry> Live;
  TArray<UObject*> Order;  // live objects, for picking one at random
  TArray<std::pair<TWeakObjectPtr<UObject>, FModelEntry>> Deleted;
  int32 NextId = 0;
  uint32 Seed = 12345;
  auto Random = [&Seed](uint32 Range) {
    Seed = Seed * 1664525u + 1013904223u;
    return (Seed >> 8) % Range;
  };
  // Grows past a slot chunk and the name hash's first sizes, shrinks, and grows again into the
  // freed slots, renaming and moving objects between outers on the way.
  for (const int32 Target : {2600, 300, 2300}) {
    for (int32 Step = 0; Num(Order) != Target; ++Step) {
      if (Num(Order) < Target) {
        FModelEntry Entry;
        Entry.Outer = static_cast<int32>(Random(Num(Outers)));
        Entry.bDerived = Random(3) == 0;
        UClass* Class = Entry.bDerived ? UTestDerivedThing::StaticClass() : UTestThing::StaticClass();
        // Half are named by the caller, half get a generated name.
        const FName Name = Random(2) ? FName(FString::Printf("Item_%d", NextId++)) : FName();
        UTestThing* Object = NewObject<UTestThing>(Outers[Entry.Outer], Class, Name);
        ASSERT_NE(Object, nullptr);
        Entry.Name = Object->GetFName();
        Live[Object] = Entry;
        Order.push_back(Object);
      } else {
        const std::size_t Pick = Random(Num(Order));
        UObject* Object = Order[Pick];
        Order[Pick] = Order.back();
        Order.pop_back();
        if (Random(4) == 0) {
          FModelEntry& Entry = Live[Object];
          Entry.Outer = static_cast<int32>(Random(Num(Outers)));
          const FString NewName = FString::Printf("Moved_%d", NextId++);
          ASSERT_TRUE(Object->Rename(*NewName, Outers[Entry.Outer]));
          Entry.Name = Object->GetFName();
          Order.push_back(Object);
          continue;
        }
        Deleted.emplace_back(TWeakObjectPtr<UObject>(Object), Live[Object]);
        Live.erase(Object);
        Object->MarkAsGarbage();
        if (Step % 64 == 0) PurgePendingGarbage();
      }
    }
    PurgePendingGarbage();
    ExpectRegistryMatches(Outers, Live);
    for (const auto& [Weak, Entry] : Deleted) {
      ASSERT_FALSE(Weak.IsValid(true));
      UObject* Found = StaticFindObjectFast(nullptr, Outers[Entry.Outer], Entry.Name);
      ASSERT_TRUE(!Found || Live.contains(Found)) << "a deleted object is still found by its name";
    }
  }

  for (UObject* Object : Order) Object->MarkAsGarbage();
  PurgePendingGarbage();
  EXPECT_EQ(FUObjectArray::Get().GetObjectCount(), LiveBefore);
  for (UTestThing* Outer : Outers) Outer->MarkAsGarbage();
  PurgePendingGarbage();
  TArray<UObject*> Left;
  GetObjectsWithOuter(Package, Left, true);
  EXPECT_TRUE(Left.empty());
}

TEST(ObjectRegistry, ListenersRemovedOrAddedWhileListenersRun) {
  FUObjectArray& Array = FUObjectArray::Get();
  int32 FirstCalls = 0, SecondCalls = 0, AddedCalls = 0;
  int32 First = 0, Second = 0, Added = 0;
  First = Array.AddCreationListener([&](UObject*, int32) {
    ++FirstCalls;
    Array.RemoveCreationListener(Second);  // its owner may be gone: it is not called again
    Array.RemoveCreationListener(First);
    Added = Array.AddCreationListener([&](UObject*, int32) { ++AddedCalls; });
  });
  Second = Array.AddCreationListener([&](UObject*, int32) { ++SecondCalls; });

  UTestThing* One = NewObject<UTestThing>();
  EXPECT_EQ(FirstCalls, 1);
  EXPECT_EQ(SecondCalls, 0);
  EXPECT_EQ(AddedCalls, 0) << "a listener added while listeners run starts with the next object";
  UTestThing* Two = NewObject<UTestThing>();
  EXPECT_EQ(FirstCalls, 1);
  EXPECT_EQ(SecondCalls, 0);
  EXPECT_EQ(AddedCalls, 1);
  Array.RemoveCreationListener(Added);
  One->MarkAsGarbage();
  Two->MarkAsGarbage();
  PurgePendingGarbage();
}

TEST(ObjectRegistry, WorkersResolvePointersWhileTheGameThreadAddsSlotChunks) {
  // Procedural nodes on workers read checked and weak pointers while the game thread makes
  // objects; growing the array by many chunks must never move what such a read looks at.
  TArray<UTestThing*> Things;
  for (int32 I = 0; I < 32; ++I) {
    Things.push_back(NewObject<UTestThing>());
    Things.back()->AddToRoot();
  }
  TArray<TObjectPtr<UTestThing>> Checked(Things.begin(), Things.end());
  TArray<TWeakObjectPtr<UTestThing>> Weak(Things.begin(), Things.end());
  std::atomic<bool> bStop{false};
  std::atomic<int32> Failures{0}, Reads{0};
  TArray<std::thread> Workers;
  for (int32 W = 0; W < 4; ++W) {
    Workers.emplace_back([&] {
      while (!bStop.load(std::memory_order_relaxed)) {
        for (std::size_t I = 0; I < Things.size(); ++I) {
          if (Checked[I].Get() != Things[I] || Weak[I].Get() != Things[I]) ++Failures;
        }
        ++Reads;
      }
    });
  }
  // Wait until every worker is reading, then grow by forty chunks of slots.
  while (Reads.load() < 4) std::this_thread::yield();
  const int32 SlotsBefore = FUObjectArray::Get().GetObjectArrayNum();
  TArray<UTestThing*> Made;
  while (FUObjectArray::Get().GetObjectArrayNum() < SlotsBefore + 40 * 2048) Made.push_back(NewObject<UTestThing>());
  bStop = true;
  for (std::thread& Worker : Workers) Worker.join();
  EXPECT_EQ(Failures.load(), 0);
  for (UTestThing* Object : Made) Object->MarkAsGarbage();
  for (UTestThing* Thing : Things) {
    Thing->RemoveFromRoot();
    Thing->MarkAsGarbage();
  }
  PurgePendingGarbage();
}

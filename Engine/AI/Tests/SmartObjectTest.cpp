// The smart-object subsystem: registration and its definition lock, claims by priority with the
// invalidation of the claim they take over, slot state data, the cell index of objects, and a
// ticking gameplay task that ends itself once its owner is gone.

#include <gtest/gtest.h>

#include "AI/AITask.h"
#include "AI/GameplayInteraction.h"
#include "AI/SmartObjectComponent.h"
#include "AI/SmartObjectSubsystem.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "Testing/EngineTestFixture.h"
#include "World/World.h"

namespace {
// The component is the actor's root, so the place an object is spawned at is also where its smart
// object stands.
class ASOTestObject : public AActor {
  QD_CLASS(ASOTestObject, AActor)
  ASOTestObject() { SetRootComponent(SmartObject = CreateDefaultSubobject<USmartObjectComponent>("SmartObject")); }
  USmartObjectComponent* SmartObject = nullptr;
};
// Counts ticks and OnDestroy calls, so a test can tell that the task ended a single time and did
// not tick after that.
class UTickCountingTask : public UAITask {
  QD_CLASS(UTickCountingTask, UAITask)
  UTickCountingTask() { bTickingTask = true; }
  void TickTask(float) override { ++Ticks; }
  void OnDestroy(bool bOwnerFinished) override {
    ++Ends;
    Super::OnDestroy(bOwnerFinished);
  }
  int32 Ticks = 0;
  int32 Ends = 0;
};
}  // namespace
QD_IMPLEMENT_CLASS(ASOTestObject, QDAITests) {}
QD_IMPLEMENT_CLASS(UTickCountingTask, QDAITests) {}

namespace {

class SmartObjectTest : public FEngineTestFixture {
 protected:
  void SetUp() override {
    FEngineTestFixture::SetUp();
    World->BeginPlay();
    Subsystem = USmartObjectSubsystem::GetCurrent(World);
    Definition = NewObject<USmartObjectDefinition>(World);
    Definition->Slots.resize(2);
    // Only slot 0 gets user data, so a lookup on slot 1 can be shown to find nothing.
    Definition->Slots[0].Data.push_back(FInstancedStruct::Make(FGameplayInteractionSlotUserData()));
    // The only declared parameter. The tests override this name, and one name that is not
    // declared, to compare the two.
    Definition->Parameters.emplace(FName("Berries"), "3");
  }
  // Sets the definition before registering, since a registered component refuses a new one. A
  // failed registration is reported, but the object is still returned and the test goes on.
  ASOTestObject* Spawn(const FVector& Where, USmartObjectDefinition* WithDefinition) {
    auto* Object = World->SpawnActor<ASOTestObject>(Where, FRotator::ZeroRotator);
    Object->SmartObject->SetDefinition(WithDefinition);
    EXPECT_TRUE(Subsystem->RegisterSmartObject(Object->SmartObject));
    return Object;
  }
  USmartObjectSubsystem* Subsystem = nullptr;
  USmartObjectDefinition* Definition = nullptr;
};

TEST_F(SmartObjectTest, ARegisteredObjectKeepsItsDefinitionAndAVariationCarriesItsParameters) {
  ASOTestObject* Object = Spawn(FVector::ZeroVector, Definition);
  // A different object from Definition, so the pointer comparison that follows tells a refused
  // call from an accepted one.
  Object->SmartObject->SetDefinition(NewObject<USmartObjectDefinition>(World));
  EXPECT_EQ(Object->SmartObject->GetBaseDefinition(), Definition) << "refused once registered";
  EXPECT_FALSE(Subsystem->RegisterSmartObject(Object->SmartObject)) << "registered once";

  // Without overrides the base definition itself comes back, not a copy.
  EXPECT_EQ(Definition->GetAssetVariation({}), Definition);
  const USmartObjectDefinition* Five = Definition->GetAssetVariation({{FName("Berries"), "5"}});
  EXPECT_NE(Five, Definition);
  EXPECT_EQ(Five->GetParameters().at(FName("Berries")), "5");
  EXPECT_EQ(Definition->GetAssetVariation({{FName("Berries"), "5"}}), Five) << "one copy per set of parameters";
  EXPECT_EQ(Definition->GetAssetVariation({{FName("Unknown"), "1"}}), Definition) << "undeclared names change nothing";
}

// Takes one slot through a low claim, an equal claim that is refused, a high claim that takes
// over, and an unregistration that ends the rest.
TEST_F(SmartObjectTest, AHigherClaimTakesTheSlotAndTheOldUserHearsOfIt) {
  ASOTestObject* Object = Spawn(FVector::ZeroVector, Definition);
  const FSmartObjectSlotHandle Slot(Object->SmartObject->GetRegisteredHandle(), 0);
  const FSmartObjectClaimHandle Low = Subsystem->MarkSlotAsClaimed(Slot, ESmartObjectClaimPriority::Low);
  ASSERT_TRUE(Low.IsValid());
  // The callback writes here by reference, so the array has to be declared in the test's own scope
  // and not inside the registration.
  TArray<ESmartObjectSlotState> Heard;
  Subsystem->RegisterSlotInvalidationCallback(
      Low, FOnSlotInvalidated::CreateLambda([&](const FSmartObjectClaimHandle& Claim, ESmartObjectSlotState Reason) {
        EXPECT_EQ(Claim, Low);
        Heard.push_back(Reason);
      }));
  EXPECT_FALSE(Subsystem->MarkSlotAsClaimed(Slot, ESmartObjectClaimPriority::Low).IsValid()) << "an equal claim waits";
  const FSmartObjectClaimHandle High = Subsystem->MarkSlotAsClaimed(Slot, ESmartObjectClaimPriority::High);
  ASSERT_TRUE(High.IsValid());
  // Exactly one entry: the refused equal claim told nobody, and the takeover gave Claimed as its
  // reason.
  EXPECT_EQ(Heard, TArray<ESmartObjectSlotState>{ESmartObjectSlotState::Claimed});
  EXPECT_FALSE(Subsystem->IsClaimedSmartObjectValid(Low));
  EXPECT_FALSE(Subsystem->MarkSlotAsFree(Low)) << "a lost claim frees nothing";
  EXPECT_TRUE(Subsystem->IsClaimedSmartObjectValid(High));

  // State data comes from the definition's slot; the last matching item is the one found.
  Subsystem->MutateSlotData(Slot, [&](const FSmartObjectSlotView& View) {
    // A failed ASSERT returns from the lambda only; that is enough to keep the next line from
    // going through a null pointer.
    ASSERT_NE(View.GetMutableStateDataPtr<FGameplayInteractionSlotUserData>(), nullptr);
    View.GetMutableStateDataPtr<FGameplayInteractionSlotUserData>()->UserActor = Object;
  });
  int32 Found = 0;
  Subsystem->MutateSlotData({Slot.SmartObjectHandle, 1}, [&](const FSmartObjectSlotView& View) {
    Found += View.GetMutableStateDataPtr<FGameplayInteractionSlotUserData>() ? 1 : 0;
  });
  EXPECT_EQ(Found, 0) << "slot 1 has no user data";

  // Unregistering invalidates the remaining claim.
  TArray<ESmartObjectSlotState> HeardHigh;
  Subsystem->RegisterSlotInvalidationCallback(
      High, FOnSlotInvalidated::CreateLambda([&](const FSmartObjectClaimHandle&, ESmartObjectSlotState Reason) { HeardHigh.push_back(Reason); }));
  EXPECT_TRUE(Subsystem->UnregisterSmartObject(Object->SmartObject));
  // The reason is Invalid this time, as the slot itself went away instead of changing hands.
  EXPECT_EQ(HeardHigh, TArray<ESmartObjectSlotState>{ESmartObjectSlotState::Invalid});
  EXPECT_EQ(Subsystem->GetSlotState(Slot), ESmartObjectSlotState::Invalid);
  EXPECT_EQ(Subsystem->GetNumSmartObjects(), 0);
}

TEST_F(SmartObjectTest, TheCellIndexFindsTheObjectsInABoxAndForgetsUnregisteredOnes) {
  TArray<ASOTestObject*> Objects;
  // Objects stand at x = 0, 1000, 2000 and so on up to 19000.
  for (int32 I = 0; I < 20; ++I) Objects.push_back(Spawn(FVector(I * 1000.0, 0, 0), Definition));
  TArray<FSmartObjectHandle> Found;
  // The box spans x from 2500 to 6000 and takes in 3000, 4000, 5000 and 6000; the last lies on the
  // box's edge and still counts.
  Subsystem->FindSmartObjects(FBox(FVector(2500, -100, -100), FVector(6000, 100, 100)), Found);
  EXPECT_EQ(Num(Found), 4) << "the objects at 3000 to 6000";
  // Objects[4] stands at x = 4000, inside the box, so the same query drops from 4 to 3.
  Subsystem->UnregisterSmartObject(Objects[4]->SmartObject);
  Subsystem->FindSmartObjects(FBox(FVector(2500, -100, -100), FVector(6000, 100, 100)), Found);
  // Found is passed in again without clearing; 3 and not 7 shows that each query starts its output
  // afresh.
  EXPECT_EQ(Num(Found), 3);
  Subsystem->FindSmartObjects(FBox(FVector(-1e7, -1e7, -1e7), FVector(1e7, 1e7, 1e7)), Found);
  EXPECT_EQ(Num(Found), 19) << "a box wider than the index reads every object";
}

TEST_F(SmartObjectTest, ATickingTaskTicksWhileActiveAndEndsWhenItsOwnerGoes) {
  AActor* Owner = World->SpawnActor<AActor>();
  auto* Task = NewObject<UTickCountingTask>(World);
  // InitTask ties the task to its owner before ReadyForActivation starts it. Each frame from then
  // on gives one tick.
  Task->InitTask(Owner, FGameplayTasks::DefaultPriority);
  Task->ReadyForActivation();
  TickFrames(3);
  EXPECT_EQ(Task->Ticks, 3);
  Owner->Destroy();
  // Two more frames pass after the owner is destroyed, yet the tick count stays at 3 and the end
  // is counted once.
  TickFrames(2);
  EXPECT_TRUE(Task->IsFinished());
  EXPECT_EQ(Task->Ends, 1);
  EXPECT_EQ(Task->Ticks, 3);
}
}  // namespace

// The activator in a world: which actors are queued, the enable switch, resets, the distance
// search, and the tagging library that drives it.

#include <gtest/gtest.h>

#include "Core/Console.h"
#include "Framework/PlayerController.h"
#include "MeshBlendActivatorSubsystem.h"
#include "MeshBlendBPLibrary.h"
#include "MeshBlendProcessor.h"
#include "MeshBlendTestWorld.h"
#include "Object/PackageDirty.h"
#include "Object/Reflection.h"
#include "World/GameInstance.h"

// Stands in for the landscape area's proxy class, found by name.
class ALandscapeProxy : public AActor {
  QD_CLASS(ALandscapeProxy, AActor)
};
// The class has no properties to register; its name is what counts, so renaming it would take the
// meaning out of the landscape check.
QD_IMPLEMENT_CLASS(ALandscapeProxy, MeshBlendTests) {}

namespace {

// Spelled out instead of taken from MeshBlendTags, so a change to the tag's text shows up as a
// failure here.
const FName HasData("AutoBlend_HasPrimitiveData");

class MeshBlendActivatorTest : public FMeshBlendTestWorld {
 protected:
  // The console variable outlives the test world. It is switched on again here so that a test that
  // stops early while it is off cannot affect the next one.
  void TearDown() override {
    IConsoleManager::Get().FindConsoleVariable("r.MeshBlend.Enable")->Set(true);
    FMeshBlendTestWorld::TearDown();
  }
  // Looked up in the fixture's world on each call, so no pointer from an earlier world is held.
  UMeshBlendActivatorSubsystem* Activator() const { return UMeshBlendActivatorSubsystem::GetInstance(World); }
  UMeshBlendActivatorLogic* Logic() const { return Activator()->MeshBlendActivatorLogic.Get(); }
  // The tag marks an actor as processed. It is separate from the written value: a soft refresh
  // drops the mark and keeps the value.
  static bool IsDone(AActor* Actor) { return Contains(Actor->Tags, HasData); }
  void SetEnabled(bool bEnabled) { IConsoleManager::Get().FindConsoleVariable("r.MeshBlend.Enable")->Set(bEnabled); }
};

TEST_F(MeshBlendActivatorTest, ActorsNearTheViewGetValuesOverTicks) {
  AActor* Near = SpawnMeshActor(FVector(500.0, 0.0, 0.0), {FName("AutoBlend_Small")});
  AActor* Other = SpawnMeshActor(FVector(550.0, 0.0, 0.0), {FName("AutoBlend_Small")});
  TickFrames(4);
  EXPECT_TRUE(IsDone(Near));
  EXPECT_TRUE(IsDone(Other));
  EXPECT_NE(ValueOf(Near), ValueOf(Other)) << "overlapping meshes differ";
  // Zero is what a hard reset writes, so a value above it shows that one was assigned.
  EXPECT_GT(ValueOf(Near), 0.0f);
  EXPECT_EQ(Logic()->NumPending(), 0);
  EXPECT_EQ(Logic()->NumQueuedActors(), 0);
}

TEST_F(MeshBlendActivatorTest, ExcludedActorsAreNeverQueued) {
  AActor* Disabled = SpawnMeshActor(FVector(0.0), {FName("AutoBlend_Disabled")});
  // Keeps the default option, Medium. It sits on the mesh asset, so the untagged Eligible actor
  // takes part through it, while the others must be excluded in spite of it.
  auto* UserData = NewObject<UAutoBlendUserData>(Mesh);
  Mesh->AddAssetUserData(UserData);  // even with user data on their meshes
  AActor* Owner = World->SpawnActor<AActor>();
  // Only the owner carries the tag; Owned has none and must pick up Disabled through the walk
  // along its owners.
  Owner->Tags = {FName("AutoBlend_Disabled")};
  AActor* Owned = SpawnMeshActor(FVector(0.0));
  Owned->SetOwner(Owner);
  AActor* Landscape = World->SpawnActor<ALandscapeProxy>();
  // Tagged with a size on purpose, so that only its class can be the reason it is left out.
  Landscape->Tags = {FName("AutoBlend_Small")};
  AActor* Eligible = SpawnMeshActor(FVector(0.0));
  for (AActor* Actor : {Disabled, Owned, Landscape}) EXPECT_FALSE(Logic()->IsActorEligible(Actor)) << Actor->GetName();
  EXPECT_TRUE(Logic()->IsActorEligible(Eligible)) << "user data alone makes an actor take part";
  TickFrames(4);
  EXPECT_TRUE(IsDone(Eligible));
  for (AActor* Actor : {Disabled, Owned, Landscape}) {
    EXPECT_FALSE(IsDone(Actor)) << Actor->GetName();
    // Not pending either, which tells an actor that was refused from one that is still waiting its
    // turn.
    EXPECT_FALSE(Logic()->IsPending(Actor));
  }
}

TEST_F(MeshBlendActivatorTest, NothingAdvancesWithoutAView) {
  World->ViewLocationsRenderedLastFrame.clear();
  AActor* Actor = SpawnMeshActor(FVector(0.0), {FName("AutoBlend_Small")});
  TickFrames(3);
  EXPECT_FALSE(IsDone(Actor));
  // Without a view the actor waits and is not dropped, so it can finish once a location appears
  // below.
  EXPECT_TRUE(Logic()->IsPending(Actor));
  World->ViewLocationsRenderedLastFrame = {FVector(0.0)};
  TickFrames(3);
  EXPECT_TRUE(IsDone(Actor));
}

TEST_F(MeshBlendActivatorTest, ALocalPlayersViewDrivesItInARunningWorld) {
  World->ViewLocationsRenderedLastFrame.clear();
  AActor* Ahead = SpawnMeshActor(FVector(3000.0, 0.0, 0.0), {FName("AutoBlend_Small")});
  TickFrames(3);
  EXPECT_FALSE(IsDone(Ahead)) << "nobody looks at the world yet";

  FString Error;
  ASSERT_NE(GameInstance->CreateLocalPlayer(0, Error), nullptr) << *Error;
  // Zero rotation looks along +X, which puts the actor at 3000 on that axis in front of the
  // player.
  World->SpawnActor<APlayerController>(FVector::ZeroVector, FRotator::ZeroRotator);
  TickFrames(3);
  // The list was cleared above, so its single entry must come from the player's view during the
  // ticks.
  EXPECT_EQ(World->ViewLocationsRenderedLastFrame, TArray<FVector>{FVector(0.0)});
  EXPECT_EQ(MeshOf(Ahead)->LastRenderTime, World->GetTimeSeconds()) << "in front of the view";
  EXPECT_TRUE(IsDone(Ahead));
}

TEST_F(MeshBlendActivatorTest, TheEnableSwitchEmptiesQueuesAndComesBackWithASoftRefresh) {
  AActor* First = SpawnMeshActor(FVector(0.0), {FName("AutoBlend_Small")});
  TickFrames(3);
  ASSERT_TRUE(IsDone(First));
  const float Written = ValueOf(First);

  SetEnabled(false);
  // Spawned while the switch is off, so it can only be picked up by the refresh that follows
  // switching on.
  AActor* Second = SpawnMeshActor(FVector(0.0), {FName("AutoBlend_Small")});
  TickFrames(1);
  EXPECT_EQ(Logic()->NumQueuedItems(), 0) << "disabling empties the queues";
  EXPECT_EQ(Logic()->NumPending(), 0);
  TickFrames(3);
  EXPECT_FALSE(IsDone(Second));
  EXPECT_FLOAT_EQ(ValueOf(First), Written) << "values stay on the components";

  SetEnabled(true);
  // Just one tick, to catch the state between the refresh and the processing: marks gone, both
  // actors queued. The three ticks further down then finish them.
  TickFrames(1);
  EXPECT_FALSE(IsDone(First)) << "the refresh in that tick reset the marks";
  EXPECT_FLOAT_EQ(ValueOf(First), Written) << "softly: the values stay";
  EXPECT_EQ(Logic()->NumQueuedActors(), 2);
  TickFrames(3);
  EXPECT_TRUE(IsDone(First));
  EXPECT_TRUE(IsDone(Second));
}

TEST_F(MeshBlendActivatorTest, RequestedFullRefreshAndRefreshActor) {
  AActor* Actor = SpawnMeshActor(FVector(0.0), {FName("AutoBlend_Small")});
  TickFrames(3);
  ASSERT_GT(ValueOf(Actor), 0.0f);

  // An item without reset (a spawn event again) does not process it again.
  Logic()->OnActorSpawned(Actor);
  TickFrames(3);
  EXPECT_EQ(Logic()->NumQueuedActors(), 0);

  // A hard reset zeroes the written value before the actor is queued again.
  Activator()->RefreshActor(Actor, false);
  // Runs the item stage alone, with a second of budget. A whole tick might go on to assign a new
  // value and hide the zero.
  EXPECT_TRUE(Logic()->ProcessQueue(FPlatformTime::Seconds() + 1.0));
  EXPECT_FLOAT_EQ(ValueOf(Actor), 0.0f);
  EXPECT_FALSE(IsDone(Actor));
  TickFrames(2);
  EXPECT_GT(ValueOf(Actor), 0.0f);

  Activator()->RequestFullRefresh();
  // The request only sets a flag; the work happens in the next tick, which also clears it.
  EXPECT_TRUE(Activator()->IsFullRefreshPending());
  TickFrames(1);
  EXPECT_FALSE(Activator()->IsFullRefreshPending());
  EXPECT_EQ(Logic()->NumQueuedActors(), 1);
  Activator()->RefreshActor(nullptr, false);  // ignored
}

TEST_F(MeshBlendActivatorTest, AnActorSpawnedWhilePendingIsQueuedOnce) {
  // With no view the actor stays pending, which is the state the repeated spawn events have to
  // meet.
  World->ViewLocationsRenderedLastFrame.clear();
  AActor* Actor = SpawnMeshActor(FVector(0.0), {FName("AutoBlend_Small")});
  // Taken after the spawn, so only the two extra events are measured.
  const int32 Queued = Logic()->NumQueuedItems();
  Logic()->OnActorSpawned(Actor);
  Logic()->OnActorSpawned(Actor);
  EXPECT_EQ(Logic()->NumQueuedItems(), Queued);
  EXPECT_TRUE(Logic()->IsPending(Actor));
}

TEST_F(MeshBlendActivatorTest, DistanceSearchStopsAtTheFirstCloseActorAndRoundsFarOnes) {
  World->ViewLocationsRenderedLastFrame.clear();
  UMeshBlendActivatorLogic* L = Logic();
  AActor* Far = SpawnMeshActor(FVector(90000.0, 0.0, 0.0), {FName("AutoBlend_Small")});
  MeshOf(Far)->LastRenderTime = World->GetTimeSeconds();  // rendered now: weight 1
  // Goes straight into the actor queue, past the item stage, so the search sees exactly the
  // entries put here.
  L->ActorQueue.Append(UMeshBlendActivatorLogic::MakeActorInformation(Far));
  // True means that the search got through the queue within its budget.
  EXPECT_TRUE(L->FindDistance(World, FVector(0.0), FPlatformTime::Seconds() + 1.0));
  EXPECT_FLOAT_EQ(L->CurrentMaxRadius, 100000.0f) << "rounded up to a multiple of 20000";

  // Not rendered recently, the same actor weighs √11 times further.
  MeshOf(Far)->LastRenderTime = -1000.0;
  // Back to the largest float, so that the 100000 from the first search cannot pass for a new
  // result.
  L->CurrentMaxRadius = 3.402823466e+38f;
  EXPECT_TRUE(L->FindDistance(World, FVector(0.0), FPlatformTime::Seconds() + 1.0));
  // 90000 * √11 is about 298496, and the next multiple of 20000 is 300000.
  EXPECT_FLOAT_EQ(L->CurrentMaxRadius, 300000.0f);

  AActor* Near = SpawnMeshActor(FVector(15000.0, 0.0, 0.0), {FName("AutoBlend_Small")});
  MeshOf(Near)->LastRenderTime = World->GetTimeSeconds();
  // Drops the earlier entry so that Near comes first. Its 15000 rounds up to 20000, and Far, which
  // would give 300000, must not show in the result.
  L->ActorQueue.Reset();
  L->ActorQueue.Append(UMeshBlendActivatorLogic::MakeActorInformation(Near));
  L->ActorQueue.Append(UMeshBlendActivatorLogic::MakeActorInformation(Far));
  L->CurrentMaxRadius = 3.402823466e+38f;
  EXPECT_TRUE(L->FindDistance(World, FVector(0.0), FPlatformTime::Seconds() + 1.0));
  EXPECT_FLOAT_EQ(L->CurrentMaxRadius, 20000.0f);
}

TEST_F(MeshBlendActivatorTest, AnExhaustedBudgetStillMovesEveryStageOneEntryACall) {
  World->ViewLocationsRenderedLastFrame.clear();  // ticks leave the stages to the test
  TArray<AActor*> Actors;
  for (int32 I = 0; I < 3; ++I) Actors.push_back(SpawnMeshActor(FVector(10.0 * I, 0.0, 0.0), {FName("AutoBlend_Small")}));
  UMeshBlendActivatorLogic* L = Logic();
  // A deadline that has already passed: each stage has to make its progress before it looks at the
  // clock, or it would never finish on a slow frame.
  const double Past = FPlatformTime::Seconds() - 1.0;

  // Levels: one actor of the level per call.
  int32 Calls = 0;
  // The limit of 1000 calls ends the loop if the stage never reports that it is done, and the
  // check after it then fails.
  for (int32 Before = L->NumQueuedItems(); !L->ProcessNewLevels(Past) && Calls < 1000; ++Calls) {
    EXPECT_LE(L->NumQueuedItems(), Before + 1);
    Before = L->NumQueuedItems();
  }
  EXPECT_LT(Calls, 1000);
  EXPECT_EQ(L->NumQueuedLevels(), 0);

  // Items: one per call, the last call reporting the queue empty.
  while (L->NumQueuedItems() > 1) {
    // The loop stops at one remaining item because the call that takes the last one returns true
    // instead of false.
    const int32 Before = L->NumQueuedItems();
    EXPECT_FALSE(L->ProcessQueue(Past));
    EXPECT_EQ(L->NumQueuedItems(), Before - 1);
  }
  EXPECT_TRUE(L->ProcessQueue(Past));
  ASSERT_EQ(L->NumQueuedActors(), 3);

  // Actors: one finished per call.
  L->CurrentMaxRadius = 20000.0f;
  for (int32 Done = 1; Done <= 3; ++Done) {
    const bool bFinished = L->ProcessActors(World, FVector(0.0), FPlatformTime::Seconds(), Past);
    EXPECT_EQ(bFinished, Done == 3);
    int32 Count = 0;
    // Counts marks over all three actors, so the order in which they finish does not matter.
    for (AActor* Actor : Actors) Count += IsDone(Actor) ? 1 : 0;
    EXPECT_EQ(Count, Done);
  }
  EXPECT_EQ(L->NumPending(), 0);
}

TEST_F(MeshBlendActivatorTest, PooledActorsAreReexaminedWhenTheirInstancesChange) {
  AActor* Pool = SpawnMeshActor(FVector(0.0), {FName("AutoBlend_Small"), FName("AutoBlend_PooledActor")}, nullptr, true);
  auto* Instanced = Cast<UInstancedStaticMeshComponent>(MeshOf(Pool));
  Instanced->AddInstance(FTransform(FVector(0.0)));
  // Pooled actors are looked at every hundredth tick: the first look learns the instance count.
  TickFrames(100);
  ASSERT_TRUE(IsDone(Pool));
  Instanced->AddInstance(FTransform(FVector(10.0, 0.0, 0.0)));
  // A hundred ticks to reach the next look at pooled actors, and three more for the requeued actor
  // to pass through the stages.
  TickFrames(103);
  EXPECT_TRUE(IsDone(Pool));
  // Custom data is one flat array, instance index times floats per instance. Only with one float
  // each is index 1 the second instance, so this must hold before the next two checks mean
  // anything.
  ASSERT_EQ(Instanced->GetNumCustomDataFloats(), 1);
  EXPECT_GT(Instanced->PerInstanceSMCustomData[1], 0.0f) << "the new instance got a value";
  EXPECT_NE(Instanced->PerInstanceSMCustomData[0], Instanced->PerInstanceSMCustomData[1]);
}

TEST_F(MeshBlendActivatorTest, TaggingLibraryKeepsOneOptionAndRefreshes) {
  AActor* Actor = SpawnMeshActor(FVector(0.0), {FName("AutoBlend_Small"), FName("Keep"), FName("AutoBlend_Large")});
  TickFrames(3);
  ASSERT_TRUE(IsDone(Actor));

  UMeshBlendBPLibrary::SetBlendOptionOnActor(Actor, EAutoBlendOption::Medium);
  // Both old size tags are gone and the new one is appended, with the other tags in their old
  // order. The processed mark is still there because the refresh is only queued at this point.
  EXPECT_EQ(Actor->Tags, (TArray<FName>{FName("Keep"), HasData, FName("AutoBlend_Medium")}));
  EXPECT_EQ(Logic()->NumQueuedItems(), 1);
  TickFrames(3);
  EXPECT_FLOAT_EQ(ValueOf(Actor), 70.0f / 255.0f);

  // The option it already has: no rewrite, no refresh.
  UMeshBlendBPLibrary::SetBlendOptionOnActor(Actor, EAutoBlendOption::Medium);
  // 9 fits the enum's uint8 but names no option, and ForOption has no tag for it; the call must
  // leave the queue empty.
  UMeshBlendBPLibrary::SetBlendOptionOnActor(Actor, static_cast<EAutoBlendOption>(9));
  EXPECT_EQ(Logic()->NumQueuedItems(), 0);

  UMeshBlendBPLibrary::DisableBlendOnActor(Actor);
  TickFrames(3);
  // Disabling has to zero the value written earlier, whereas a soft refresh would have left it on
  // the component.
  EXPECT_FLOAT_EQ(ValueOf(Actor), 0.0f) << "the refresh is not soft";
  EXPECT_FALSE(IsDone(Actor));

  UMeshBlendBPLibrary::ClearBlendOptionFromActor(Actor);
  // The hard reset already took the processed mark, so removing the Disabled tag leaves only the
  // unrelated one.
  EXPECT_EQ(Actor->Tags, (TArray<FName>{FName("Keep")}));
  // Passes if it returns: a null actor has to be tolerated.
  UMeshBlendBPLibrary::SetBlendOptionOnActor(nullptr, EAutoBlendOption::Small);
}

TEST_F(MeshBlendActivatorTest, MeshUserDataIsMarkedDirtyOnlyWhenItChanges) {
  // Dirtiness is tracked for a package, so the mesh gets one of its own.
  UPackage* Package = CreatePackage("/Game/Tests/MeshBlendMesh");
  auto* Asset = NewObject<UStaticMesh>(Package, UStaticMesh::StaticClass(), FName("MeshBlendMesh"));
  UMeshBlendBPLibrary::SetBlendUserDataOnMesh(Asset, EAutoBlendOption::Large);
  auto* Data = Cast<UAutoBlendUserData>(Asset->GetAssetUserDataOfClass(UAutoBlendUserData::StaticClass()));
  ASSERT_NE(Data, nullptr);
  EXPECT_EQ(Data->AutoBlendOption, EAutoBlendOption::Large);
  EXPECT_TRUE(PackageDirty::IsPackageDirty(Package));
  // Cleared so that the next check can only see a mark made by the second, identical call.
  PackageDirty::ClearDirtyFlag(Package);
  UMeshBlendBPLibrary::SetBlendUserDataOnMesh(Asset, EAutoBlendOption::Large);
  EXPECT_FALSE(PackageDirty::IsPackageDirty(Package));
  UMeshBlendBPLibrary::SetBlendUserDataOnMesh(Asset, EAutoBlendOption::Small);
  // Read through the pointer from the first call, so the existing user data object must be updated
  // in place, not replaced.
  EXPECT_EQ(Data->AutoBlendOption, EAutoBlendOption::Small);
  UMeshBlendBPLibrary::ClearBlendUserDataFromMesh(Asset);
  EXPECT_EQ(Asset->GetAssetUserDataOfClass(UAutoBlendUserData::StaticClass()), nullptr);
  // Both objects were created outside the test world, so they are released for collection by hand.
  Asset->MarkAsGarbage();
  Package->MarkAsGarbage();
}

}  // namespace

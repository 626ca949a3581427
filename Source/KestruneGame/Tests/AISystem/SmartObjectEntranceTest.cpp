// The slot entrance search: which candidates a slot gives, their order, their validation against
// collision, the exit facing; the registered-slot search and the state-tree task on top of it.
#include <gtest/gtest.h>

#include "AI/GameplayInteraction.h"
#include "KestruneGame/AISystem/SmartObjects/QD_StateTree_FindSlotEntranceLocation.h"
#include "KestruneGame/AISystem/SmartObjects/Subsystem/SmartObjectValidationContextData.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "AI/SmartObjectComponent.h"
#include "Physics/ShapeComponent.h"
#include "Testing/NetTestFixture.h"
#include "World/World.h"

namespace {
// Serves both as an obstacle and, in the task test, as the user actor. The box is the root
// component, so the spawn location is the centre of the collision box.
class AEntranceTestWall : public AActor {
  QD_CLASS(AEntranceTestWall, AActor)
  AEntranceTestWall() { RootComponent = Shape = CreateDefaultSubobject<UBoxComponent>("Box"); }
  UBoxComponent* Shape = nullptr;
};
// The smart object component is the root, so slot positions follow the place where the actor is
// spawned: a station at X 1000 puts an entrance with offset -200 at X 800.
class AEntranceTestStation : public AActor {
  QD_CLASS(AEntranceTestStation, AActor)
  AEntranceTestStation() { SetRootComponent(SmartObject = CreateDefaultSubobject<USmartObjectComponent>("SmartObject")); }
  USmartObjectComponent* SmartObject = nullptr;
};
}  // namespace
QD_IMPLEMENT_CLASS(AEntranceTestWall, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(AEntranceTestStation, KestruneGameTests) {}

namespace {

// Builds one element of a slot's Data array. It is wrapped in FInstancedStruct because that array
// mixes struct types, and an entrance is later identified by its index among all of them.
FInstancedStruct Entrance(FVector Offset, ESmartObjectEntrancePriority Priority = ESmartObjectEntrancePriority::Normal,
                          bool bEntry = true, bool bExit = true, double Yaw = 0.0) {
  FSmartObjectSlotEntranceAnnotation Annotation;
  Annotation.Offset = Offset;
  Annotation.SelectionPriority = Priority;
  Annotation.bIsEntry = bEntry;
  Annotation.bIsExit = bExit;
  // The rotator takes pitch, yaw and roll in that order, so the middle value is the yaw.
  Annotation.Rotation = FRotator(0.0, Yaw, 0.0);
  return FInstancedStruct::Make(Annotation);
}

// Runs the search against a bare server world. Tests either pass a slot definition straight to the
// visitor through Visit, or register a real station and go through the subsystem.
class SmartObjectEntranceTest : public FNetTest {
 protected:
  FNetTestOptions GetNetOptions() const override {
    FNetTestOptions Options;
    // The search reads only the server world, so no client has to join.
    Options.NumClients = 0;
    return Options;
  }
  UWorld* World() const { return Net->GetServerWorld(); }
  // Collision checks only: no navigation, ground or trajectory.
  static FSmartObjectSlotEntranceLocationRequest OverlapOnly() {
    FSmartObjectSlotEntranceLocationRequest Request;
    // A filter has to be set even for plain collision checks: Init fails without one, as the last
    // test shows.
    Request.ValidationFilter = USmartObjectSlotValidationFilter::StaticClass();
    Request.bProjectNavigationLocation = Request.bTraceGroundLocation = Request.bCheckTransitionTrajectory = false;
    return Request;
  }
  // Every result the search gives for a slot at the origin.
  TArray<FSmartObjectSlotEntranceLocationResult> Visit(const FSmartObjectSlotDefinition& Slot,
                                                       const FSmartObjectSlotEntranceLocationRequest& Request,
                                                       FSmartObjectSlotEntranceHandle Selection = {}) {
    FSmartObjectValidationContextData Context;
    // EXPECT rather than ASSERT, because a gtest ASSERT returns void and this helper returns a
    // value.
    EXPECT_TRUE(Context.Init(World(), Request, nullptr));
    TArray<FSmartObjectSlotEntranceLocationResult> Results;
    // With the identity transform, each entrance offset is also its world location.
    VisitSlotEntranceLocations(World(), Context, Request, SlotHandle, Slot, FTransform::Identity, Selection,
                               [&](const FSmartObjectSlotEntranceLocationResult& R) {
                                 Results.push_back(R);
                                 // The return value tells the search whether to go on. Returning
                                 // true for each result collects the invalid ones too, where
                                 // AppendEntranceResult would stop at the first valid one.
                                 return true;
                               });
    return Results;
  }
  // Reduces results to the data indices, in visiting order. The slot itself becomes -1, since a
  // slot handle also carries an index and its 0 would look like the first entrance.
  static TArray<int32> Indices(const TArray<FSmartObjectSlotEntranceLocationResult>& Results) {
    TArray<int32> Out;
    for (const auto& R : Results) Out.push_back(R.EntranceHandle.Type == FSmartObjectSlotEntranceHandle::Slot ? -1 : R.EntranceHandle.Index);
    return Out;
  }
  // The extent is half the size. Callers set the centre's Z to the Z extent, so the wall stands on
  // Z 0: centre 100 with extent 100 reaches from 0 to 200.
  void SpawnWall(FVector Centre, FVector Extent) {
    World()->SpawnActor<AEntranceTestWall>(Centre, FRotator::ZeroRotator)->Shape->SetBoxExtent(Extent);
  }

  // An arbitrary handle: Visit passes the definition and transform itself, so this slot need not
  // be registered.
  FSmartObjectSlotHandle SlotHandle{FSmartObjectHandle{7}, 0};
  // Captures during the whole test and keeps earlier messages, so a check that a message is absent
  // must come before the run that logs it.
  FLogCapture Log;
};

TEST_F(SmartObjectEntranceTest, CandidatesFollowTheSelectionHandleAndTheEntryExitFlags) {
  FSmartObjectSlotDefinition Slot;
  // The user data at index 1 is no entrance but still takes up an index, so the entrances are 0,
  // 2, 3 and 4, and 1 is in none of the expected lists.
  Slot.Data = {Entrance(FVector(100, 0, 0)), FInstancedStruct::Make(FGameplayInteractionSlotUserData()),
               Entrance(FVector(200, 0, 0), ESmartObjectEntrancePriority::Normal, false, true),
               Entrance(FVector(300, 0, 0), ESmartObjectEntrancePriority::Normal, true, false),
               Entrance(FVector(400, 0, 0), ESmartObjectEntrancePriority::Normal, false, false)};
  FSmartObjectSlotEntranceLocationRequest Entry = OverlapOnly();
  FSmartObjectSlotEntranceLocationRequest Exit = OverlapOnly();
  Exit.LocationType = ESmartObjectSlotNavigationLocationType::Exit;
  struct FCase {
    const char* Name;
    const FSmartObjectSlotEntranceLocationRequest* Request;
    FSmartObjectSlotEntranceHandle Selection;
    TArray<int32> Expected;
  };
  // Index 4 has neither flag and still appears for both entry and exit: an entrance is dropped
  // only if it is marked for the other direction alone. A selection handle of the entrance kind
  // narrows the list to that index, while the slot kind appends the slot after the entrances.
  const TArray<FCase> Cases = {
      {"entry: the exit-only one is dropped", &Entry, {}, {0, 3, 4}},
      {"exit: the entry-only one is dropped", &Exit, {}, {0, 2, 4}},
      {"kind 1 keeps the entrance at its data index", &Entry, {SlotHandle, FSmartObjectSlotEntranceHandle::Entrance, 3}, {3}},
      {"kind 2 adds the slot", &Entry, {SlotHandle, FSmartObjectSlotEntranceHandle::Slot, 0}, {0, 3, 4, -1}},
  };
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    EXPECT_EQ(Indices(Visit(Slot, *Case.Request, Case.Selection)), Case.Expected);
  }

  // No entrances and no fallback: the visitor is never called; with the fallback, the slot.
  FSmartObjectSlotDefinition Bare;
  EXPECT_TRUE(Visit(Bare, Entry).empty());
  FSmartObjectSlotEntranceLocationRequest Fallback = OverlapOnly();
  Fallback.bUseSlotLocationAsFallback = true;
  EXPECT_EQ(Indices(Visit(Bare, Fallback)), TArray<int32>{-1});
}

TEST_F(SmartObjectEntranceTest, PriorityOrdersFirstThenDistanceOrAuthoredOrder) {
  FSmartObjectSlotDefinition Slot;
  Slot.Data = {Entrance(FVector(500, 0, 0)), Entrance(FVector(100, 0, 0)),
               Entrance(FVector(900, 0, 0), ESmartObjectEntrancePriority::High)};
  FSmartObjectSlotEntranceLocationRequest Request = OverlapOnly();
  // The High entrance comes first although it is the farthest; the two Normal ones keep their
  // order in Data, 500 before 100.
  EXPECT_EQ(Indices(Visit(Slot, Request)), (TArray<int32>{2, 0, 1}));
  Request.SelectMethod = FSmartObjectSlotEntrySelectionMethod::NearestToSearchLocation;
  // Distance now decides, but only within one priority: 100 goes before 500, and the High one at
  // 900 still leads.
  EXPECT_EQ(Indices(Visit(Slot, Request)), (TArray<int32>{2, 1, 0}));
}

TEST_F(SmartObjectEntranceTest, ExitFacingTurnsAroundIntoZeroTo360) {
  FSmartObjectSlotEntranceLocationRequest Exit = OverlapOnly();
  Exit.LocationType = ESmartObjectSlotNavigationLocationType::Exit;
  // An exit faces away from the slot, so the yaw gains 180 degrees and is wrapped: 90 gives 270,
  // and 270 gives 450, which becomes 90.
  for (const auto& [Yaw, Expected] : TArray<std::pair<double, double>>{{90.0, 270.0}, {270.0, 90.0}}) {
    FSmartObjectSlotDefinition Slot;
    Slot.Data = {Entrance(FVector(100, 0, 0), ESmartObjectEntrancePriority::Normal, true, true, Yaw)};
    const auto Results = Visit(Slot, Exit);
    // ASSERT, because the next line reads element 0.
    ASSERT_EQ(Num(Results), 1);
    EXPECT_NEAR(Results[0].Rotation.Yaw, Expected, 1e-6);
  }
  FSmartObjectSlotEntranceAnnotation Pitched;
  Pitched.Rotation = FRotator(-10.0, 0.0, 0.0);
  FSmartObjectSlotDefinition Slot;
  Slot.Data = {FInstancedStruct::Make(Pitched)};
  const auto Results = Visit(Slot, Exit);
  ASSERT_EQ(Num(Results), 1);
  // The pitch is not turned around, only wrapped into the same range: -10 becomes 350.
  EXPECT_NEAR(Results[0].Rotation.Pitch, 350.0, 1e-6);
}

TEST_F(SmartObjectEntranceTest, AnEntranceInAWallIsInvalidAndTheCollectorStopsAtTheFirstValid) {
  // Covers X 250 to 350, and so the first entrance at X 300.
  SpawnWall(FVector(300, 0, 100), FVector(50, 50, 100));
  FSmartObjectSlotDefinition Slot;
  // The blocked entrance has the highest priority, so it is tried before the free ones. Both
  // others are free, which leaves the third one unvisited if the search stops as it should.
  Slot.Data = {Entrance(FVector(300, 0, 0), ESmartObjectEntrancePriority::Highest), Entrance(FVector(-300, 0, 0)),
               Entrance(FVector(0, -300, 0))};
  const FSmartObjectSlotEntranceLocationRequest Request = OverlapOnly();
  FSmartObjectValidationContextData Context;
  ASSERT_TRUE(Context.Init(World(), Request, nullptr));
  TArray<FSmartObjectSlotEntranceLocationResult> Results;
  VisitSlotEntranceLocations(World(), Context, Request, SlotHandle, Slot, FTransform::Identity, {},
                             [&](const FSmartObjectSlotEntranceLocationResult& R) { return AppendEntranceResult(Results, R); });
  ASSERT_EQ(Num(Results), 2) << "the invalid one, then the first valid one";
  EXPECT_FALSE(Results[0].bIsValid);
  EXPECT_EQ(Results[0].Location, FVector(300, 0, 0)) << "an invalid candidate keeps its location";
  EXPECT_TRUE(Results[1].bIsValid);
  EXPECT_EQ(Results[1].EntranceHandle.Index, 1);

  // A slot whose own space is blocked makes every candidate invalid.
  FSmartObjectSlotDefinition Blocked = Slot;
  // This annotation makes the slot's own space part of the check, not just the space at each
  // entrance.
  Blocked.Data.push_back(FInstancedStruct::Make(FSmartObjectAnnotation_SlotUserCollision()));
  // Reaches only 30 units from the origin, so the entrances 300 units away at -X and -Y stay free
  // of it and can fail only through the slot's own check.
  SpawnWall(FVector(0, 0, 100), FVector(30, 30, 100));
  for (const auto& R : Visit(Blocked, Request)) EXPECT_FALSE(R.bIsValid);
}

TEST_F(SmartObjectEntranceTest, TheSubsystemAndTheTaskFindTheBestValidEntranceOfARegisteredSlot) {
  // Covers X 1250 to 1350, and so the entrance at offset 300 of a station at X 1000.
  SpawnWall(FVector(1300, 0, 100), FVector(50, 50, 100));
  auto* Definition = NewObject<USmartObjectDefinition>(World());
  Definition->Slots.resize(1);
  FSmartObjectSlotEntranceAnnotation Tagged;
  Tagged.Offset = FVector(-200, 0, 0);
  Tagged.Tags.AddTag(FGameplayTag::RequestGameplayTag("Character.Gurrow"));
  Definition->Slots[0].Data = {Entrance(FVector(300, 0, 0), ESmartObjectEntrancePriority::Highest), FInstancedStruct::Make(Tagged)};
  auto* Station = World()->SpawnActor<AEntranceTestStation>(FVector(1000, 0, 0), FRotator::ZeroRotator);
  Station->SmartObject->SetDefinition(Definition);
  USmartObjectSubsystem* Subsystem = USmartObjectSubsystem::GetCurrent(World());
  // Registration comes before the slot handle is built, because the handle is read back from the
  // component.
  ASSERT_TRUE(Subsystem->RegisterSmartObject(Station->SmartObject));
  const FSmartObjectSlotHandle Slot(Station->SmartObject->GetRegisteredHandle(), 0);

  FSmartObjectSlotEntranceLocationResult Found;
  ASSERT_TRUE(Subsystem->FindEntranceLocationForSlot(Slot, OverlapOnly(), Found));
  EXPECT_EQ(Found.EntranceHandle.Index, 1) << "the highest priority one stands in the wall";
  // The station's X 1000 plus the offset -200.
  EXPECT_EQ(Found.Location, FVector(800, 0, 0));

  // The task: its three input errors fail the state, the lookup writes the transform and tags.
  auto* User = World()->SpawnActor<AEntranceTestWall>(FVector(0, 0, 0), FRotator::ZeroRotator);
  auto* Tree = NewObject<UStateTree>(World());
  // The test keeps its own pointer so that Run can rewrite the inputs after the tree is compiled.
  auto Task = std::make_shared<FQD_StateTree_FindSlotEntranceLocation>();
  Tree->AddTask(Tree->AddState("Find"), Task);
  ASSERT_TRUE(Tree->Compile());
  // Performs one fresh start of the tree: it resets the task's data, fills in the inputs, and uses
  // new instance data so that nothing is carried over from an earlier run.
  auto Run = [&](const FSmartObjectSlotHandle& Reference, AActor* UserActor, UClass* Filter, FTransform* OutTransform) {
    Task->InstanceData = {};
    Task->InstanceData.ReferenceSlot = Reference;
    Task->InstanceData.UserActor = UserActor;
    Task->InstanceData.ValidationFilter = Filter;
    Task->InstanceData.ProjectNavigationLocation = Task->InstanceData.TraceGroundLocation = false;
    // Unlike the two switches above, this one sits on the task itself, so resetting InstanceData
    // does not touch it.
    Task->bCheckTransitionTrajectory = false;
    FStateTreeInstanceData Data;
    FStateTreeExecutionContext Context(*User, *Tree, Data);
    // Answers each external data request with the smart object subsystem, whatever the descriptor
    // asks for. If the task comes to need another kind of object, this callback has to look at the
    // descriptors.
    Context.SetCollectExternalDataCallback([&](const auto&, const auto*, const auto& Descs, TArray<UObject*>& Out) {
      Out.assign(Descs.size(), Subsystem);
      return true;
    });
    const EStateTreeRunStatus Status = Context.Start();
    if (OutTransform && Status == EStateTreeRunStatus::Running) {
      // The running copy holds the outputs.
      *OutTransform = static_cast<FQD_StateTree_FindSlotEntranceLocation&>(*Data.ActiveTasks[0]).InstanceData.EntranceTransform;
    }
    return Status;
  };
  // All three inputs are missing, yet only the slot error is logged: the task checks slot, user
  // and filter in that order and stops at the first failure. Each later run supplies one more
  // input to reach the next check.
  EXPECT_EQ(Run(FSmartObjectSlotHandle(), nullptr, nullptr, nullptr), EStateTreeRunStatus::Failed);
  EXPECT_TRUE(Log.Contains("[StateTreeTask_FindSlotNavigationLocation] Expected valid ReferenceSlot handle."));
  EXPECT_FALSE(Log.Contains("[StateTreeTask_FindSlotNavigationLocation] Expected valid UserActor handle."));
  EXPECT_EQ(Run(Slot, nullptr, nullptr, nullptr), EStateTreeRunStatus::Failed);
  EXPECT_TRUE(Log.Contains("[StateTreeTask_FindSlotNavigationLocation] Expected valid UserActor handle."));
  EXPECT_EQ(Run(Slot, User, nullptr, nullptr), EStateTreeRunStatus::Failed);
  EXPECT_TRUE(Log.Contains("[StateTreeTask_FindSlotNavigationLocation] No Validation Filter was set."));
  FTransform Transform;
  // The expected status is Running, not Succeeded: the task stays active after writing its
  // outputs.
  EXPECT_EQ(Run(Slot, User, USmartObjectSlotValidationFilter::StaticClass(), &Transform), EStateTreeRunStatus::Running);
  EXPECT_EQ(Transform.GetLocation(), FVector(800, 0, 0));
}

TEST_F(SmartObjectEntranceTest, TheValidationContextRefusesWhatItCannotResolve) {
  FSmartObjectValidationContextData Context;
  FSmartObjectSlotEntranceLocationRequest Request = OverlapOnly();
  Request.ValidationFilter = nullptr;
  EXPECT_FALSE(Context.Init(World(), Request, nullptr));
  // The user actor reads None because a null user was passed to Init.
  EXPECT_TRUE(Log.Contains("FSmartObjectValidationContextData::Init: Invalid validation filter for user actor None."));
  // Starting again from OverlapOnly brings the filter back, so the missing navigation data is the
  // only reason left to fail.
  Request = OverlapOnly();
  Request.bProjectNavigationLocation = true;
  EXPECT_FALSE(Context.Init(World(), Request, nullptr));
  EXPECT_TRUE(Log.Contains("FSmartObjectValidationContextData::Init: ProjectNavigationLocation is requested, expecting valid "
                           "navigation data, NavigationData is not set."));
}
}  // namespace

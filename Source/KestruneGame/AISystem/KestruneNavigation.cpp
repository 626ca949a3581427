/*
 * Sets up grid navigation for a character and carries the outcome of a move back to its listeners.
 * On restart, the navigation component reads its data asset, builds a path follower and registers
 * the character with a grid controller shared per generation asset. A move's outcome goes through
 * the active move task when there is one and directly otherwise, and both routes end in
 * ResetMoveState, which broadcasts the result and clears the move. Locations become tiles by
 * rounding down, and tiles become locations again as their lowest corner. The restart fills in the
 * follower and tile size that the later steps rely on.
 */
#include <cmath>

#include "KestruneGame/AISystem/KestruneAISubsystem.h"
#include "KestruneGame/AISystem/KestruneAITask_MoveTo.h"
#include "KestruneGame/AISystem/KestruneNavigationComponent.h"
#include "KestruneGame/AISystem/KestruneNavigationTypes.h"
#include "KestruneGame/AISystem/KestrunePathFollower.h"
#include "KestruneGame/AISystem/KestruneRuzavNavigation.h"
#include "KestruneGame/Character/CharacterPrimaryDataAsset.h"
#include "KestruneGame/Character/QD_CharacterBase.h"
#include "KestruneGame/FunctionLibraries/QD_CharacterFunctionLibrary.h"
#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "World/GameInstance.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UNavGenerationDataAsset, KestruneGame) {
  R.Property("GridTileSearches", &UNavGenerationDataAsset::GridTileSearches, CPF_Edit);
}
QD_IMPLEMENT_CLASS(UNavigationComponentDataAsset, KestruneGame) {
  using A = UNavigationComponentDataAsset;
  R.Property("PathFollower", &A::PathFollower, CPF_Edit);
  R.Property("NavGenerationDataAsset", &A::NavGenerationDataAsset, CPF_Edit);
  R.Property("UseBlockDetection", &A::UseBlockDetection, CPF_Edit);
  R.Property("BlockDetectionDistance", &A::BlockDetectionDistance, CPF_Edit);
  R.Property("BlockDetectionInterval", &A::BlockDetectionInterval, CPF_Edit);
  R.Property("BlockDetectionSampleCount", &A::BlockDetectionSampleCount, CPF_Edit);
}
// An empty body still registers the class with reflection; it just exposes no members.
QD_IMPLEMENT_CLASS(UKestrunePathFollower, KestruneGame) {}
QD_IMPLEMENT_CLASS(UQD_WorldGridController, KestruneGame) {}
QD_IMPLEMENT_CLASS(UKestruneRuzavNavigation, KestruneGame) {}
QD_IMPLEMENT_CLASS(UTileFunctionLibrary, KestruneGame) {}
QD_IMPLEMENT_CLASS(UKestruneAISubsystem, KestruneGame) {
  R.Property("PathFollowerClass", &UKestruneAISubsystem::PathFollowerClass);
}
QD_IMPLEMENT_CLASS(UKestruneAITask_MoveTo, KestruneGame) {}
QD_IMPLEMENT_CLASS(UKestruneNavigationComponent, KestruneGame) {
  using N = UKestruneNavigationComponent;
  R.Property("PathFollower", &N::PathFollower);
  R.Property("RequestId", &N::RequestId);
  R.Property("ActiveMoveTask", &N::ActiveMoveTask, CPF_Transient);
  R.Function("ReceiveOnPathFinished", &N::ReceiveOnPathFinished, FUNC_Native | FUNC_Event | FUNC_BlueprintEvent,
             {"Result"});
}

// ---- Types ----

namespace {
// Integer division in C++ truncates toward zero, which would merge the tiles on either side of the
// origin. The quotient is lowered by one when there is a remainder and the signs differ: -150 /
// 100 gives -1 with remainder -50, so the result is -2, while -200 / 100 stays -2. Divisor must
// not be zero.
int32 FloorDiv(int32 Value, int32 Divisor) {
  const int32 Q = Value / Divisor;
  return (Value % Divisor != 0 && ((Value < 0) != (Divisor < 0))) ? Q - 1 : Q;
}
// Clamps to the int32 range before the cast, because casting an out-of-range double is undefined
// behaviour.
int32 FloorToInt(double V) {
  const double F = std::floor(V);
  // The negated comparison also catches NaN, for which every ordered comparison is false, so NaN
  // comes out as INT32_MIN.
  if (!(F > -2147483648.0)) return INT32_MIN;
  if (!(F < 2147483647.0)) return INT32_MAX;
  return static_cast<int32>(F);
}
}  // namespace

// Floors twice, first to whole units and then to tiles, so negative coordinates keep tiles of
// equal width. With TileSize 100, X = -0.5 floors to -1 and then to tile -1, while X = 99.9 gives
// tile 0. A TileSize of zero returns a default tile instead of dividing by zero.
FKestruneTile FKestruneTile::FromLocation(const FVector& Location, int32 TileSize) {
  if (TileSize == 0) return {};
  return {FloorDiv(FloorToInt(Location.X), TileSize), FloorDiv(FloorToInt(Location.Y), TileSize),
          FloorDiv(FloorToInt(Location.Z), TileSize)};
}

// Derives Code from a raw flag word. Success, Blocked and OffPath must match the whole word, so
// one of them combined with another bit does not count as that result.
FPathFollowingResult::FPathFollowingResult(uint16 InFlags) : Flags(InFlags) {
  using namespace FPathFollowingResultFlags;
  if (Flags == Success) {
    Code = EPathFollowingResult::Success;
  } else if (Flags == Blocked) {
    Code = EPathFollowingResult::Blocked;
  } else if (Flags == OffPath) {
    Code = EPathFollowingResult::OffPath;
  } else if ((Flags & UserAbort) != 0 && (Flags & (Success | Blocked | OffPath)) == 0) {
    // An abort may carry extra detail bits, so only its own bit is tested, but it must not be
    // mixed with one of the three outcomes above. Such a mix falls through to Invalid.
    Code = EPathFollowingResult::Aborted;
  } else {
    Code = EPathFollowingResult::Invalid;
  }
}

// The reverse mapping, used when the caller already knows the code. A code without a flag of its
// own, such as Invalid, leaves Flags at 0.
FPathFollowingResult::FPathFollowingResult(EPathFollowingResult InCode) : Code(InCode) {
  using namespace FPathFollowingResultFlags;
  switch (InCode) {
    case EPathFollowingResult::Success: Flags = Success; break;
    case EPathFollowingResult::Blocked: Flags = Blocked; break;
    case EPathFollowingResult::OffPath: Flags = OffPath; break;
    case EPathFollowingResult::Aborted: Flags = UserAbort; break;
    default: Flags = 0; break;
  }
}

void UNavGenerationDataAsset::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  // The trace profiles sit inside a nested struct that the property registration above does not
  // list, so they are reported to the collector by hand.
  Collector.AddReferencedObject(NavGenerationData.TraceProfiles);
}

// ---- Path follower ----

void UKestrunePathFollower::Initialize(UKestruneNavigationComponent* InNavigationComponent, float InAgentHalfHeight,
                                       float InAgentRadius, bool InUseBlockDetection, float InBlockDetectionDistance,
                                       float InBlockDetectionInterval, int32 InBlockDetectionSampleCount,
                                       int32 InGridSize, int32 InTileSize, int32 InGridTileSearches) {
  NavigationComponent = InNavigationComponent;
  // Character stays null when there is no component or when its owner is not an ACharacter.
  Character = InNavigationComponent ? Cast<ACharacter>(InNavigationComponent->GetOwner()) : nullptr;
  AgentHalfHeight = InAgentHalfHeight;
  AgentRadius = InAgentRadius;
  AgentQuarterRadius = InAgentRadius * 0.25f;
  UseBlockDetection = InUseBlockDetection;
  BlockDetectionDistance = InBlockDetectionDistance;
  BlockDetectionInterval = InBlockDetectionInterval;
  BlockDetectionSampleCount = InBlockDetectionSampleCount;
  GridSize = InGridSize;
  TileSize = InTileSize;
  GridTileSearches = InGridTileSearches;
  // Clears the block detection history, so samples from an earlier setup cannot count toward a new
  // block. ResetPath leaves this history alone.
  LastSampleTime = 0.0;
  NextSampleIdx = 0;
  BlockedCount = 0;
  LocationSamples.clear();
  ResetPath();
}

// Drops the path and the pending input together, so no movement input outlives its path.
// ResetCount rises on every call, even when no path was held, and Initialize adds one as well.
void UKestrunePathFollower::ResetPath() {
  Path.reset();
  bHasPath = false;
  InputVector = FVector::ZeroVector;
  ++ResetCount;
}

// ---- Grid and Ruzav navigation ----

void UQD_WorldGridController::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  for (const auto& [Character, Tile] : RegisteredCharacters) Collector.AddReferencedObject(Character.Get());
}

void UKestruneRuzavNavigation::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  for (const auto& [Asset, Grid] : WorldGridControllers) {
    Collector.AddReferencedObject(Asset.Get());
    Collector.AddReferencedObject(Grid.Get());
  }
  for (const auto& [Character, Asset] : CharacterToNavGenerationDataAsset) {
    Collector.AddReferencedObject(Character.Get());
    Collector.AddReferencedObject(Asset.Get());
  }
}

UKestruneRuzavNavigation* UKestruneRuzavNavigation::Get(const UWorld* World) {
  return UWorld::GetSubsystem<UKestruneRuzavNavigation>(World);
}

// Finds the subsystem through the context object's world and does nothing if that or the character
// is invalid. DataAsset is stored unchecked, and registering a character again replaces its
// earlier asset.
void UKestruneRuzavNavigation::RegisterCharacterNavGenerationDataAsset(ACharacter* Character,
                                                                      UNavGenerationDataAsset* DataAsset,
                                                                      const UObject* WorldContextObject) {
  UKestruneRuzavNavigation* Navigation =
      IsValid(WorldContextObject) ? Get(WorldContextObject->GetWorld()) : nullptr;
  if (!IsValid(Navigation) || !IsValid(Character)) return;
  Navigation->CharacterToNavGenerationDataAsset[Character] = DataAsset;
}

// Returns the one controller kept per generation asset in the component's world, creating it on
// first request. Agents with the same asset therefore share a grid. Null comes back for a missing
// asset, component or subsystem.
UQD_WorldGridController* UKestruneRuzavNavigation::GetGridForAgent(UNavGenerationDataAsset* GenerationDataAsset,
                                                                   UKestruneNavigationComponent* NavigationComponent) {
  if (!GenerationDataAsset || !NavigationComponent) return nullptr;
  UKestruneRuzavNavigation* Navigation = Get(NavigationComponent->GetWorld());
  if (!Navigation) return nullptr;
  // Indexing inserts an empty entry for a new asset, and holding it by reference lets the
  // assignment below fill that same entry.
  TObjectPtr<UQD_WorldGridController>& Grid = Navigation->WorldGridControllers[GenerationDataAsset];
  if (!Grid) {
    Grid = NewObject<UQD_WorldGridController>(Navigation);
    // The sizes are copied only at creation, so a later change to the asset does not reach a
    // controller that already exists.
    Grid->GridSize = GenerationDataAsset->NavGenerationData.GridSize;
    Grid->TileSize = GenerationDataAsset->NavGenerationData.TileSize;
  }
  return Grid.Get();
}

// Gives the tile's lowest corner, not its centre. Levels below 1 count as 1, and the maths runs in
// double so large tile indices do not overflow int32. Tile (3, -2, 0) with TileSize 100 and Level
// 2 gives (600, -400, 0).
FVector UTileFunctionLibrary::GetWorldByTile(const FKestruneTile& Tile, int32 TileSize, int32 Level) {
  const double Size = double(TileSize) * std::max(1, Level);
  return FVector(Tile.X * Size, Tile.Y * Size, Tile.Z * Size);
}

// ---- AI subsystem and move task ----

void UKestruneAISubsystem::OnDefaultPathFollowerLoaded(UClass* LoadedClass) {
  // A null class or one not derived from UKestrunePathFollower clears the shared default, which
  // leaves OnOwnerRestart with only the component's own class to use.
  PathFollowerClass = LoadedClass && LoadedClass->IsChildOf(UKestrunePathFollower::StaticClass()) ? LoadedClass : nullptr;
}

void UKestruneAITask_MoveTo::FinishMove(int32 InRequestId, EPathFollowingResult Code) {
  // The task is marked finished before ResetMoveState runs, because that call broadcasts and its
  // handlers may look at the task.
  Result = Code;
  bFinished = true;
  if (UKestruneNavigationComponent* Navigation = NavigationComponent.Get()) {
    Navigation->ResetMoveState(InRequestId, FPathFollowingResult(Code));
  }
}

void UKestruneAITask_MoveTo::UpdateMove(const std::shared_ptr<FKestrunePath>& Path, const FVector&) {
  ++UpdateCount;
  // The id passed here has no effect, since ResetMoveState ignores its first argument.
  if (!Path) FinishMove(0, EPathFollowingResult::Invalid);
}

void UKestruneAITask_MoveTo::RecomputePath(const FVector& StartLocation) { RecomputedFrom.push_back(StartLocation); }

// ---- Navigation component ----

void UKestruneNavigationComponent::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
}

void UKestruneNavigationComponent::InitializeFromDataAsset() {
  // Without a matching asset on the owner both members end up null, and OnOwnerRestart then stops
  // early.
  auto* DataAsset = UQD_CharacterFunctionLibrary::GetComponentDataAssetByType<UNavigationComponentDataAsset>(GetOwner());
  NavigationDataAsset = DataAsset;
  NavGenerationDataAsset = DataAsset ? DataAsset->NavGenerationDataAsset.Get() : nullptr;
}

void UKestruneNavigationComponent::AddOnScreenNavigationStateMessage(const FString& Text, double Duration, int32 Key) {
  const UWorld* World = GetWorld();
  // A message replaces the previous one under the same key. Without a world its time stamp is 0.
  DebugMessages[Key] = {Text, Duration, World ? World->GetTimeSeconds() : 0.0};
}

void UKestruneNavigationComponent::OnOwnerRestart() {
  UQD_CharacterActorComponent::OnOwnerRestart();
  // Has to come first, since it fills the OwnerAsBaseCharacter that the next line dereferences.
  if (!CacheOwnerAsBaseCharacter()) return;
  AQD_CharacterBase* Owner = OwnerAsBaseCharacter.Get();
  // Only the authority goes on, so elsewhere this function creates no follower and registers
  // nothing with a grid.
  if (Owner->GetLocalRole() != ROLE_Authority) return;
  if (!NavigationDataAsset.IsValid()) InitializeFromDataAsset();
  UNavigationComponentDataAsset* DataAsset = NavigationDataAsset.Get();
  if (!DataAsset) return;
  UNavGenerationDataAsset* Generation = DataAsset->NavGenerationDataAsset.Get();
  if (!Generation) {
    AddOnScreenNavigationStateMessage("Has no NavGenerationDataAsset in its NavigationComponentDataAsset", -1.0, -1);
    return;
  }
  NavGenerationDataAsset = Generation;
  UClass* FollowerClass = nullptr;
  // The component's own follower class wins. The subsystem's shared default is consulted only when
  // that class is unset or of the wrong type.
  if (UClass* Own = DataAsset->PathFollower.Get(); Own && Own->IsChildOf(UKestrunePathFollower::StaticClass())) {
    FollowerClass = Own;
  } else if (UGameInstance* GameInstance = Owner->GetGameInstance()) {
    auto* AI = GameInstance->GetSubsystem<UKestruneAISubsystem>();
    UClass* Shared = AI ? AI->PathFollowerClass.Get() : nullptr;
    if (Shared && Shared->IsChildOf(UKestrunePathFollower::StaticClass())) FollowerClass = Shared;
  }
  const FNavGenerationData& Data = Generation->NavGenerationData;
  // With no usable class the follower and the component's sizes are left as they were, yet the
  // grid registration below still takes place. Each restart that finds a class builds a new
  // follower.
  if (FollowerClass) {
    PathFollower = NewObject<UKestrunePathFollower>(this, FollowerClass);
    GridSize = Data.GridSize;
    TileSize = Data.TileSize;
    // The agent's dimensions come from the generation data, not from the character's own capsule,
    // so they match the profile the grid is keyed by.
    PathFollower->Initialize(this, Data.GetCharacterCapsuleHalfHeight(false), Data.GetCharacterCapsuleRadius(false),
                             DataAsset->UseBlockDetection, DataAsset->BlockDetectionDistance,
                             DataAsset->BlockDetectionInterval, DataAsset->BlockDetectionSampleCount, GridSize, TileSize,
                             Generation->GridTileSearches);
  }
  UQD_WorldGridController* Grid = UKestruneRuzavNavigation::GetGridForAgent(Generation, this);
  NavigationGrid = Grid;
  if (IsValid(Owner) && IsValid(Grid)) {
    const FVector Feet = UQD_CharacterFunctionLibrary::GetFeetTransform(Owner).GetLocation();
    // Uses the feet rather than the actor's centre, so the tile is the one stood on. Feet at X =
    // -30 with a TileSize of 100 register as tile X -1.
    Grid->RegisteredCharacters[Owner] = FKestruneTile::FromLocation(Feet, Grid->TileSize);
    UKestruneRuzavNavigation::RegisterCharacterNavGenerationDataAsset(Owner, Generation, this);
  }
  const USceneComponent* Root = Owner->GetRootComponent();
  IdleLocation = Root ? Root->GetComponentLocation() : FVector::ZeroVector;
  if (!OwnerAsBaseCharacter.IsValid()) AddOnScreenNavigationStateMessage("On Restart...", -1.0, -1);
}

// The common end of a move; the request id is not looked at. The broadcast comes before the
// clearing, so handlers still see the old path, MoveState and ActiveMoveTask, and anything they
// write to those fields is overwritten straight after.
void UKestruneNavigationComponent::ResetMoveState(int32, const FPathFollowingResult& Result) {
  if (Result.Code == EPathFollowingResult::Success && PathFollower) {
    // A reached goal becomes the new idle location; after any other result the old one stays.
    if (GoalLocation) IdleLocation = *GoalLocation;
    AddOnScreenNavigationStateMessage("Idling", -1.0, -1);
  }
  OnMoveResult.Broadcast(static_cast<uint8>(Result.Code));
  MoveState = 0;
  if (PathFollower) PathFollower->ResetPath();
  ActiveMoveTask = nullptr;
}

// Fires the path-finished event before reading ActiveMoveTask, so a task changed by the event is
// the one that gets finished. With a valid task, ResetMoveState is reached through the task's
// FinishMove, otherwise it is called here.
void UKestruneNavigationComponent::FinishMoveRequest(EPathFollowingResult Code) {
  ReceiveOnPathFinished(static_cast<uint8>(Code));
  UKestruneAITask_MoveTo* Task = ActiveMoveTask.Get();
  if (!IsValid(Task)) {
    ResetMoveState(RequestId, FPathFollowingResult(Code));
    return;
  }
  Task->FinishMove(RequestId, Code);
}

void UKestruneNavigationComponent::UpdateMoveGoal(const FKestrunePathResult& PathResult, const FVector& Goal) {
  UKestruneAITask_MoveTo* Task = ActiveMoveTask.Get();
  if (!IsValid(Task)) {
    // The cast selects the flags constructor, so 3 is read as a flag word and Code is derived from
    // it rather than taken as an enum value.
    ResetMoveState(RequestId, FPathFollowingResult(uint16(3)));
    return;
  }
  if (PathResult.Path) {
    Task->UpdateMove(PathResult.Path, Goal);
    return;
  }
  const auto* Owner = OwnerAsBaseCharacter.Get();
  // With no path in the result, the task is asked to recompute from the owner's feet, or from the
  // world origin if the owner is gone.
  Task->RecomputePath(Owner ? UQD_CharacterFunctionLibrary::GetFeetTransform(Owner).GetLocation() : FVector::ZeroVector);
}

void UKestruneNavigationComponent::RepathFromTile(const std::optional<FKestruneTile>& TileResult) {
  UKestruneAITask_MoveTo* Task = ActiveMoveTask.Get();
  if (!IsValid(Task)) {
    ResetMoveState(RequestId, FPathFollowingResult(uint16(3)));
    return;
  }
  if (TileResult) {
    // The restart point is the tile's lowest corner at level 1: tile (4, -1, 0) with TileSize 100
    // gives (400, -100, 0). TileSize is the component's own copy, set when OnOwnerRestart creates
    // a follower.
    Task->RecomputePath(UTileFunctionLibrary::GetWorldByTile(*TileResult, TileSize, 1));
    return;
  }
  const auto* Owner = OwnerAsBaseCharacter.Get();
  Task->RecomputePath(Owner ? UQD_CharacterFunctionLibrary::GetFeetTransform(Owner).GetLocation() : FVector::ZeroVector);
}

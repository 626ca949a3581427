/*
 * Steers one character along a planned path on the side that has authority and helps it out when
 * it stays blocked. A move starts when FollowPlan accepts a plan, sets MoveState to 3 and hands
 * the plan to the path follower. TickComponent then feeds the follower fresh agent data and turns
 * its output into movement input. FinishMoveRequest, UpdateMoveGoal and RepathFromTile pass
 * results and re-plan requests on to the active move task, or end the move through ResetMoveState
 * when there is none. InitializeNavigation has to succeed first, since it creates the follower and
 * finds the grid that stuck handling works on.
 */
#include "KestruneGame/AISystem/KestruneNavigationComponent.h"

#include <cmath>

#include "Framework/DebugDrawRecorder.h"
#include "KestruneGame/AISystem/KestruneAIController.h"
#include "KestruneGame/AISystem/KestruneAISubsystem.h"
#include "KestruneGame/AISystem/KestruneAITask_MoveTo.h"
#include "KestruneGame/AISystem/KestruneNavGrid.h"
#include "KestruneGame/AISystem/KestruneRuzavNavigation.h"
#include "KestruneGame/Character/CharacterPrimaryDataAsset.h"
#include "KestruneGame/Character/QD_CharacterBase.h"
#include "KestruneGame/Character/QD_CharacterFunctionLibrary.h"
#include "KestruneGame/AISystem/KestruneNavigationDeveloperSettings.h"
#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "Physics/ShapeComponent.h"
#include "World/GameInstance.h"
#include "World/World.h"

QD_IMPLEMENT_STRUCT(FNavigationOnScreenMessages, KestruneGame) {
  QD_PROPERTY(R, TextToDisplay);
  QD_PROPERTY(R, Duration);
  QD_PROPERTY(R, TimeAdded);
}

QD_IMPLEMENT_CLASS(UKestruneNavigationComponent, KestruneGame) {
  QD_PROPERTY(R, PathFollower);
  QD_PROPERTY(R, RequestId);
  QD_PROPERTY(R, DebugMessages);
  // Transient, because a running task has meaning only during play and must not be saved with the
  // component.
  QD_PROPERTY(R, ActiveMoveTask, CPF_Transient);
  QD_FUNCTION(R, ReceiveOnPathFinished, FUNC_Native | FUNC_Event | FUNC_BlueprintEvent,
             {"Result"});
  QD_FUNCTION(R, AddOnScreenNavigationStateMessage, FUNC_Native,
             {"Text", "Duration", "Key"});
  QD_FUNCTION(R, RemoveOnScreenNavigationStateMessage, FUNC_Native, {"Key"});
}

UKestruneNavigationComponent::UKestruneNavigationComponent() {
  PrimaryComponentTick.bCanEverTick = true;
  PrimaryComponentTick.bStartWithTickEnabled = true;
}

void UKestruneNavigationComponent::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
}

// A task that is already marked for destruction comes back as null, so callers need only a null
// test.
UKestruneAITask_MoveTo* UKestruneNavigationComponent::GetMoveTask() const {
  UKestruneAITask_MoveTo* Task = ActiveMoveTask.Get();
  return IsValid(Task) ? Task : nullptr;
}

AKestruneAIController* UKestruneNavigationComponent::GetAIController() const { return AIController.Get(); }

UQD_WorldGridController* UKestruneNavigationComponent::GetWorldGridController() const {
  return WorldGridController.Get();
}

void UKestruneNavigationComponent::SetMoveTask(UKestruneAITask_MoveTo* Task) { ActiveMoveTask = Task; }

// Without an asset both weak pointers end up empty, which InitializeNavigation reads as a start
// that has to wait.
void UKestruneNavigationComponent::InitializeFromDataAsset() {
  auto* DataAsset = UQD_CharacterFunctionLibrary::GetComponentDataAssetByType<UNavigationComponentDataAsset>(GetOwner());
  NavigationDataAsset = DataAsset;
  NavGenerationDataAsset = DataAsset ? DataAsset->NavGenerationDataAsset.Get() : nullptr;
}

// A key holds one message: a second call with the same key replaces text, duration and time. Key
// -1 with duration -1.0 is the state line.
void UKestruneNavigationComponent::AddOnScreenNavigationStateMessage(const FString& Text, double Duration, int32 Key) {
  const UWorld* World = GetWorld();
  DebugMessages[Key] = {Text, Duration, World ? World->GetTimeSeconds() : 0.0};
}

void UKestruneNavigationComponent::RemoveOnScreenNavigationStateMessage(int32 Key) { DebugMessages.erase(Key); }

// Key and duration must both match, so a timed message stored under key -1 is not taken for the
// state line.
FString UKestruneNavigationComponent::GetStateLine() const {
  const auto It = DebugMessages.find(-1);
  return It != DebugMessages.end() && It->second.Duration == -1.0 ? It->second.TextToDisplay : FString();
}

FVector UKestruneNavigationComponent::GetFeetLocation() const {
  const auto* Owner = Cast<ACharacter>(GetOwner());
  return Owner ? UQD_CharacterFunctionLibrary::GetFeetTransform(Owner).GetLocation() : FVector::ZeroVector;
}

void UKestruneNavigationComponent::BeginPlay() {
  Super::BeginPlay();
  InitializeNavigation();
}

void UKestruneNavigationComponent::OnOwnerRestart() {
  UQD_CharacterActorComponent::OnOwnerRestart();
  InitializeNavigation();
  // The controller may have come with the restart.
  if (auto* Owner = Cast<APawn>(GetOwner()); Owner && Owner->HasAuthority() && !AIController.IsValid()) {
    AIController = Cast<AKestruneAIController>(Owner->GetController());
  }
}

// Leaves without setting the flag while the owner, its authority or one of the two data assets is
// lacking, so a later restart can try again. The reason for a lacking asset is left in the state
// line.
void UKestruneNavigationComponent::InitializeNavigation() {
  if (bNavigationInitialized) return;
  if (!CacheOwnerAsBaseCharacter()) return;
  AQD_CharacterBase* Owner = OwnerAsBaseCharacter.Get();
  if (Owner->GetLocalRole() != ROLE_Authority) return;
  if (!NavigationDataAsset.IsValid()) InitializeFromDataAsset();
  UNavigationComponentDataAsset* DataAsset = NavigationDataAsset.Get();
  if (!DataAsset) {
    AddOnScreenNavigationStateMessage("Has no NavigationComponentDataAsset in its CharacterPrimaryDataAsset", -1.0, -1);
    return;
  }
  UNavGenerationDataAsset* Generation = DataAsset->NavGenerationDataAsset.Get();
  if (!Generation) {
    AddOnScreenNavigationStateMessage("Has no NavGenerationDataAsset in its NavigationComponentDataAsset", -1.0, -1);
    return;
  }
  // Set only once both assets are found. From here on a repeated call returns at the top, so the
  // follower is not created twice.
  bNavigationInitialized = true;
  NavGenerationDataAsset = Generation;
  AIController = Cast<AKestruneAIController>(Owner->GetController());
  // The character's own follower class wins. The subsystem's shared class is used only if that one
  // is unset or not a UKestrunePathFollower. If neither fits, the start still goes on and
  // registers the character, but PathFollower stays null and FollowPlan answers with Invalid.
  UClass* FollowerClass = nullptr;
  if (UClass* Own = DataAsset->PathFollower.Get(); Own && Own->IsChildOf(UKestrunePathFollower::StaticClass())) {
    FollowerClass = Own;
  } else if (UGameInstance* GameInstance = Owner->GetGameInstance()) {
    auto* AI = GameInstance->GetSubsystem<UKestruneAISubsystem>();
    UClass* Shared = AI ? AI->PathFollowerClass.Get() : nullptr;
    if (Shared && Shared->IsChildOf(UKestrunePathFollower::StaticClass())) FollowerClass = Shared;
  }
  const FNavGenerationData& Data = Generation->NavGenerationData;
  if (FollowerClass) {
    PathFollower = NewObject<UKestrunePathFollower>(this, FollowerClass);
    GridSize = Data.GridSize;
    TileSize = Data.TileSize;
    PathFollower->Initialize(this, Data.GetCharacterCapsuleHalfHeight(false), Data.GetCharacterCapsuleRadius(false),
                             DataAsset->UseBlockDetection, DataAsset->BlockDetectionDistance,
                             DataAsset->BlockDetectionInterval, DataAsset->BlockDetectionSampleCount, GridSize, TileSize,
                             Generation->GridTileSearches);
  }
  UQD_WorldGridController* Grid = UKestruneRuzavNavigation::GetWorldGridController(Generation, this);
  WorldGridController = Grid;
  if (IsValid(Owner) && IsValid(Grid)) {
    Grid->RegisterCharacter(Owner);
    UKestruneRuzavNavigation::RegisterCharacterAsset(Owner, Generation, this);
  }
  // Gives RecoverFromStuck a target to plan towards before any goal has been reached; later only a
  // successful move changes it.
  const USceneComponent* Root = Owner->GetRootComponent();
  GoalLocation = Root ? Root->GetComponentLocation() : FVector::ZeroVector;
  if (!OwnerAsBaseCharacter.IsValid()) AddOnScreenNavigationStateMessage("On Restart...", -1.0, -1);
}

// Takes back both registrations made at the start, the grid's and the one in the
// character-to-asset map, so neither keeps an entry for a character that has left play. Erasing an
// owner that was not registered does nothing.
void UKestruneNavigationComponent::EndPlay(const EEndPlayReason::Type EndPlayReason) {
  if (auto* Owner = Cast<ACharacter>(GetOwner())) {
    if (UQD_WorldGridController* Grid = WorldGridController.Get()) Grid->RegisteredCharacters.erase(Owner);
    UKestruneRuzavNavigation* Ruzav = UKestruneRuzavNavigation::Get(this);
    if (UKestruneNavGridSystemController* System = Ruzav ? Ruzav->NavGridSystemController.Get() : nullptr) {
      System->CharacterToNavGenerationDataAsset.erase(Owner);
    }
  }
  Super::EndPlay(EndPlayReason);
}

// Starts from a default value, so nothing from the previous tick is carried over. Both tiles are
// worked out from the feet, not from the actor's origin.
void UKestruneNavigationComponent::RefreshAgentData() {
  AgentData = FAgentMovementData();
  AgentData.CurrentLocation = GetFeetLocation();
  const AActor* Owner = GetOwner();
  const USceneComponent* Root = Owner ? Owner->GetRootComponent() : nullptr;
  AgentData.ForwardVector = Root ? Root->GetForwardVector() : FVector::ZeroVector;
  AgentData.CurrentTile = UTileFunctionLibrary::GetTileByWorld(AgentData.CurrentLocation, TileSize);
  AgentData.CurrentGridTile = UTileFunctionLibrary::GetGridTileByWorld(AgentData.CurrentLocation, GridSize, TileSize);
}

void UKestruneNavigationComponent::TickComponent(float DeltaTime, ELevelTick TickType,
                                                 FActorComponentTickFunction* ThisTickFunction) {
  Super::TickComponent(DeltaTime, TickType, ThisTickFunction);
  auto* Owner = Cast<ACharacter>(GetOwner());
  if (!IsValid(Owner) || !Owner->HasAuthority()) return;
  if (PathFollower && MoveState == 3 && GetMoveTask()) {
    RefreshAgentData();
    // While movement is not allowed the follower is not ticked and no input is added, but
    // MoveState and the task stay as they are, so the move goes on once it is allowed again.
    const bool bAllowed = UKestruneRuzavNavigation::AllowedToMove();
    if (bAllowed) PathFollower->Tick(AgentData, DeltaTime);
    FVector Direction = PathFollower ? PathFollower->InputVector : FVector::ZeroVector;
    const double L2 = Direction.SizeSquared();
    // Compares the squared length, so 1e-8 stands for a length of 0.0001; anything shorter becomes
    // zero instead of being blown up by the division. Otherwise the vector is brought to length
    // one: (3, 4, 0) has L2 = 25 and becomes (0.6, 0.8, 0). Speed is left to InputScale.
    if (L2 < 1e-8) {
      Direction = FVector::ZeroVector;
    } else if (L2 != 1.0) {
      Direction /= std::sqrt(L2);
    }
    // Owner and follower are tested again because the follower's Tick has run in between.
    if (bAllowed && IsValid(Owner) && PathFollower) Owner->AddMovementInput(Direction, PathFollower->InputScale, false);
  }
  DrawNavigationState(DeltaTime);
}

// Timed messages also expire in here, so while drawing is switched off they stay in the map until
// they are replaced or removed by key.
void UKestruneNavigationComponent::DrawNavigationState(float DeltaTime) {
  if (!UKestruneRuzavNavigation::DrawNavigationState()) return;
  const UWorld* World = GetWorld();
  const double Now = World ? World->GetTimeSeconds() : 0.0;
  FString StateLine;
  TArray<FString> Further;
  // Keys are gathered first and erased after the loop, since erasing from the map while iterating
  // over it would invalidate the iterator.
  TArray<int32> Expired;
  for (const auto& [Key, Message] : DebugMessages) {
    if (Key == -1 && Message.Duration == -1.0) {
      StateLine = Message.TextToDisplay;
      continue;
    }
    Further.push_back(Message.TextToDisplay);
    // A message added at 10 with duration 2 is still kept at 12.0 and goes at the first draw after
    // that, where it is shown one last time. A negative duration does not expire.
    if (Message.Duration >= 0.0 && Message.TimeAdded + Message.Duration < Now) Expired.push_back(Key);
  }
  for (int32 Key : Expired) DebugMessages.erase(Key);
  const auto* Owner = Cast<AQD_CharacterBase>(GetOwner());
  FString Text = Owner ? Owner->GetCharacterTag().ToString() : FString();
  Text += "\n" + StateLine + "\n";
  for (size_t I = 0; I < Further.size(); ++I) Text += (I ? "\n" : "") + Further[I];
  // Comes after the expiry above, so messages are cleared on a dedicated server too, although
  // nothing is drawn there.
  if (!World || World->GetNetMode() == NM_DedicatedServer || !Owner) return;
  DrawDebugString(World, Owner->GetActorLocation(), Text, FColor::Yellow, DeltaTime);
  LastTextLocation = Owner->GetActorLocation();
}

void UKestruneNavigationComponent::FollowPlan(const std::shared_ptr<FNavGridPathPlan>& Plan, int32 InRequestId) {
  // An id of -1 on either side refuses the plan, and 0 on either side matches any other id. With
  // RequestId 5 a plan for 4 is dropped silently, while a plan for 5 or 0 is followed.
  if (RequestId == -1 || InRequestId == -1 || (RequestId != InRequestId && RequestId != 0 && InRequestId != 0)) return;
  // Without a follower the move fails at once: the script event fires first, then the task is
  // told, or the state is reset directly if there is no task.
  if (!PathFollower) {
    ReceiveOnPathFinished(uint8(EPathFollowingResult::Invalid));
    if (UKestruneAITask_MoveTo* Task = GetMoveTask()) {
      Task->FinishMove(RequestId, EPathFollowingResult::Invalid);
    } else {
      ResetMoveState(RequestId, FPathFollowingResult(EPathFollowingResult::Invalid));
    }
    return;
  }
  RefreshAgentData();
  // Set before Start, so that a reset happening during Start would not be overwritten with 3
  // afterwards.
  MoveState = 3;
  AddOnScreenNavigationStateMessage("Moving", -1.0, -1);
  PathFollower->Start(Plan, Request, AgentData);
}

// The id is not used. Only a success moves GoalLocation, so a failed or aborted move keeps the
// earlier one.
void UKestruneNavigationComponent::ResetMoveState(int32, const FPathFollowingResult& Result) {
  if (Result.Code == EPathFollowingResult::Success && PathFollower) {
    if (Request.Goal) GoalLocation = *Request.Goal;
    AddOnScreenNavigationStateMessage("Idling", -1.0, -1);
  }
  // Listeners are called before the state is cleared, so they still see the old MoveState and move
  // task.
  OnMoveResult.Broadcast(static_cast<uint8>(Result.Code));
  MoveState = 0;
  if (PathFollower) PathFollower->ResetPath();
  ActiveMoveTask = nullptr;
}

// The task is looked up after the script event, so a change made by the event's handler is taken
// into account. With an unfinished task this method does not reset anything itself; it only hands
// the result to the task.
void UKestruneNavigationComponent::FinishMoveRequest(EPathFollowingResult Code) {
  ReceiveOnPathFinished(static_cast<uint8>(Code));
  UKestruneAITask_MoveTo* Task = GetMoveTask();
  if (!Task || Task->IsFinished()) {
    ResetMoveState(RequestId, FPathFollowingResult(Code));
    return;
  }
  Task->FinishMove(RequestId, Code);
}

// The tile argument is ignored. A set part is passed to the task with its tile; otherwise the path
// is computed anew from the feet. Without a task the move ends as Aborted.
void UKestruneNavigationComponent::UpdateMoveGoal(const std::optional<FPartAndTile>& PartAndTile, const FKestruneTile&) {
  UKestruneAITask_MoveTo* Task = GetMoveTask();
  if (!Task) {
    ResetMoveState(RequestId, FPathFollowingResult(EPathFollowingResult::Aborted));
    return;
  }
  if (PartAndTile && PartAndTile->first) {
    Task->UpdateMove(PartAndTile->first, PartAndTile->second);
    return;
  }
  Task->RecomputePath(GetFeetLocation());
}

// A given tile makes the new path start at that tile's world position, even if the character
// stands elsewhere.
void UKestruneNavigationComponent::RepathFromTile(const std::optional<FKestruneTile>& Tile) {
  UKestruneAITask_MoveTo* Task = GetMoveTask();
  if (!Task) {
    ResetMoveState(RequestId, FPathFollowingResult(EPathFollowingResult::Aborted));
    return;
  }
  Task->RecomputePath(Tile ? UTileFunctionLibrary::GetWorldByTile(*Tile, TileSize, true) : GetFeetLocation());
}

// Newest first: the sixteenth tile pushes out the oldest one at the back.
void UKestruneNavigationComponent::AddRecentTile(const FKestruneTile& Tile) {
  RecentTiles.insert(RecentTiles.begin(), Tile);
  if (RecentTiles.size() > size_t(MaxRecentTiles)) RecentTiles.pop_back();
}

// Counts reports per tile. Once the limit is reached, or at once with bForce, the tile is taken
// out of the grid, and recovery starts if the trouble has lasted longer than the threshold.
void UKestruneNavigationComponent::MarkTileAsStuck(const FKestruneTile& Tile, bool bForce) {
  UQD_WorldGridController* Grid = WorldGridController.Get();
  if (!IsValid(Grid)) return;
  const UWorld* World = GetWorld();
  const double Now = World ? World->GetTimeSeconds() : 0.0;
  // Creates a zeroed entry for a tile not seen before, which is why a count of 0 below means a
  // first mark.
  FNonNavigatableTileData& Entry = StuckTiles[Tile];
  const int32 OldCount = Entry.Count;
  // A first mark has no earlier time: it counts from now.
  const double Previous = OldCount > 0 ? Entry.TimeLastAccessed : Now;
  ++Entry.Count;
  // Marks in a row on one tile keep the first time, so the span covers the whole stay. With a
  // limit of 3 and marks at 10, 12 and 14, Previous is still 10 at the third and the span is 4. A
  // report for another tile in between lets the next mark renew the time.
  if (!LastReportedTile || !(*LastReportedTile == Tile) || OldCount == 0) Entry.TimeLastAccessed = Now;
  LastReportedTile = Tile;
  const UKestruneNavigationDeveloperSettings* Settings = UKestruneNavigationDeveloperSettings::Get();
  if (Entry.Count < Settings->MarkCountUntilTileRemoval && !bForce) return;
  // The tile leaves navigation, so its counter goes too: the map stays as small as the
  // tiles still in play.
  StuckTiles.erase(Tile);
  // Entry refers to the erased element and must not be used from here on; Previous was copied for
  // that reason. Removing the tile first lets the recovery plan on the changed grid.
  Grid->RemoveBlockedTile(Tile);
  if (Now - Previous > Settings->StuckTeleportTimeThreshold) RecoverFromStuck();
}

// Goes from the newest tile to the oldest. Each is removed before it is tried, so the loop ends
// and a failed tile is not tried twice; after a success the older ones remain. With no valid grid
// the list is simply emptied and the result is false.
bool UKestruneNavigationComponent::RecoverFromStuck() {
  UQD_WorldGridController* Grid = WorldGridController.Get();
  UNavGenerationDataAsset* Profile = NavGenerationDataAsset.Get();
  while (!RecentTiles.empty()) {
    const FKestruneTile Tile = RecentTiles.front();
    RecentTiles.erase(RecentTiles.begin());
    if (!IsValid(Grid)) continue;
    const FVector Centre = UTileFunctionLibrary::GetWorldByTile(Tile, TileSize, true);
    const FNavGridPathPlan Plan = NavGridPathPlanner::PlanPath(this, Centre, GoalLocation, Profile, Grid);
    if (!Plan.IsValidForFollowing()) continue;
    const std::optional<FKestruneTile> Valid = NavGridPathPlanner::GetClosestValidTile(*Grid, Centre);
    if (!Valid) continue;
    const FVector ValidCentre = UTileFunctionLibrary::GetWorldByTile(*Valid, TileSize, true);
    UKestruneNavGrid* NavGrid = Grid->GetGridByWorld(ValidCentre);
    // The shared pointer is held to keep the tile map alive while the iterator and Data point into
    // it.
    const std::shared_ptr<const FPathTileMap> Map = NavGrid ? NavGrid->PathTileMap : nullptr;
    const auto It = Map ? Map->find(*Valid) : FPathTileMap::const_iterator();
    // Map is tested first, so the default iterator used for a null map is not compared.
    if (!Map || It == Map->end()) continue;
    const FKestrunePathTileData& Data = It->second;
    std::optional<FVector> Best;
    // Points and surface types are paired by index; stopping at the shorter array keeps both reads
    // in range.
    for (size_t I = 0; I < Data.ImpactPointLocations.size() && I < Data.SurfaceTypes.size(); ++I) {
      if (Data.SurfaceTypes[I] != ETileSurfaceType::Walkable) continue;
      // Picks the walkable point nearest to the recent tile's own position, not to the closest
      // valid tile's. On a tie the earlier point stays.
      if (!Best || FVector::Dist(Data.ImpactPointLocations[I], Centre) < FVector::Dist(*Best, Centre)) {
        Best = Data.ImpactPointLocations[I];
      }
    }
    auto* Owner = Cast<ACharacter>(GetOwner());
    if (!Best || !IsValid(Owner)) continue;
    const UCapsuleComponent* Capsule = Owner->GetCapsuleComponent();
    // The point lies on the surface, while a character's location is the middle of its capsule.
    // With a half height of 88, a point at Z 100 gives a target Z of 188; without this the capsule
    // would sit half in the ground.
    const double Raise = Capsule ? Capsule->GetScaledCapsuleHalfHeight() : 0.0;
    // A refused teleport does not end the search; the next older tile is tried.
    if (Owner->TeleportTo(*Best + FVector(0, 0, Raise), Owner->GetActorRotation(), false, true)) return true;
  }
  return false;
}

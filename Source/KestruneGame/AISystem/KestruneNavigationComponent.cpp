#include "KestruneGame/AISystem/KestruneNavigationComponent.h"

#include <cmath>

#include "KestruneGame/AISystem/KestruneAISubsystem.h"
#include "KestruneGame/AISystem/KestruneAITask_MoveTo.h"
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

QD_IMPLEMENT_CLASS(UKestruneNavigationComponent, KestruneGame) {
  using N = UKestruneNavigationComponent;
  QD_PROPERTY(R, PathFollower);
  QD_PROPERTY(R, RequestId);
  QD_PROPERTY(R, ActiveMoveTask, CPF_Transient);
  R.Function("ReceiveOnPathFinished", &N::ReceiveOnPathFinished, FUNC_Native | FUNC_Event | FUNC_BlueprintEvent,
             {"Result"});
}

// ---- Navigation component ----

void UKestruneNavigationComponent::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
}

void UKestruneNavigationComponent::InitializeFromDataAsset() {
  auto* DataAsset = UQD_CharacterFunctionLibrary::GetComponentDataAssetByType<UNavigationComponentDataAsset>(GetOwner());
  NavigationDataAsset = DataAsset;
  NavGenerationDataAsset = DataAsset ? DataAsset->NavGenerationDataAsset.Get() : nullptr;
}

void UKestruneNavigationComponent::AddOnScreenNavigationStateMessage(const FString& Text, double Duration, int32 Key) {
  const UWorld* World = GetWorld();
  DebugMessages[Key] = {Text, Duration, World ? World->GetTimeSeconds() : 0.0};
}

void UKestruneNavigationComponent::OnOwnerRestart() {
  UQD_CharacterActorComponent::OnOwnerRestart();
  if (!CacheOwnerAsBaseCharacter()) return;
  AQD_CharacterBase* Owner = OwnerAsBaseCharacter.Get();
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
  NavigationGrid = Grid;
  if (IsValid(Owner) && IsValid(Grid)) {
    Grid->RegisterCharacter(Owner);
    UKestruneRuzavNavigation::RegisterCharacterAsset(Owner, Generation, this);
  }
  const USceneComponent* Root = Owner->GetRootComponent();
  IdleLocation = Root ? Root->GetComponentLocation() : FVector::ZeroVector;
  if (!OwnerAsBaseCharacter.IsValid()) AddOnScreenNavigationStateMessage("On Restart...", -1.0, -1);
}

void UKestruneNavigationComponent::ResetMoveState(int32, const FPathFollowingResult& Result) {
  if (Result.Code == EPathFollowingResult::Success && PathFollower) {
    if (GoalLocation) IdleLocation = *GoalLocation;
    AddOnScreenNavigationStateMessage("Idling", -1.0, -1);
  }
  OnMoveResult.Broadcast(static_cast<uint8>(Result.Code));
  MoveState = 0;
  if (PathFollower) PathFollower->ResetPath();
  ActiveMoveTask = nullptr;
}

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
    ResetMoveState(RequestId, FPathFollowingResult(uint16(3)));
    return;
  }
  if (PathResult.Path) {
    Task->UpdateMove(PathResult.Path, Goal);
    return;
  }
  const auto* Owner = OwnerAsBaseCharacter.Get();
  Task->RecomputePath(Owner ? UQD_CharacterFunctionLibrary::GetFeetTransform(Owner).GetLocation() : FVector::ZeroVector);
}

void UKestruneNavigationComponent::RepathFromTile(const std::optional<FKestruneTile>& TileResult) {
  UKestruneAITask_MoveTo* Task = ActiveMoveTask.Get();
  if (!IsValid(Task)) {
    ResetMoveState(RequestId, FPathFollowingResult(uint16(3)));
    return;
  }
  if (TileResult) {
    Task->RecomputePath(UTileFunctionLibrary::GetWorldByTile(*TileResult, TileSize, true));
    return;
  }
  const auto* Owner = OwnerAsBaseCharacter.Get();
  Task->RecomputePath(Owner ? UQD_CharacterFunctionLibrary::GetFeetTransform(Owner).GetLocation() : FVector::ZeroVector);
}

#pragma once
// Moves a character along the Ruzav tile navigation. Here: its start when the owner restarts
// (the path follower and the grid registration), and the handlers that end or re-aim a move.

#include <memory>
#include <optional>

#include "KestruneGame/AISystem/KestruneNavigationTypes.h"
#include "KestruneGame/Character/QD_CharacterActorComponent.h"
#include "Object/Delegates.h"

class UKestruneAITask_MoveTo;
class UKestrunePathFollower;
class UQD_WorldGridController;
struct FKestrunePath;

struct FKestruneNavigationDebugMessage {
  FString TextToDisplay;
  double Duration = 0.0;
  double TimeAdded = 0.0;
};

// A computed path, or none.
struct FKestrunePathResult {
  std::shared_ptr<FKestrunePath> Path;
};

DECLARE_MULTICAST_DELEGATE_OneParam(FKestruneOnMoveResult, uint8);

class UKestruneNavigationComponent : public UQD_CharacterActorComponent {
  QD_CLASS(UKestruneNavigationComponent, UQD_CharacterActorComponent)
  void AddReferencedObjects(FReferenceCollector& Collector) override;

  void OnOwnerRestart() override;
  // Takes the navigation and generation data assets from the owner's character data asset.
  void InitializeFromDataAsset();

  void AddOnScreenNavigationStateMessage(const FString& Text, double Duration, int32 Key);
  void ResetMoveState(int32 InRequestId, const FPathFollowingResult& Result);
  void FinishMoveRequest(EPathFollowingResult Code);
  void UpdateMoveGoal(const FKestrunePathResult& PathResult, const FVector& Goal);
  void RepathFromTile(const std::optional<FKestruneTile>& TileResult);
  // Script event.
  virtual void ReceiveOnPathFinished(uint8 Result) {}

  TObjectPtr<UKestrunePathFollower> PathFollower;
  int32 RequestId = 0;
  TMap<int32, FKestruneNavigationDebugMessage> DebugMessages;
  FKestruneOnMoveResult OnMoveResult;

  TWeakObjectPtr<UNavigationComponentDataAsset> NavigationDataAsset;
  TWeakObjectPtr<UNavGenerationDataAsset> NavGenerationDataAsset;
  TWeakObjectPtr<UQD_WorldGridController> NavigationGrid;
  int32 GridSize = 0;
  int32 TileSize = 0;
  FVector IdleLocation = FVector::ZeroVector;
  std::optional<FVector> GoalLocation;
  TObjectPtr<UKestruneAITask_MoveTo> ActiveMoveTask;
  int32 MoveState = 0;
};

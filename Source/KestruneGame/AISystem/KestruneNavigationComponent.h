#pragma once
// The navigation agent of one character, on the authority: it starts once (at begin-play or on
// the owner's restart, whichever comes first) by making the path follower and registering the
// character with its profile's grid, follows the running move task's plan every tick by adding
// the follower's input vector as movement input, keeps on-screen navigation state messages,
// remembers the last tiles passed and moves a character that stays stuck back to one of them.

#include <memory>
#include <optional>

#include "KestruneGame/AISystem/KestruneNavGridPathPlanner.h"
#include "KestruneGame/AISystem/KestruneNavigationTypes.h"
#include "KestruneGame/AISystem/KestrunePathFollower.h"
#include "KestruneGame/Character/QD_CharacterActorComponent.h"
#include "Object/Delegates.h"

class AKestruneAIController;
class UKestruneAITask_MoveTo;
class UQD_WorldGridController;

struct FNavigationOnScreenMessages {
  QD_STRUCT(FNavigationOnScreenMessages)
  FString TextToDisplay;
  // Seconds; -1 keeps the message until it is replaced.
  double Duration = 0.0;
  double TimeAdded = 0.0;
};

// How often the character was reported blocked on a tile, and since when.
struct FNonNavigatableTileData {
  int32 Count = 0;
  double TimeLastAccessed = 0.0;
};

DECLARE_MULTICAST_DELEGATE_OneParam(FKestruneOnMoveResult, uint8);

class UKestruneNavigationComponent : public UQD_CharacterActorComponent {
  QD_CLASS(UKestruneNavigationComponent, UQD_CharacterActorComponent)

  UKestruneNavigationComponent();
  void AddReferencedObjects(FReferenceCollector& Collector) override;
  void BeginPlay() override;
  void EndPlay(const EEndPlayReason::Type EndPlayReason) override;
  void TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction* ThisTickFunction) override;
  void OnOwnerRestart() override;

  // The one start: a second call changes nothing.
  void InitializeNavigation();
  // Takes the navigation and generation data assets from the owner's character data asset.
  void InitializeFromDataAsset();

  void AddOnScreenNavigationStateMessage(const FString& Text, double Duration, int32 Key);
  void RemoveOnScreenNavigationStateMessage(int32 Key);
  // The state line (key -1, shown until replaced), or "".
  FString GetStateLine() const;

  // Starts following the plan for the move with that id.
  void FollowPlan(const std::shared_ptr<FNavGridPathPlan>& Plan, int32 InRequestId);
  void ResetMoveState(int32 InRequestId, const FPathFollowingResult& Result);
  void FinishMoveRequest(EPathFollowingResult Code);
  // The follower's re-plan request for the next part (without a part: from the feet).
  void UpdateMoveGoal(const std::optional<FPartAndTile>& PartAndTile, const FKestruneTile& Tile);
  void RepathFromTile(const std::optional<FKestruneTile>& Tile);
  void MarkTileAsStuck(const FKestruneTile& Tile, bool bForce);
  // Front of the recent tiles; at most 15 are kept.
  void AddRecentTile(const FKestruneTile& Tile);
  // Moves the character onto a walkable point of a recent tile from which the goal can be
  // planned; the recent tiles tried are used up. Returns whether it moved.
  bool RecoverFromStuck();

  FVector GetFeetLocation() const;
  UNavGenerationDataAsset* GetNavGenerationDataAsset() const { return NavGenerationDataAsset.Get(); }
  UQD_WorldGridController* GetWorldGridController() const;
  UKestruneAITask_MoveTo* GetMoveTask() const;
  void SetMoveTask(UKestruneAITask_MoveTo* Task);
  AKestruneAIController* GetAIController() const;

  // Script event.
  virtual void ReceiveOnPathFinished(uint8 Result) {}

  static constexpr int32 MaxRecentTiles = 15;

  TObjectPtr<UKestrunePathFollower> PathFollower;
  int32 RequestId = -1;
  TMap<int32, FNavigationOnScreenMessages> DebugMessages;
  FKestruneOnMoveResult OnMoveResult;

  TWeakObjectPtr<AKestruneAIController> AIController;
  TWeakObjectPtr<UQD_WorldGridController> WorldGridController;
  TWeakObjectPtr<UNavGenerationDataAsset> NavGenerationDataAsset;
  TWeakObjectPtr<UNavigationComponentDataAsset> NavigationDataAsset;
  TMap<FKestruneTile, FNonNavigatableTileData> StuckTiles;
  std::optional<FKestruneTile> LastReportedTile;
  TArray<FKestruneTile> RecentTiles;
  // The last reached goal; the character's location at the start.
  FVector GoalLocation = FVector::ZeroVector;
  FAgentMovementData AgentData;
  FPathPlanRequest Request;
  int32 TileSize = -1;
  int32 GridSize = 0;
  FVector LastTextLocation = FVector::ZeroVector;
  // 0 idle, 3 moving.
  int32 MoveState = 0;
  bool bNavigationInitialized = false;

 private:
  void RefreshAgentData();
  void DrawNavigationState(float DeltaTime);
  TObjectPtr<UKestruneAITask_MoveTo> ActiveMoveTask;
};

#pragma once
// AAIController: the server's controller of a pawn that no player steers.

#include "World/Actor.h"
#include "World/ActorComponent.h"
#include "Object/SubclassOf.h"

class UBrainComponent;
class UBehaviorTree;

class APawn;

// Focus slots, lowest first; the highest set slot is where the pawn looks.
namespace EAIFocusPriority {
using Type = uint8;
constexpr Type Default = 0;
constexpr Type Move = 1;
constexpr Type Gameplay = 2;
constexpr Type LastFocusPriority = Gameplay;
}  // namespace EAIFocusPriority

class AAIController : public AActor {
  QD_CLASS(AAIController, AActor)

  AAIController();
  void EndPlay(const EEndPlayReason::Type EndPlayReason) override;

  // Takes the pawn (releasing any pawn held before, and the pawn's previous controller's hold).
  virtual void Possess(APawn* InPawn);
  virtual void UnPossess();
  APawn* GetPawn() const;
  UBrainComponent* GetBrainComponent() const;

  // Runs the behaviour tree asset on a behaviour-tree brain made on first use; false without an
  // asset. The engine's tree assets have no nodes here: the brain only starts and stops.
  virtual bool RunBehaviorTree(UBehaviorTree* BTAsset);

  // ---- Focus ----
  void SetFocus(AActor* NewFocus, EAIFocusPriority::Type InPriority = EAIFocusPriority::Gameplay);
  void SetFocalPoint(const FVector& NewFocus, EAIFocusPriority::Type InPriority = EAIFocusPriority::Gameplay);
  void ClearFocus(EAIFocusPriority::Type InPriority);
  // The actor of the highest slot that has one, or none.
  AActor* GetFocusActor() const;
  AActor* GetFocusActorForPriority(EAIFocusPriority::Type InPriority) const;
  // The highest slot's point: its actor's location, or its point; the invalid location when none.
  FVector GetFocalPoint() const;
  FVector GetFocalPointForPriority(EAIFocusPriority::Type InPriority) const;

  // The navigation query filter class moves use when a request names none.
  TSubclassOf<UObject> DefaultNavigationFilterClass;

  // The logic that receives AI messages, and the component that follows paths (an
  // UPathFollowingComponent of the AI area; the controller class that makes it decides which).
  TObjectPtr<UActorComponent> BrainComponent;
  TObjectPtr<UActorComponent> PathFollowingComponent;

 private:
  struct FFocusKnowledge {
    TWeakObjectPtr<AActor> Actor;
    FVector Position;
    bool bHasPosition = false;
  };
  FFocusKnowledge FocusInformation[EAIFocusPriority::LastFocusPriority + 1];
  TObjectPtr<APawn> Pawn;
};

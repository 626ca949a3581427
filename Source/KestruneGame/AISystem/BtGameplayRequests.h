#pragma once
// Behaviour-tree nodes hold gameplay through these objects while they run: a focus scope keeps
// a look-at target on the AI controller and gives back the focus and rotation settings it found;
// a path query computes one path asynchronously and reports it as a gameplay-async event. The
// event library sends and recognises those events ("BehaviorTree.Internal.GameplayAsyncReady"
// with the source object as payload).

#include "AI/NavigationSystem.h"
#include "BtRuntimeNode.h"
#include "BtTypes.h"

class AAIController;
class APawn;
class UCharacterMovementComponent;

// The identity of an asynchronous operation's completion event; no state.
class UBtGameplayAsyncSignal : public UObject {
  QD_CLASS(UBtGameplayAsyncSignal, UObject)
};

struct FBtGameplayAsyncSource {
  QD_STRUCT(FBtGameplayAsyncSource)
  TObjectPtr<UObject> Source;
};

class UBtGameplayAsyncEvents : public UObject {
  QD_CLASS(UBtGameplayAsyncEvents, UObject)
  static bool Send(UBtRuntimeNode* Node, UObject* Source);
  static bool Matches(const FBtEvent& Event, const UObject* Source);
};

class UBtFocusScope : public UObject {
  QD_CLASS(UBtFocusScope, UObject)

 public:
  bool Start(APawn* InPawn, AAIController* InController);
  void SetTarget(AActor* Target);
  // Gives back what the scope changed, unless another system changed it since.
  void Release();

 private:
  TWeakObjectPtr<APawn> Pawn;
  TWeakObjectPtr<AAIController> Controller;
  TWeakObjectPtr<UCharacterMovementComponent> Movement;
  TWeakObjectPtr<AActor> PreviousFocusActor;
  FVector PreviousFocalPoint = FVector::ZeroVector;
  TWeakObjectPtr<AActor> TargetActor;
  bool bSavedUseControllerRotationYaw = false;
  bool bSavedUseControllerDesiredRotation = false;
  bool bSavedOrientRotationToMovement = false;
  bool bStarted = false;
  bool bActive = false;
  bool bTargetMissing = false;
};

class UBtNavigationPathQuery : public UObject {
  QD_CLASS(UBtNavigationPathQuery, UObject)

 public:
  bool Start(AAIController* Controller, FVector StartLocation, FVector EndLocation, UBtRuntimeNode* Node);
  void Cancel();
  EBtResult GetResult() const;
  bool MatchesEvent(const FBtEvent& Event) const { return UBtGameplayAsyncEvents::Matches(Event, this); }

  void BeginDestroy() override;

  TWeakObjectPtr<UNavigationSystemV1> Navigation;
  TWeakObjectPtr<UBtRuntimeNode> Owner;

 private:
  void OnPathFound(uint32 Id, ENavigationQueryResult::Type QueryResult, FNavPathSharedPtr Path);

  uint32 QueryId = 0;
  EBtResult Result = EBtResult::Running;
  bool bStarted = false;
};

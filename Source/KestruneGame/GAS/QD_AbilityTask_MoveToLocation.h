#pragma once
// Walks the ability's avatar character to a target transform along a path the server builds:
// the server spawns a path proxy owned by the character's controller and asks it for a path;
// every machine finds the proxy by that owner, and the controlling machine steers along the
// replicated spline, watching for arrival, a timeout and getting stuck, then turns the
// character to the target's yaw. Each outcome is reported once.

#include "Abilities/AngelscriptAbilityTask.h"
#include "Core/Math/Transform.h"

class ACharacter;
class AQD_SplineActorProxy;
class USplineComponent;

DECLARE_DYNAMIC_MULTICAST_DELEGATE(FQD_MoveToLocationReached);
DECLARE_DYNAMIC_MULTICAST_DELEGATE_OneParam(FQD_MoveToLocationFailed, FName, Reason);

class UQD_AbilityTask_MoveToLocation : public UAngelscriptAbilityTask {
  QD_CLASS(UQD_AbilityTask_MoveToLocation, UAngelscriptAbilityTask)

 public:
  UQD_AbilityTask_MoveToLocation();

  static UQD_AbilityTask_MoveToLocation* MoveToLocationTask(UGameplayAbility* OwningAbility, FName TaskInstanceName,
                                                            const FTransform InTargetWorldTransform, bool InDebugDraw,
                                                            float RotationSpeed);
  static UQD_AbilityTask_MoveToLocation* MoveToLocationTask_Granular(UGameplayAbility* OwningAbility, FName TaskInstanceName,
                                                                     bool InDebugDraw, const FTransform InTargetWorldTransform,
                                                                     float InAcceptanceRadius, float InMaxDurationSeconds,
                                                                     float InRepathIntervalSeconds, float InLookAheadDistance,
                                                                     bool InUseCurvedSpline);

  void Activate() override;
  void TickTask(float DeltaTime) override;
  void OnDestroy(bool bInOwnerFinished) override;

  FQD_MoveToLocationReached OnTargetLocationReached;
  FQD_MoveToLocationFailed OnFailed;
  TObjectPtr<AQD_SplineActorProxy> SplineActor;

  // Settings (the factories set them).
  FTransform TargetWorldTransform = FTransform::Identity;
  float MaxDuration = 5.f;
  float RepathInterval = 2.5f;
  float AcceptanceRadius = 3.f;
  float LookAheadDistance = 20.f;
  float RotationSpeed = 800.f;
  float FinalYawTolerance = 1.f;
  bool bUseCurvedSpline = true;
  bool bDebugDraw = false;
  bool bRotateToTargetYaw = true;

  // Path geometry over the spline's points, horizontally.
  float GetPathLength() const;
  float GetProgress() const;
  FVector GetPointAtDistance(float Distance) const;
  bool HasReportedOutcome() const { return bFinished; }
  bool IsRotatingToFinalYaw() const { return bRotatingToFinalYaw; }

 private:
  void Succeed();
  void Fail(FName Reason);
  void Finish(bool bSucceeded, FName Reason);
  void StopCharacter() const;
  bool FindProxy();
  void UseProxy(AQD_SplineActorProxy* Proxy, bool bTakeTargetTransform);
  // Arrived at the end of the path: turn to the target's yaw, or succeed at once.
  void OnArrived();
  void TurnToFinalYaw(float DeltaTime);
  bool HasUsableSpline() const;

  TWeakObjectPtr<USplineComponent> SplineComponent;
  TWeakObjectPtr<ACharacter> CharacterOwner;
  TWeakObjectPtr<AActor> ControllerOwner;
  float ElapsedTime = 0.f;
  float StuckTime = 0.f;
  float BestProgress = 0.f;
  bool bRotatingToFinalYaw = false;
  bool bFinished = false;
};

/*
 * Moves an ability's character along a spline held by a proxy actor and reports one outcome. A
 * factory stores the character, its controller and the settings. Activate then validates them, has
 * the authority spawn the proxy and request a path, and binds the task to the proxy if it is
 * already there. TickTask does the rest: on the controlling machine it feeds movement input toward
 * a point ahead on the path and checks arrival and progress, while elsewhere it only watches for
 * arrival and turns the character. Outcomes pass through Finish, which lets the first one win, and
 * the proxy lives until OnDestroy.
 */
#include "KestruneGame/GAS/QD_AbilityTask_MoveToLocation.h"

#include <algorithm>
#include <cmath>

#include "Abilities/AbilitySystemComponent.h"
#include "Core/Math/Color.h"
#include "Core/Math/MathUtility.h"
#include "Framework/Character.h"
#include "Framework/CharacterMovementComponent.h"
#include "Framework/DebugDrawRecorder.h"
#include "KestruneGame/World/QD_SplineActorProxy.h"
#include "Object/Reflection.h"
#include "World/ActorIterator.h"
#include "World/SceneComponent.h"
#include "World/SplineComponent.h"
#include "World/World.h"

// Parameter names are listed in signature order, which differs between the two factories:
// InDebugDraw comes after the transform in the first and before it in the second.
QD_IMPLEMENT_CLASS(UQD_AbilityTask_MoveToLocation, KestruneGame) {
  QD_PROPERTY(R, SplineActor);
  QD_FUNCTION(R, MoveToLocationTask, FUNC_Native | FUNC_Static | FUNC_BlueprintCallable,
              {"OwningAbility", "TaskInstanceName", "InTargetWorldTransform", "InDebugDraw", "RotationSpeed"});
  QD_FUNCTION(R, MoveToLocationTask_Granular, FUNC_Native | FUNC_Static | FUNC_BlueprintCallable,
              {"OwningAbility", "TaskInstanceName", "InDebugDraw", "InTargetWorldTransform", "InAcceptanceRadius",
               "InMaxDurationSeconds", "InRepathIntervalSeconds", "InLookAheadDistance", "InUseCurvedSpline"});
}

namespace {

// Two separate keys, so the completion message does not overwrite the running readout.
constexpr uint64 FinalYawMessageKey = 0x4d6f7665546f4679;      // "MoveToFinalYaw"
constexpr uint64 FinalYawDoneMessageKey = 0x4d6f7665546f4644;  // "MoveToFinalYawDone"

// Finite values and a unit rotation.
bool IsTransformValid(const FTransform& T) {
  const FQuat& Q = T.GetRotation();
  const FVector& L = T.GetTranslation();
  const FVector& S = T.GetScale3D();
  for (double V : {Q.X, Q.Y, Q.Z, Q.W, L.X, L.Y, L.Z, S.X, S.Y, S.Z}) {
    if (!std::isfinite(V)) return false;
  }
  // The squared length may be off by 0.01, so lengths from about 0.995 to 1.005 pass. An all-zero
  // quaternion gives |0 - 1| = 1 and is rejected.
  const double SizeSquared = Q.X * Q.X + Q.Y * Q.Y + Q.Z * Q.Z + Q.W * Q.W;
  return std::abs(SizeSquared - 1.0) <= 0.01;
}

// A missing character or root yields the origin, which a caller cannot tell from a real position
// there.
FVector LocationOf(const ACharacter* Character) {
  const USceneComponent* Root = Character ? Character->GetRootComponent() : nullptr;
  return Root ? Root->GetComponentLocation() : FVector::ZeroVector;
}

// The avatar of an ability, when it is a live character.
ACharacter* AvatarCharacterOf(const UGameplayAbility* Ability) {
  ACharacter* Character = Ability ? Cast<ACharacter>(Ability->GetAvatarActorFromActorInfo()) : nullptr;
  return IsValid(Character) ? Character : nullptr;
}

}  // namespace

// Without bTickingTask the engine would not call TickTask, where the walking happens.
// bSimulatedTask lets the task also run on clients that only simulate the character.
UQD_AbilityTask_MoveToLocation::UQD_AbilityTask_MoveToLocation() {
  bTickingTask = true;
  bSimulatedTask = true;
}

// Returns null without creating a task when the avatar is no live character. The values are stored
// as given, and settings not passed here keep the header's defaults, such as a 5 second limit and
// an acceptance radius of 3.
UQD_AbilityTask_MoveToLocation* UQD_AbilityTask_MoveToLocation::MoveToLocationTask(UGameplayAbility* OwningAbility,
                                                                                   FName TaskInstanceName,
                                                                                   const FTransform InTargetWorldTransform,
                                                                                   bool InDebugDraw, float RotationSpeed) {
  ACharacter* Character = AvatarCharacterOf(OwningAbility);
  if (!Character) return nullptr;
  auto* Task = NewAbilityTask<UQD_AbilityTask_MoveToLocation>(OwningAbility, TaskInstanceName);
  Task->CharacterOwner = Character;
  Task->ControllerOwner = Character->GetController();
  Task->TargetWorldTransform = InTargetWorldTransform;
  Task->RotationSpeed = RotationSpeed;
  Task->bDebugDraw = InDebugDraw;
  return Task;
}

UQD_AbilityTask_MoveToLocation* UQD_AbilityTask_MoveToLocation::MoveToLocationTask_Granular(
    UGameplayAbility* OwningAbility, FName TaskInstanceName, bool InDebugDraw, const FTransform InTargetWorldTransform,
    float InAcceptanceRadius, float InMaxDurationSeconds, float InRepathIntervalSeconds, float InLookAheadDistance,
    bool InUseCurvedSpline) {
  if (!IsValid(OwningAbility)) return nullptr;
  ACharacter* Character = AvatarCharacterOf(OwningAbility);
  if (!Character) return nullptr;
  auto* Task = NewAbilityTask<UQD_AbilityTask_MoveToLocation>(OwningAbility, TaskInstanceName);
  if (!Task) return nullptr;
  Task->CharacterOwner = Character;
  Task->ControllerOwner = Character->GetController();
  Task->bDebugDraw = InDebugDraw;
  Task->TargetWorldTransform = InTargetWorldTransform;
  // NaN turns into the bound, as max and clamp over floats would have it.
  auto AtLeast = [](float Value, float Low) { return Value >= Low ? Value : Low; };
  auto Within = [](float Value, float Low, float High) { return Value >= Low ? (Value <= High ? Value : High) : Low; };
  // These floors and ranges apply to this factory only: a radius of 0 becomes 5, a repath interval
  // of 10 becomes 5, and a look-ahead of 20 becomes 50. RotationSpeed is not a parameter here and
  // stays at 800.
  Task->AcceptanceRadius = AtLeast(InAcceptanceRadius, 5.f);
  Task->MaxDuration = AtLeast(InMaxDurationSeconds, 0.25f);
  Task->RepathInterval = Within(InRepathIntervalSeconds, 0.25f, 5.f);
  Task->LookAheadDistance = Within(InLookAheadDistance, 50.f, 1000.f);
  Task->bUseCurvedSpline = InUseCurvedSpline;
  return Task;
}

// ---- Path geometry ----

bool UQD_AbilityTask_MoveToLocation::HasUsableSpline() const {
  // Two points make the first segment. The character is required too, because progress and the
  // height of steering points are taken from it.
  const USplineComponent* Spline = SplineComponent.Get();
  return IsValid(Spline) && Spline->GetNumberOfSplinePoints() >= 2 && CharacterOwner.IsValid();
}

// Adds up straight horizontal distances between neighbouring points, not the length of the curve.
// GetProgress and GetPointAtDistance measure the same way, which is what makes their values
// comparable. Points (0,0), (300,0), (300,400) give 700.
float UQD_AbilityTask_MoveToLocation::GetPathLength() const {
  if (!HasUsableSpline()) return 0.f;
  const USplineComponent* Spline = SplineComponent.Get();
  double Length = 0.0;
  for (int32 I = 0; I + 1 < Spline->GetNumberOfSplinePoints(); ++I) {
    Length += FVector::Dist2D(Spline->GetLocationAtSplinePoint(I, ESplineCoordinateSpace::World),
                              Spline->GetLocationAtSplinePoint(I + 1, ESplineCoordinateSpace::World));
  }
  return static_cast<float>(Length);
}

// Projects the character onto each segment and keeps the closest hit, as distance from the start.
// On the path (0,0), (300,0), (300,400), a character at (310,100) is nearest to the second segment
// at T = 0.25, so progress is 300 + 100 = 400.
float UQD_AbilityTask_MoveToLocation::GetProgress() const {
  if (!HasUsableSpline()) return 0.f;
  const USplineComponent* Spline = SplineComponent.Get();
  const FVector A3 = LocationOf(CharacterOwner.Get());
  const double AX = A3.X, AY = A3.Y;
  double Nearest = 3.4028235e38;
  double Before = 0.0;
  double Progress = 0.0;
  for (int32 I = 0; I + 1 < Spline->GetNumberOfSplinePoints(); ++I) {
    const FVector P = Spline->GetLocationAtSplinePoint(I, ESplineCoordinateSpace::World);
    const FVector Q = Spline->GetLocationAtSplinePoint(I + 1, ESplineCoordinateSpace::World);
    const double DX = Q.X - P.X, DY = Q.Y - P.Y;
    const double L2 = DX * DX + DY * DY;
    // A segment of almost no length uses its start point, which avoids dividing by zero. The clamp
    // keeps the projection between the segment's ends.
    const double T = L2 <= 1e-8 ? 0.0 : std::clamp(((AX - P.X) * DX + (AY - P.Y) * DY) / L2, 0.0, 1.0);
    const double CX = P.X + T * DX - AX, CY = P.Y + T * DY - AY;
    const double D2 = CX * CX + CY * CY;
    const double L = std::sqrt(L2);
    // The strict comparison leaves ties with the earlier segment, so where a path crosses itself
    // the smaller progress is reported.
    if (D2 < Nearest) {
      Nearest = D2;
      Progress = Before + T * L;
    }
    Before += L;
  }
  return static_cast<float>(Progress);
}

// Walks the segments, using up the distance. On the path (0,0), (300,0), (300,400), a distance of
// 400 leaves 100 for the second segment and gives (300,100). Z is the character's own height, so
// the points carry no slope.
FVector UQD_AbilityTask_MoveToLocation::GetPointAtDistance(float Distance) const {
  if (!HasUsableSpline()) return FVector::ZeroVector;
  const USplineComponent* Spline = SplineComponent.Get();
  const double Z = LocationOf(CharacterOwner.Get()).Z;
  double Left = Distance;
  const int32 Count = Spline->GetNumberOfSplinePoints();
  for (int32 I = 0; I + 1 < Count; ++I) {
    const FVector P = Spline->GetLocationAtSplinePoint(I, ESplineCoordinateSpace::World);
    const FVector Q = Spline->GetLocationAtSplinePoint(I + 1, ESplineCoordinateSpace::World);
    const double L = FVector::Dist2D(P, Q);
    if (L < 1e-8) continue;
    if (Left > L) {
      Left -= L;
      continue;
    }
    const double T = Left / L;
    return FVector(P.X + T * (Q.X - P.X), P.Y + T * (Q.Y - P.Y), Z);
  }
  // Reached when the distance exceeds the path or no segment has length: the answer is the last
  // point.
  const FVector Last = Spline->GetLocationAtSplinePoint(Count - 1, ESplineCoordinateSpace::World);
  return FVector(Last.X, Last.Y, Z);
}

// ---- Finding the proxy ----

void UQD_AbilityTask_MoveToLocation::UseProxy(AQD_SplineActorProxy* Proxy, bool bTakeTargetTransform) {
  // The spline must be bound before GetProgress, which reads it. Starting BestProgress from the
  // current position means only movement from here on counts as progress, and restarting
  // ElapsedTime gives the walk its full time after a wait for the proxy.
  SplineActor = Proxy;
  SplineComponent = Proxy->SplineComponent.Get();
  BestProgress = GetProgress();
  ElapsedTime = 0.f;
  StuckTime = 0.f;
  bRotatingToFinalYaw = false;
  if (bTakeTargetTransform) {
    const USceneComponent* Root = Proxy->GetRootComponent();
    TargetWorldTransform = Root ? Root->GetComponentTransform() : FTransform::Identity;
  }
}

bool UQD_AbilityTask_MoveToLocation::FindProxy() {
  const ACharacter* Character = CharacterOwner.Get();
  UWorld* World = Character ? Character->GetWorld() : GetWorld();
  if (!World) return false;
  const AActor* Controller = ControllerOwner.Get();
  for (TActorIterator<AQD_SplineActorProxy> It(World); It; ++It) {
    // The owner is the link between machines: the authority spawns the proxy with this controller
    // as owner. The first match is used, and the target transform is then read from the proxy
    // itself.
    if (It->GetOwner() != Controller) continue;
    UseProxy(*It, true);
    return true;
  }
  return false;
}

// ---- Activation and ticking ----

void UQD_AbilityTask_MoveToLocation::Activate() {
  Super::Activate();
  if (!CharacterOwner.IsValid()) {
    Fail("CharacterOwner was never initialized");
    return;
  }
  // IsStale is true only for a controller that was set and has since gone. A pointer that was null
  // from the start passes, as on a client simulating someone else's character.
  if (ControllerOwner.IsStale()) {
    Fail("ControllerOwner was never initialized");
    return;
  }
  if (!IsTransformValid(TargetWorldTransform)) {
    Fail("TargetWorldTransform is invalid");
    return;
  }
  ACharacter* Character = CharacterOwner.Get();
  if (Character->HasAuthority()) {
    // A proxy already set in SplineActor is reused, and it still gets a new path request below.
    if (!IsValid(SplineActor.Get())) {
      FActorSpawnParameters Params;
      Params.Owner = ControllerOwner.Get();
      // Spawning must not be refused because the target spot overlaps other geometry.
      Params.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
      const FVector Location = TargetWorldTransform.GetTranslation();
      const FRotator Rotation = TargetWorldTransform.GetRotation().Rotator();
      SplineActor = Character->GetWorld()->SpawnActor<AQD_SplineActorProxy>(Location, Rotation, Params);
    }
    if (!IsValid(SplineActor.Get())) {
      Fail("FailedToSpawnPathProxy");
      return;
    }
    SplineActor->Server_BuildPath(Character, TargetWorldTransform.GetTranslation());
  }
  if (!IsValid(SplineActor.Get()) && !FindProxy()) return;  // the tick keeps looking
  // False keeps the target transform: the caller's where SplineActor was already set, or the one
  // FindProxy has just read.
  UseProxy(SplineActor.Get(), false);
}

void UQD_AbilityTask_MoveToLocation::TickTask(float DeltaTime) {
  Super::TickTask(DeltaTime);
  if (bFinished) return;
  ElapsedTime += DeltaTime;
  // Tested before the split by local control, so the limit holds on each machine and also bounds
  // the waits for the proxy and its path.
  if (ElapsedTime >= MaxDuration) {
    Fail("Timeout");
    return;
  }
  const UGameplayAbility* OwningAbility = GetAbility();
  if (!OwningAbility) {
    Fail("Ability Invalid");
    return;
  }
  const auto* Avatar = Cast<APawn>(OwningAbility->GetAvatarActorFromActorInfo());
  if (Avatar && Avatar->IsLocallyControlled()) {
    if (!IsValid(SplineActor.Get())) {
      FindProxy();
      return;
    }
    ACharacter* Character = CharacterOwner.Get();
    if (!IsValid(Character)) {
      Fail("Owner Invalid");
      return;
    }
    const USplineComponent* Spline = SplineComponent.Get();
    if (!IsValid(Spline) || Spline->GetNumberOfSplinePoints() < 2) return;  // the path is not built yet
    if (bRotatingToFinalYaw) {
      TurnToFinalYaw(DeltaTime);
      return;
    }
    const float Length = GetPathLength();
    const float Progress = GetProgress();
    if (Length - Progress > AcceptanceRadius) {
      // Capping at Length keeps the aim on the path's end. With length 700 and look-ahead 50,
      // progress 400 aims at 450 and progress 680 aims at 700.
      const FVector Ahead = GetPointAtDistance(std::min(Progress + LookAheadDistance, Length));
      const FVector From = LocationOf(Character);
      FVector Direction(Ahead.X - From.X, Ahead.Y - From.Y, 0.0);
      const double Size = Direction.Size();
      // Skips a near-zero direction, which could not be normalised. The input is a quarter of full
      // strength.
      if (Size > 0.0001) Character->AddMovementInput(Direction / Size, 0.25f);
    } else {
      OnArrived();
      if (bFinished || bRotatingToFinalYaw) return;
    }
    // Stuck check: progress must keep beating its best by more than 3 units.
    const float P = Progress;
    // Small gains do not raise the best, so slow movement still adds up: from a best of 100, 102
    // keeps the stuck clock running and 103.5 resets it.
    if (P > BestProgress + 3.f) {
      BestProgress = P;
      StuckTime = 0.f;
      return;
    }
    StuckTime += DeltaTime;
    if (StuckTime < RepathInterval) return;
    if (HasUsableSpline() && GetPathLength() - P <= AcceptanceRadius) {
      OnArrived();
    } else {
      // No new path is requested when the stuck time runs out; the task ends with this reason.
      Fail("RepathFailed");
    }
    return;
  }
  if (bRotatingToFinalYaw) {
    TurnToFinalYaw(DeltaTime);
  } else if (HasUsableSpline() && GetPathLength() - GetProgress() <= AcceptanceRadius && bRotateToTargetYaw) {
    // Only sets the flag; the turning begins on the next tick.
    bRotatingToFinalYaw = true;
  }
}

void UQD_AbilityTask_MoveToLocation::OnArrived() {
  if (bRotateToTargetYaw) {
    bRotatingToFinalYaw = true;
  } else {
    Succeed();
  }
}

// Turns by at most RotationSpeed degrees per second along the shorter way. From 170 to -170 the
// delta is +20; at 0.016 s and speed 800 the step is 12.8, giving 182.8, which normalises to
// -177.2 with 7.2 left for the next tick.
void UQD_AbilityTask_MoveToLocation::TurnToFinalYaw(float DeltaTime) {
  ACharacter* Character = CharacterOwner.Get();
  if (!IsValid(Character)) {
    Fail("OwnerLostDuringFinishRotation");
    return;
  }
  const double Target = FRotator::NormalizeAxis(TargetWorldTransform.GetRotation().Rotator().Yaw);
  const double Current = FRotator::NormalizeAxis(Character->GetActorRotation().Yaw);
  const double Delta = FMath::FindDeltaAngleDegrees(Current, Target);
  // Taking the smaller value prevents overshooting the target and swinging back.
  const double Step = std::min(std::abs(Delta), static_cast<double>(DeltaTime) * RotationSpeed);
  const double NewYaw = FRotator::NormalizeAxis(Current + (Delta < 0.0 ? -Step : Step));
  Character->SetActorRotation(FRotator(0.0, NewYaw, 0.0));
  const double Remaining = std::abs(FMath::FindDeltaAngleDegrees(NewYaw, Target));
  const bool bShow = bDebugDraw && Character->IsLocallyControlled();
  if (bShow) {
    AddOnScreenDebugMessage(FinalYawMessageKey, 0.f, FColor::Yellow,
                            FString::Printf("FinalRot  Curr=%.1f  Target=%.1f  Err=%.2f  Step=%.2f  New=%.1f Rem=%.2f",
                                            Current, Target, Delta, Step, NewYaw, Remaining));
  }
  if (Remaining <= FinalYawTolerance) {
    if (bShow) AddOnScreenDebugMessage(FinalYawDoneMessageKey, 2.f, FColor::Green, FString("Rotation Completed!"));
    // Cleared before Succeed, so a listener called from the broadcast already sees the turn as
    // over.
    bRotatingToFinalYaw = false;
    Succeed();
  }
}

// ---- Finishing ----

void UQD_AbilityTask_MoveToLocation::StopCharacter() const {
  ACharacter* Character = CharacterOwner.Get();
  if (!IsValid(Character)) return;
  if (UCharacterMovementComponent* Movement = Character->GetCharacterMovement()) {
    Movement->StopMovementImmediately();
    Movement->Velocity = FVector::ZeroVector;
  }
}

void UQD_AbilityTask_MoveToLocation::Succeed() { Finish(true, NAME_None); }
void UQD_AbilityTask_MoveToLocation::Fail(FName Reason) { Finish(false, Reason); }

void UQD_AbilityTask_MoveToLocation::Finish(bool bSucceeded, FName Reason) {
  if (bFinished) return;
  // Set before broadcasting, so a listener that re-enters the task cannot cause a second report.
  bFinished = true;
  StopCharacter();
  // The outcome counts as settled even when the ability may no longer receive it. The task does
  // not end itself here.
  if (!ShouldBroadcastAbilityTaskDelegates()) return;
  if (bSucceeded) {
    OnTargetLocationReached.Broadcast();
  } else {
    OnFailed.Broadcast(Reason);
  }
}

void UQD_AbilityTask_MoveToLocation::OnDestroy(bool bInOwnerFinished) {
  // Stops again because the task can be destroyed, for instance by cancellation, without Finish
  // having run.
  StopCharacter();
  // Only the authority destroys the proxy; removal on clients follows through replication.
  if (AQD_SplineActorProxy* Proxy = SplineActor.Get(); IsValid(Proxy) && Proxy->HasAuthority()) Proxy->Destroy();
  SplineActor = nullptr;
  Super::OnDestroy(bInOwnerFinished);
}

/*
 * Follows a target actor and lets other components move with it or focus the camera on it. The
 * tracking source resolves a location on each tick, caches it, and at intervals asks a voxel
 * height layer for the ground height below. Followers tick after their source and read that cached
 * state to place themselves and cap the height of listed children. The post process component
 * measures the distance from camera to target on a timer and whenever the target changes, then
 * eases towards it each tick to set depth of field. Callbacks hold weak pointers, so a component
 * may be destroyed while a query or timer is still outstanding.
 */
#include "LD_TrackingComponents.h"

#include <algorithm>
#include <cmath>

#include "Framework/CurveFloat.h"
#include "Framework/Pawn.h"
#include "Framework/PlayerCameraManager.h"
#include "Framework/GameStateBase.h"
#include "Framework/PlayerController.h"
#include "Framework/PlayerState.h"
#include "LD_ConsoleVariables.h"
#include "Object/Reflection.h"
#include "Render/MaterialParameterCollection.h"
#include "Render/PostProcessComponents.h"
#include "Voxel/VoxelQuery.h"
#include "Voxel/VoxelWorld.h"
#include "World/ActorIterator.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(ULD_TrackingSourceComponent, QDLightDirector) {
  R.Config("Engine");
  QD_PROPERTY(R, TrackingMode, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, OverrideVolumeQueryMode, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, VolumeQueryMode, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, OverrideGroundQueryMode, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, GroundQueryMode, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, GroundHeightMPC, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, GroundHeightParameterName, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, GroundQueryInterval, CPF_Edit);
  QD_PROPERTY(R, TrackingTarget, CPF_Transient);
  const EFunctionFlags Callable = FUNC_Native | FUNC_BlueprintCallable;
  QD_FUNCTION(R, SetTrackingTarget, Callable, {"NewTarget"});
  QD_FUNCTION(R, ClearTrackingTarget, Callable);
  QD_FUNCTION(R, GetTrackedActor, Callable);
  QD_FUNCTION(R, HasExplicitTarget, Callable);
  QD_FUNCTION(R, TryGetTrackedLocation, Callable, {"OutLocation"});
  QD_FUNCTION(R, TryGetActiveCameraLocation, Callable,
             {"OutLocation"});
  QD_FUNCTION(R, TryGetVolumeQueryLocation, Callable,
             {"OutLocation"});
}

QD_IMPLEMENT_STRUCT(FLD_FollowerChildHeightCap, QDLightDirector) {
  QD_PROPERTY(R, Child);
  QD_PROPERTY(R, MaxHeightZ);
}

QD_IMPLEMENT_CLASS(ULD_TargetFollowerComponent, QDLightDirector) {
  R.Config("Engine");
  QD_PROPERTY(R, FollowXY, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, OverrideTrackingMode, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, TrackingMode, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, HeightMode, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, HeightOffset, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, HeightClampZ, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, InterpSpeed, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, TrackingSource, CPF_Transient);
  QD_PROPERTY(R, ChildHeightCaps, CPF_Transient);
  const EFunctionFlags Callable = FUNC_Native | FUNC_BlueprintCallable;
  QD_FUNCTION(R, SetHeightClampZ, Callable, {"InHeightClampZ"});
  QD_FUNCTION(R, SetHeightOffset, Callable, {"NewHeightOffset"});
  QD_FUNCTION(R, SetTrackingSource, Callable, {"InSource"});
}

QD_IMPLEMENT_CLASS(ULD_TrackingPostProcessComponent, QDLightDirector) {
  R.Config("Engine");
  QD_PROPERTY(R, PostProcessInternal, CPF_BlueprintVisible);
  QD_PROPERTY(R, DistanceToTarget, CPF_Transient);
  QD_PROPERTY(R, TargetDistanceToTarget, CPF_Transient);
  QD_PROPERTY(R, TrackingSource, CPF_Transient);
}

namespace LightDirector {
// Prefers a local controller and otherwise falls back to the first usable one in PlayerArray
// order. With a remote player A listed before a local player B it returns B; with A alone it
// returns A. The result is null when there is no game state or no usable controller, so callers
// must check it.
APlayerController* GetFirstPlayerController(const UWorld* World) {
  // Through the game state's players, not the world's actors: every frame asks, and a large
  // world must not cost more.
  const AGameStateBase* GameState = World ? World->GetGameState() : nullptr;
  if (!GameState) return nullptr;
  APlayerController* First = nullptr;
  for (const TObjectPtr<APlayerState>& State : GameState->PlayerArray) {
    APlayerController* PC = IsValid(State.Get()) ? State->GetPlayerController() : nullptr;
    if (!IsValid(PC) || PC->IsActorBeingDestroyed()) continue;
    if (PC->IsLocalController()) return PC;
    if (!First) First = PC;
  }
  return First;
}

APawn* GetFirstPlayerPawn(const UWorld* World) {
  APlayerController* PC = GetFirstPlayerController(World);
  return PC ? PC->GetPawn() : nullptr;
}
}  // namespace LightDirector

namespace {
// An actor's root location, or zero without a root.
FVector RootLocation(const AActor* Actor) {
  const USceneComponent* Root = Actor ? Actor->GetRootComponent() : nullptr;
  return Root ? Root->GetComponentLocation() : FVector::ZeroVector;
}

// Reads the camera manager's cached view, so nothing is recomputed here. On failure OutLocation is
// left as it was.
bool CameraLocation(const UWorld* World, FVector& OutLocation) {
  APlayerController* PC = LightDirector::GetFirstPlayerController(World);
  const APlayerCameraManager* Camera = PC ? PC->PlayerCameraManager.Get() : nullptr;
  if (!IsValid(Camera)) return false;
  OutLocation = Camera->GetCameraCacheView().Location;
  return true;
}

// Moves a share of the remaining distance, DeltaTime * Speed, towards the target. From 0 to 100
// with a DeltaTime of 0.1 and a Speed of 5, one step lands on 50. The clamp stops a long frame
// from overshooting, a Speed of zero or less jumps straight to the target, and so does a gap below
// 0.0001.
float Ease(float Current, float Target, float DeltaTime, float Speed) {
  if (Speed <= 0.0f) return Target;
  const float Diff = Target - Current;
  if (Diff * Diff < 1e-8f) return Target;
  return Current + Diff * std::clamp(DeltaTime * Speed, 0.0f, 1.0f);
}
}  // namespace

// ---- Tracking source -----------------------------------------------------------------------

ULD_TrackingSourceComponent::ULD_TrackingSourceComponent() {
  PrimaryComponentTick.bCanEverTick = true;
  PrimaryComponentTick.bStartWithTickEnabled = true;
  // Runs late in the frame, after the physics tick groups, so the cached location reflects
  // movement already made in this frame.
  PrimaryComponentTick.TickGroup = TG_PostUpdateWork;
}

void ULD_TrackingSourceComponent::SetTrackingTarget(AActor* NewTarget) {
  if (TrackingTarget.Get() == NewTarget) return;
  // Assigned before the broadcast because listeners, such as the post process component, read the
  // target back from this source.
  TrackingTarget = NewTarget;
  OnTrackingTargetChanged.Broadcast();
}

void ULD_TrackingSourceComponent::ClearTrackingTarget() {
  if (!TrackingTarget.IsValid()) return;
  TrackingTarget = nullptr;
  OnTrackingTargetChanged.Broadcast();
}

// Resolves the actor at the time of the call and ignores TrackingMode, unlike
// TryGetTrackedLocation, which returns what the last tick cached. The result may be null.
AActor* ULD_TrackingSourceComponent::GetTrackedActor() const {
  if (AActor* Target = TrackingTarget.Get()) return Target;
  return LightDirector::GetFirstPlayerPawn(GetWorld());
}

bool ULD_TrackingSourceComponent::TryGetTrackedLocation(FVector& OutLocation) const {
  if (!bHasTrackedLocation) return false;
  OutLocation = TrackedLocation;
  return true;
}

bool ULD_TrackingSourceComponent::TryGetActiveCameraLocation(FVector& OutLocation) const {
  return CameraLocation(GetWorld(), OutLocation);
}

// If the override mode yields no location, such as a pawn mode with no pawn, the cached tracked
// location is used instead.
bool ULD_TrackingSourceComponent::TryGetVolumeQueryLocation(FVector& OutLocation) const {
  if (OverrideVolumeQueryMode && TryGetLocationForMode(VolumeQueryMode, OutLocation)) return true;
  return TryGetTrackedLocation(OutLocation);
}

// Resolves a location right now for the given mode. Any mode other than camera or pawn means the
// explicit target, with the first player's pawn as fallback. OutLocation stays untouched on
// failure, while an actor without a root component succeeds with the zero vector.
bool ULD_TrackingSourceComponent::TryGetLocationForMode(ELD_TrackingMode Mode, FVector& OutLocation) const {
  const AActor* Actor = nullptr;
  switch (Mode) {
    case ELD_TrackingMode::ActiveCamera:
      return TryGetActiveCameraLocation(OutLocation);
    case ELD_TrackingMode::PlayerPawn:
      Actor = LightDirector::GetFirstPlayerPawn(GetWorld());
      break;
    default:
      Actor = TrackingTarget.Get();
      if (!Actor) Actor = LightDirector::GetFirstPlayerPawn(GetWorld());
      break;
  }
  if (!IsValid(Actor) || Actor->IsActorBeingDestroyed()) return false;
  OutLocation = RootLocation(Actor);
  return true;
}

void ULD_TrackingSourceComponent::TickComponent(float DeltaTime, ELevelTick TickType,
                                                FActorComponentTickFunction* ThisTickFunction) {
  Super::TickComponent(DeltaTime, TickType, ThisTickFunction);
  // Comes first so that a ground query started further down uses this tick's location. On failure
  // TrackedLocation keeps its old value and only the flag says it is stale.
  bHasTrackedLocation = TryGetLocationForMode(TrackingMode, TrackedLocation);
  // The last known height is written on each tick, also between queries, but not before a first
  // finite result has arrived.
  if (GroundHeightMPC && bHasGroundHeight && !GroundHeightParameterName.IsNone()) {
    if (auto* Instance = UMaterialParameterCollectionSubsystem::GetParameterCollectionInstance(this, GroundHeightMPC.Get())) {
      Instance->SetScalarParameterValue(GroundHeightParameterName, static_cast<float>(LastGroundHeight));
    }
  }
  // The timer keeps running while a query is pending, so a slow query delays the next one without
  // overlapping it. With an interval of 0.5 s and a query that takes 0.7 s, the next query starts
  // on the first tick after the result. Until a layer is bound, the same interval paces the search
  // for one.
  GroundQueryTimer += DeltaTime;
  if (GroundQueryTimer < GroundQueryInterval) return;
  if (!bHeightLayerBound) {
    GroundQueryTimer = 0.0f;
    FindGroundHeightSource();
  } else if (!bGroundQueryPending) {
    GroundQueryTimer = 0.0f;
    QueryGroundHeight();
  }
}

// Looks for the first live voxel world tagged GroundHeightSource and picks a height layer from its
// stack. Leaving without setting bHeightLayerBound makes TickComponent search again after the next
// interval.
void ULD_TrackingSourceComponent::FindGroundHeightSource() {
  UWorld* World = GetWorld();
  AVoxelWorld* Source = nullptr;
  if (World) {
    for (TActorIterator<AVoxelWorld> It(World); It; ++It) {
      if (IsValid(*It) && !It->IsActorBeingDestroyed() && It->ActorHasTag(FName("GroundHeightSource"))) {
        Source = *It;
        break;
      }
    }
  }
  UVoxelLayerStack* Stack = Source ? Source->GetLayerStack() : nullptr;
  UVoxelHeightLayer* Last = nullptr;
  if (Stack) {
    for (const TObjectPtr<UVoxelLayer>& Layer : Stack->Layers) {
      // Keeps overwriting Last, so the final height layer in the stack wins: for height A, another
      // layer type, then height B, the result is B.
      if (auto* Height = Cast<UVoxelHeightLayer>(Layer.Get())) Last = Height;
    }
  }
  if (!Last) {
    // The search repeats at every interval until it succeeds, so this warning is latched to appear
    // once per component.
    if (!bWarnedNoHeightLayer) {
      bWarnedNoHeightLayer = true;
      UE_LOG(LogTemp, Warning, "TrackingSource: no valid voxel height layer found, retrying");
    }
    return;
  }
  HeightLayer = FVoxelStackLayer(Stack, Last);
  if (!HeightLayer.IsValid() || !Stack->Contains(Last)) {
    UE_LOG(LogTemp, Warning, "TrackingSource: VoxelHeightLayer is invalid");
    return;
  }
  // From here on TickComponent queries heights instead of searching for a source.
  bHeightLayerBound = true;
  UE_LOG(LogTemp, Log, "TrackingSource bound to VoxelWorld='%s'", *Source->GetName());
}

void ULD_TrackingSourceComponent::QueryGroundHeight() {
  if (!bHeightLayerBound || (!bHasTrackedLocation && !OverrideGroundQueryMode) || !GetWorld()) return;
  FVector Location = TrackedLocation;
  // An override mode resolves its own location, so the query can run even when the main tracking
  // mode found nothing.
  if (OverrideGroundQueryMode && !TryGetLocationForMode(GroundQueryMode, Location)) return;
  GroundQueryLocation = Location;
  // Set before the query starts, so a callback that runs inside the call can clear it. Set
  // afterwards, the flag would stay true and block all later queries.
  bGroundQueryPending = true;
  TWeakObjectPtr<ULD_TrackingSourceComponent> WeakThis(this);
  const bool bStarted = QD::Voxel::StartLatentQuery(
      this, HeightLayer, FVector2D(Location.X, Location.Y), {}, [WeakThis](const FVoxelQueryResult& Result) {
        ULD_TrackingSourceComponent* Self = WeakThis.Get();
        if (!Self) return;
        // Cleared for any result, even an unusable one, so that querying goes on. A value that is
        // not finite keeps the previous height.
        Self->bGroundQueryPending = false;
        if (std::isfinite(Result.Value)) {
          Self->LastGroundHeight = Result.Value;
          Self->bHasGroundHeight = true;
        }
      });
  // A query that never started leaves the previous height and lets the next interval retry.
  if (!bStarted) bGroundQueryPending = false;
}

// ---- Target follower -----------------------------------------------------------------------

ULD_TargetFollowerComponent::ULD_TargetFollowerComponent() {
  PrimaryComponentTick.bCanEverTick = true;
  PrimaryComponentTick.bStartWithTickEnabled = true;
  PrimaryComponentTick.TickGroup = TG_PostUpdateWork;
  Mobility = EComponentMobility::Movable;
}

// Limits the offset to 10000 units either way, so 15000 is stored as 10000.
void ULD_TargetFollowerComponent::SetHeightOffset(float NewHeightOffset) {
  HeightOffset = std::clamp(NewHeightOffset, -10000.0f, 10000.0f);
}

// The tick prerequisite makes this component run after its source; both use the same tick group,
// so without it the follower could read last frame's location. The old prerequisite is removed
// first. Passing null detaches the follower, which then stays where it is.
void ULD_TargetFollowerComponent::SetTrackingSource(ULD_TrackingSourceComponent* InSource) {
  if (ULD_TrackingSourceComponent* Previous = TrackingSource.Get()) RemoveTickPrerequisiteComponent(Previous);
  TrackingSource = InSource;
  if (InSource) AddTickPrerequisiteComponent(InSource);
}

void ULD_TargetFollowerComponent::TickComponent(float DeltaTime, ELevelTick TickType,
                                                FActorComponentTickFunction* ThisTickFunction) {
  Super::TickComponent(DeltaTime, TickType, ThisTickFunction);
  const ULD_TrackingSourceComponent* Source = TrackingSource.Get();
  if (!Source) return;
  const FVector Current = GetComponentLocation();
  // Starting from the current location means an axis that is not driven below, or has no data yet,
  // stays put.
  FVector Desired = Current;
  FVector Target = FVector::ZeroVector;
  const bool bHasTarget =
      OverrideTrackingMode ? Source->TryGetLocationForMode(TrackingMode, Target) : Source->TryGetTrackedLocation(Target);
  if (FollowXY && bHasTarget) {
    Desired.X = Target.X;
    Desired.Y = Target.Y;
  }
  if (HeightMode == ELD_FollowerHeightMode::FollowTarget && bHasTarget) {
    Desired.Z = Target.Z + HeightOffset;
  } else if (HeightMode == ELD_FollowerHeightMode::SnapToGround && Source->bHasGroundHeight) {
    // HeightClampZ is a floor here. A ground height of -50 with an offset of 20 gives -30, which a
    // clamp of 0 raises to 0. This mode works without a target because it needs only a ground
    // height.
    Desired.Z = std::max(Source->LastGroundHeight + HeightOffset, static_cast<double>(HeightClampZ));
  }
  FVector New = Desired;
  if (InterpSpeed > 0.0f) {
    const FVector Delta = Desired - Current;
    // Covers DeltaTime * InterpSpeed of the gap per tick, at most all of it: 0.02 s at speed 5
    // closes a tenth. Within 0.01 units it snaps, so the approach ends instead of creeping on.
    New = Delta.SizeSquared() < 0.0001 ? Desired : Current + Delta * std::clamp(DeltaTime * InterpSpeed, 0.0f, 1.0f);
  }
  SetWorldLocation(New);
  // Goes backwards so that erasing a dead entry does not shift the ones still to be visited.
  for (int32 I = static_cast<int32>(ChildHeightCaps.size()) - 1; I >= 0; --I) {
    USceneComponent* Child = ChildHeightCaps[I].Child.Get();
    if (!IsValid(Child) || Child->IsBeingDestroyed()) {
      ChildHeightCaps.erase(ChildHeightCaps.begin() + I);
      continue;
    }
    const FVector Relative = Child->GetRelativeLocation();
    // Holds the child at the follower's height until that passes the cap. With a cap of 1000 and
    // the follower at 1500 the relative Z is -500, which puts the child at 1000; at 800 it is 0.
    // Any other relative Z on the child is overwritten, while X and Y are kept.
    Child->SetRelativeLocation(FVector(Relative.X, Relative.Y, std::min<double>(ChildHeightCaps[I].MaxHeightZ, New.Z) - New.Z));
  }
}

// ---- Tracking post process -----------------------------------------------------------------

ULD_TrackingPostProcessComponent::ULD_TrackingPostProcessComponent() {
  PrimaryComponentTick.bCanEverTick = true;
  PrimaryComponentTick.bStartWithTickEnabled = true;
  PostProcessInternal = CreateDefaultSubobject<UPostProcessComponent>("InternalPostProcess");
  PostProcessInternal->SetupAttachment(this);
}

void ULD_TrackingPostProcessComponent::BeginPlay() {
  Super::BeginPlay();
  UpdateTargetDistance();
  // Starts at the measured values, so play does not open with focus easing in from the defaults.
  DistanceToTarget = TargetDistanceToTarget;
  CurrentDistantFocusWeight = TargetDistantFocusWeight;
  RestartUpdateTimer();
  ApplyDepthOfField();
}

void ULD_TrackingPostProcessComponent::EndPlay(EEndPlayReason::Type EndPlayReason) {
  if (UWorld* World = GetWorld()) World->GetTimerManager().ClearTimer(UpdateTimerHandle);
  Super::EndPlay(EndPlayReason);
}

void ULD_TrackingPostProcessComponent::BindTrackingSource(ULD_TrackingSourceComponent* InSource) {
  // The handle belongs to the previous source, so the listener must be removed before both are
  // overwritten; otherwise the old source would go on triggering measurements here.
  if (ULD_TrackingSourceComponent* Previous = TrackingSource.Get()) Previous->OnTrackingTargetChanged.Remove(TargetChangedHandle);
  TargetChangedHandle.Reset();
  TrackingSource = InSource;
  if (!InSource) return;
  TWeakObjectPtr<ULD_TrackingPostProcessComponent> WeakThis(this);
  TargetChangedHandle = InSource->OnTrackingTargetChanged.AddLambda([WeakThis] {
    if (ULD_TrackingPostProcessComponent* Self = WeakThis.Get()) {
      // Measures at once instead of waiting for the timer, then restarts it so that the next
      // periodic measurement is a full interval away.
      Self->UpdateTargetDistance();
      Self->RestartUpdateTimer();
    }
  });
}

void ULD_TrackingPostProcessComponent::SetTargetDistantFocusWeight(float Weight) {
  // NaN would pass through clamp and then stick in the eased weight, because Ease keeps returning
  // NaN once its current value is NaN and its speed is positive. Non-finite input therefore
  // becomes 0.
  TargetDistantFocusWeight = std::isfinite(Weight) ? std::clamp(Weight, 0.0f, 1.0f) : 0.0f;
}

void ULD_TrackingPostProcessComponent::UpdateTargetDistance() {
  // Each early return below leaves the target distance at 0, and ApplyDepthOfField then settles on
  // MinFocalDepth.
  TargetDistanceToTarget = 0.0f;
  const ULD_TrackingSourceComponent* Source = TrackingSource.Get();
  UWorld* World = GetWorld();
  if (!Source || !World) return;
  AActor* Actor = Source->GetTrackingTarget();
  if (!Actor) Actor = LightDirector::GetFirstPlayerPawn(World);
  FVector Camera;
  if (!IsValid(Actor) || Actor->IsActorBeingDestroyed() || !CameraLocation(World, Camera)) return;
  TargetDistanceToTarget = static_cast<float>(FVector::Dist(RootLocation(Actor), Camera));
}

void ULD_TrackingPostProcessComponent::RestartUpdateTimer() {
  UWorld* World = GetWorld();
  if (!World) return;
  FTimerManager& Timers = World->GetTimerManager();
  Timers.ClearTimer(UpdateTimerHandle);
  const float Interval = DepthOfFieldSettings.UpdateIntervalSeconds;
  // Written as a negation so that NaN is rejected together with zero and negative values. Without
  // a timer, the distance is measured only when play begins and when the target changes.
  if (!(Interval > 0.0f)) return;
  TWeakObjectPtr<ULD_TrackingPostProcessComponent> WeakThis(this);
  Timers.SetTimer(
      UpdateTimerHandle,
      [WeakThis] {
        if (ULD_TrackingPostProcessComponent* Self = WeakThis.Get()) Self->UpdateTargetDistance();
      },
      Interval, true);
}

void ULD_TrackingPostProcessComponent::ApplyDepthOfField() {
  UPostProcessComponent* Internal = PostProcessInternal.Get();
  if (!Internal) return;
  FPostProcessSettings& Settings = Internal->Settings;
  if (LightDirector::IsDepthOfFieldDisabled()) {
    // Dropping the overrides hands both values back to whatever other post process settings apply,
    // instead of forcing a neutral focus.
    Settings.bOverride_DepthOfFieldFocalDistance = false;
    Settings.bOverride_DepthOfFieldSensorWidth = false;
    return;
  }
  const FLD_PostProcessDepthOfFieldSettings& D = DepthOfFieldSettings;
  const float Span = D.MaxFocalDepth - D.MinFocalDepth;
  // Maps the distance to 0..1 across the focal range: with a range of 100 to 1100, a distance of
  // 600 gives 0.5. An empty or inverted range gives 0, which avoids dividing by zero.
  float T = Span > 0.0001f ? (DistanceToTarget - D.MinFocalDepth) / Span : 0.0f;
  T = std::clamp(T, 0.0f, 1.0f);
  if (const UCurveFloat* Curve = D.BlendCurve.Get(); IsValid(Curve)) T = Curve->GetFloatValue(T);
  // Clamped a second time because a blend curve may return values outside 0..1. Sensor widths of
  // 10 and 30 with T at 0.5 give 20.
  const float Width = D.MinSensorWidth + (D.MaxSensorWidth - D.MinSensorWidth) * std::clamp(T, 0.0f, 1.0f);
  // Focus never comes closer than MinFocalDepth but has no upper limit here, since MaxFocalDepth
  // shapes only the sensor width.
  const float Focal = std::max(D.MinFocalDepth, DistanceToTarget);
  Settings.bOverride_DepthOfFieldFocalDistance = true;
  Settings.bOverride_DepthOfFieldSensorWidth = true;
  // Blends from the tracked result to the distant preset: a weight of 0 keeps Width and Focal, and
  // 1 uses the preset values.
  Settings.DepthOfFieldSensorWidth = Width + (D.DistantFocusSensorWidth - Width) * CurrentDistantFocusWeight;
  Settings.DepthOfFieldFocalDistance = Focal + (D.DistantFocusDistance - Focal) * CurrentDistantFocusWeight;
}

void ULD_TrackingPostProcessComponent::TickComponent(float DeltaTime, ELevelTick TickType,
                                                     FActorComponentTickFunction* ThisTickFunction) {
  Super::TickComponent(DeltaTime, TickType, ThisTickFunction);
  // Both values are eased before ApplyDepthOfField runs, so the settings written in this tick
  // already include the step.
  DistanceToTarget = Ease(DistanceToTarget, TargetDistanceToTarget, DeltaTime, DepthOfFieldSettings.DistanceEasingSpeed);
  CurrentDistantFocusWeight =
      Ease(CurrentDistantFocusWeight, TargetDistantFocusWeight, DeltaTime, DepthOfFieldSettings.DistantFocusEasingSpeed);
  ApplyDepthOfField();
  const FLD_PostProcessDepthOfFieldSettings& D = DepthOfFieldSettings;
  if (!D.bOverride_TrackingTargetMPC || !D.TrackingTargetMPC) return;
  auto* Instance = UMaterialParameterCollectionSubsystem::GetParameterCollectionInstance(this, D.TrackingTargetMPC.Get());
  if (!Instance) return;
  const ULD_TrackingSourceComponent* Source = TrackingSource.Get();
  // Asks for the actor directly, so the position written is the current one and does not depend on
  // the source's TrackingMode. With no source or no valid actor, the zero vector is written.
  const AActor* Actor = Source ? Source->GetTrackedActor() : nullptr;
  const FVector Location = IsValid(Actor) ? RootLocation(Actor) : FVector::ZeroVector;
  Instance->SetVectorParameterValue(D.TargetPosParameterName,
                                    FLinearColor(static_cast<float>(Location.X), static_cast<float>(Location.Y),
                                                 static_cast<float>(Location.Z), 1.0f));
}

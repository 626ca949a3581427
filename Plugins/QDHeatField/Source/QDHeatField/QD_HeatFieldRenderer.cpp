/*
 * Keeps a cube-shaped heat volume centred on the local camera and feeds it from the heat sources
 * registered in the world. BeginPlay claims the volume and the world and prepares the texture;
 * without that claim Tick returns early. An update snaps the camera to whole cells, gathers the
 * sources, packs them with their falloff samples and hands the packet to the render thread.
 * Materials learn the bounds and whether the field is live from a parameter collection. EndPlay
 * gives the claims back and sends the history state to the render thread for release.
 */
#include "QD_HeatFieldRenderer.h"

#include <algorithm>
#include <cmath>

#include "Core/Console.h"
#include "Framework/CurveFloat.h"
#include "Framework/PlayerController.h"
#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"
#include "Physics/ShapeComponent.h"
#include "QD_HeatFieldSubsystem.h"
#include "QD_HeatSourceComponent.h"
#include "Render/MaterialParameterCollection.h"
#include "Render/RenderingThread.h"
#include "Render/ShaderCore.h"
#include "Render/TextureRenderTargetVolume.h"
#include "World/ActorIterator.h"
#include "World/World.h"

DEFINE_LOG_CATEGORY(LogQDHeatField);

QD_IMPLEMENT_CLASS(AQD_HeatFieldRenderer, QDHeatField) {
  QD_PROPERTY(R, HeatVolume, CPF_Edit | CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, ParameterCollection, CPF_Edit | CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, Resolution, CPF_Edit | CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, WorldSize, CPF_Edit | CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, UpdateInterval, CPF_Edit | CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, BuildupTime, CPF_Edit | CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, CooldownTime, CPF_Edit | CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, EdgeFadeFraction, CPF_Edit | CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, MaxSources, CPF_Edit | CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, ActiveSourceCount, CPF_EditConst | CPF_BlueprintVisible | CPF_BlueprintReadOnly | CPF_Transient);
  QD_PROPERTY(R, DroppedSourceCount, CPF_EditConst | CPF_BlueprintVisible | CPF_BlueprintReadOnly | CPF_Transient);
  QD_PROPERTY(R, VolumeMin, CPF_EditConst | CPF_BlueprintVisible | CPF_BlueprintReadOnly | CPF_Transient);
}

namespace {
TAutoConsoleVariable<int32> CVarHeatFieldUpdateEnabled(
    "ks.HeatField.UpdateEnabled", 1,
    "Enable heat volume updates. 0 freezes the last field and its world-space bounds; 1 resumes updates (default).");

const FName HeatFieldMinName("HeatFieldMin");
const FName HeatFieldParamsName("HeatFieldParams");

// Which renderer owns each volume, across every world of the process.
TMap<TWeakObjectPtr<UTextureRenderTargetVolume>, TWeakObjectPtr<AQD_HeatFieldRenderer>>& HeatVolumeOwners() {
  // Weak keys and values let volumes and renderers be destroyed while they are still listed; a
  // dead owner counts as none.
  static TMap<TWeakObjectPtr<UTextureRenderTargetVolume>, TWeakObjectPtr<AQD_HeatFieldRenderer>> Owners;
  return Owners;
}

// Must run before std::max and std::clamp, which let a NaN through: std::max(NaN, 100.0f) is NaN.
float FiniteOr(float Value, float Fallback) { return std::isfinite(Value) ? Value : Fallback; }

struct FCandidate {
  UQD_HeatSourceComponent* Source = nullptr;
  FVector Position;
  float Radius = 0.0f;
  float Strength = 0.0f;
  double DistanceSquared = 0.0;
};

double SquaredDistanceToBox(const FVector& P, const FVector& Min, const FVector& Max) {
  auto Axis = [](double V, double Lo, double Hi) { return V < Lo ? Lo - V : (V > Hi ? V - Hi : 0.0); };
  const double DX = Axis(P.X, Min.X, Max.X), DY = Axis(P.Y, Min.Y, Max.Y), DZ = Axis(P.Z, Min.Z, Max.Z);
  return DX * DX + DY * DY + DZ * DZ;
}
}  // namespace

// ---- Falloff cache ----------------------------------------------------------------------------

FQD_HeatFalloffCache::FQD_HeatFalloffCache() {
  for (int32 K = 0; K < QDHeatField::SamplesPerSource; ++K) {
    Ramp[K] = static_cast<float>(K) / static_cast<float>(QDHeatField::SamplesPerSource - 1);
    Flat[K] = 1.0f;
  }
}

// Runs once per update, before GetSamples. The new revision makes every curve due for one
// comparison, and entries whose curve has been destroyed are dropped.
void FQD_HeatFalloffCache::BeginUpdate() {
  ++Revision;
  for (auto It = Entries.begin(); It != Entries.end();) It = It->first.IsValid() ? std::next(It) : Entries.erase(It);
}

const float* FQD_HeatFalloffCache::GetSamples(const UQD_HeatSourceComponent& Source) {
  const UCurveFloat* Curve = Source.IntensityCurve.Get();
  if (!IsValid(Curve)) return Source.bLinearIntensity ? Ramp : Flat;
  FEntry& Entry = Entries[TWeakObjectPtr<UCurveFloat>(const_cast<UCurveFloat*>(Curve))];
  if (Entry.ComparedRevision == Revision) return Entry.Samples;
  // A negative revision is treated as an entry not filled yet. Otherwise the samples are redone
  // only when the keys have changed, so an edited curve takes effect at the next update.
  if (Entry.ComparedRevision < 0 || Entry.CurveKeys != Curve->Keys) {
    Entry.CurveKeys = Curve->Keys;
    for (int32 K = 0; K < QDHeatField::SamplesPerSource; ++K) {
      const float Value = Curve->GetFloatValue(static_cast<float>(K) / static_cast<float>(QDHeatField::SamplesPerSource - 1));
      // A non-finite curve value becomes 0, since clamping would let a NaN through.
      Entry.Samples[K] = std::isfinite(Value) ? std::clamp(Value, 0.0f, 1.0f) : 0.0f;
    }
  }
  Entry.ComparedRevision = Revision;
  return Entry.Samples;
}

// ---- Renderer ---------------------------------------------------------------------------------

AQD_HeatFieldRenderer::AQD_HeatFieldRenderer() {
  PrimaryActorTick.bCanEverTick = true;
  // This late group ticks after movement and camera updates, so the field is centred on the
  // current frame's camera.
  PrimaryActorTick.TickGroup = TG_PostUpdateWork;
}

void AQD_HeatFieldRenderer::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  Collector.AddReferencedObject(HeatVolume);
  Collector.AddReferencedObject(ParameterCollection);
}

// Runs at the claim, before the texture is created from Resolution. The lower bounds keep later
// divisions by Resolution and WorldSize away from zero.
void AQD_HeatFieldRenderer::ApplyClamps() {
  Resolution = std::clamp(Resolution, 8, 64);
  WorldSize = std::max(FiniteOr(WorldSize, 3200.0f), 100.0f);
  UpdateInterval = std::clamp(FiniteOr(UpdateInterval, 0.05f), 0.016f, 1.0f);
  BuildupTime = std::max(FiniteOr(BuildupTime, 2.0f), 0.0f);
  CooldownTime = std::max(FiniteOr(CooldownTime, 8.0f), 0.0f);
  EdgeFadeFraction = std::clamp(FiniteOr(EdgeFadeFraction, 0.1f), 0.01f, 0.5f);
  MaxSources = std::clamp(MaxSources, 1, 256);
}

// Packs texel size, edge fade and the live flag into one vector. Call it after ApplyClamps, since
// it divides by Resolution.
void AQD_HeatFieldRenderer::WriteParams(bool bLive) {
  UKismetMaterialLibrary::SetVectorParameterValue(
      this, ParameterCollection.Get(), HeatFieldParamsName,
      FLinearColor(1.0f / static_cast<float>(Resolution), EdgeFadeFraction, bLive ? 1.0f : 0.0f, 0.0f));
}

void AQD_HeatFieldRenderer::BeginPlay() {
  Super::BeginPlay();
  UWorld* World = GetWorld();
  if (!World || World->GetNetMode() == NM_DedicatedServer) {
    SetActorTickEnabled(false);
    return;
  }
  UMaterialParameterCollection* Collection = ParameterCollection.Get();
  if (!IsValid(HeatVolume.Get()) || !IsValid(Collection) ||
      ShaderPlatform::Get().MaxFeatureLevel < ERHIFeatureLevel::SM5 || !Collection->GetVectorParameterByName(HeatFieldMinName) ||
      !Collection->GetVectorParameterByName(HeatFieldParamsName)) {
    UE_LOG(LogQDHeatField, Error, "%s needs a volume render target, HeatFieldMin/HeatFieldParams collection vectors and SM5.",
           *GetName());
    SetActorTickEnabled(false);
    return;
  }
  auto* Subsystem = World->GetSubsystem<UQD_HeatFieldSubsystem>();
  if (!Subsystem) {
    // Without the registry no source could reach the field: stay unclaimed.
    UE_LOG(LogQDHeatField, Warning, "%s found no heat field subsystem in its world.", *GetName());
    SetActorTickEnabled(false);
    return;
  }
  auto& Owners = HeatVolumeOwners();
  const TWeakObjectPtr<UTextureRenderTargetVolume> VolumeKey(HeatVolume.Get());
  const auto Owner = Owners.find(VolumeKey);
  const bool bVolumeOwned = Owner != Owners.end() && Owner->second.IsValid() && Owner->second.Get() != this;
  const bool bWorldOwned = Subsystem->Renderer.IsValid() && Subsystem->Renderer.Get() != this;
  if (bVolumeOwned || bWorldOwned) {
    UE_LOG(LogQDHeatField, Error, "Heat field already owned. Use one renderer per world and separate processes for multiplayer PIE.");
    SetActorTickEnabled(false);
    return;
  }
  // Both claims are written after both tests have passed, so a refused renderer leaves neither the
  // world nor the volume marked as its own.
  Subsystem->Renderer = this;
  Owners[VolumeKey] = this;

  bFieldClaimed = true;
  ApplyClamps();
  UTextureRenderTargetVolume* Volume = HeatVolume.Get();
  // These settings have to be in place before Init creates the texture: the compute passes write
  // to it through an unordered access view.
  Volume->bCanCreateUAV = true;
  Volume->bForceLinearGamma = true;
  Volume->ClearColor = FLinearColor(0.0f, 0.0f, 0.0f, 1.0f);
  Volume->Filter = ETextureFilter::Bilinear;
  Volume->Init(Resolution, Resolution, Resolution, EPixelFormat::PF_R32_FLOAT);
  Volume->UpdateResourceImmediate(true);
  FalloffCache = std::make_shared<FQD_HeatFalloffCache>();
  HistoryState = std::make_shared<FQD_HeatFieldHistoryState>();
  TimeSinceUpdate = 0.0f;
  bHasHistory = false;
  WriteParams(false);
}

bool AQD_HeatFieldRenderer::FindCameraLocation(FVector& OutLocation) const {
  for (APlayerController* Controller : TActorRange<APlayerController>(GetWorld())) {
    if (!IsValid(Controller) || !Controller->IsLocalController()) continue;
    const APlayerCameraManager* Camera = Controller->PlayerCameraManager.Get();
    // The first local controller decides: if it has no camera manager, the search ends instead of
    // going on to the next controller.
    if (!IsValid(Camera)) return false;
    OutLocation = Camera->GetCameraCacheView().Location;
    return true;
  }
  return false;
}

void AQD_HeatFieldRenderer::Tick(float DeltaSeconds) {
  Super::Tick(DeltaSeconds);
  if (!bFieldClaimed) return;
  if (CVarHeatFieldUpdateEnabled.GetValueOnGameThread() == 0) {
    // Clearing the timer keeps the frozen time out of the next step; the collection is left alone,
    // so materials keep the last bounds.
    TimeSinceUpdate = 0.0f;
    return;
  }
  FVector Camera;
  if (!FindCameraLocation(Camera)) {
    // Without a camera the field is marked not live and its history is given up, so the next
    // update starts from no heat rather than from heat that belongs to an old place.
    WriteParams(false);
    TimeSinceUpdate = 0.0f;
    bHasHistory = false;
    return;
  }
  const double Cell = static_cast<double>(WorldSize) / static_cast<double>(Resolution);
  // Rounds to the nearest cell, so the volume moves in whole texels and old heat can be shifted
  // without blending. With a cell of 100, 149 snaps to 100 and 150 to 200.
  auto Snap = [Cell](double V) { return Cell == 0.0 ? V : std::floor((V + Cell / 2.0) / Cell) * Cell; };
  const FVector Snapped(Snap(Camera.X), Snap(Camera.Y), Snap(Camera.Z));

  TimeSinceUpdate += DeltaSeconds;
  const bool bSameCell = std::abs(Snapped.X - FieldCenter.X) <= 0.01 && std::abs(Snapped.Y - FieldCenter.Y) <= 0.01 &&
                         std::abs(Snapped.Z - FieldCenter.Z) <= 0.01;
  // An update is due when there is no history, when the interval has passed or, at once, when the
  // camera enters another cell.
  if (bHasHistory && TimeSinceUpdate < UpdateInterval && bSameCell) return;

  // A time of zero gives a full step and avoids dividing by zero; a long frame is capped at 1 so
  // the heat cannot overshoot its target.
  const float BuildupStep = BuildupTime == 0.0f ? 1.0f : std::min(TimeSinceUpdate / BuildupTime, 1.0f);
  const float CooldownStep = CooldownTime == 0.0f ? 1.0f : std::min(TimeSinceUpdate / CooldownTime, 1.0f);
  TimeSinceUpdate = 0.0f;

  auto OffsetOf = [this, Cell](double To, double From) {
    // The clamp bounds the value before it is cast to an integer. A jump of a full Resolution or
    // more ends at exactly that number, which BuildHeatField takes as nothing left to keep.
    const double Quotient = std::clamp((To - From) / Cell, -static_cast<double>(Resolution), static_cast<double>(Resolution));
    return static_cast<int32>(std::floor(Quotient + 0.5));
  };
  const FIntVector HistoryOffset(OffsetOf(Snapped.X, FieldCenter.X), OffsetOf(Snapped.Y, FieldCenter.Y),
                                 OffsetOf(Snapped.Z, FieldCenter.Z));
  // Has to follow the offsets, which need the previous centre.
  FieldCenter = Snapped;
  VolumeMin = FieldCenter - FVector(WorldSize / 2.0);
  const FVector VolumeMax = VolumeMin + FVector(WorldSize);

  TArray<FCandidate> Candidates;
  if (auto* Subsystem = GetWorld()->GetSubsystem<UQD_HeatFieldSubsystem>()) {
    for (const TWeakObjectPtr<UQD_HeatSourceComponent>& Weak : Subsystem->Sources) {
      UQD_HeatSourceComponent* Source = Weak.Get();
      if (!IsValid(Source) || Source->IsBeingDestroyed() || !Source->bHeatEnabled) continue;
      const USphereComponent* Sphere = Source->SourceSphere.Get();
      const bool bSphere = IsValid(Sphere);
      const float Radius = bSphere ? Sphere->SphereRadius * static_cast<float>(Sphere->GetComponentScale().GetAbsMin()) : Source->Radius;
      const FVector Position = bSphere ? Sphere->GetComponentLocation() : Source->GetComponentLocation();
      if (!std::isfinite(Radius) || !(Radius > 0.0f) || Position.ContainsNaN() || !std::isfinite(Position.X) ||
          !std::isfinite(Position.Y) || !std::isfinite(Position.Z)) {
        continue;
      }
      // Keeps sources outside the volume that still reach it: 50 units beyond a face with radius
      // 60 gives 2500 against 3600 and stays.
      if (SquaredDistanceToBox(Position, VolumeMin, VolumeMax) > static_cast<double>(Radius) * Radius) continue;
      const float Strength = Source->GetHeatStrength();
      if (!std::isfinite(Strength) || !(Strength > 0.0f)) continue;
      Candidates.push_back({Source, Position, Radius, std::min(Strength, 1.0f), (Position - FieldCenter).SizeSquared()});
    }
  }
  // Sorting is needed only when some must go, and then the nearest to the centre win. The stable
  // sort keeps the gathering order between equal distances, so ties do not change places at
  // random.
  if (Num(Candidates) > MaxSources) {
    std::stable_sort(Candidates.begin(), Candidates.end(),
                     [](const FCandidate& A, const FCandidate& B) { return A.DistanceSquared < B.DistanceSquared; });
  }
  ActiveSourceCount = std::min(Num(Candidates), MaxSources);
  DroppedSourceCount = Num(Candidates) - ActiveSourceCount;

  FalloffCache->BeginUpdate();
  FQD_HeatFieldUpdate Update;
  Update.Resource = HeatVolume->GetSharedResource();
  Update.Resolution = Resolution;
  Update.SourceCount = ActiveSourceCount;
  Update.WorldSize = WorldSize;
  Update.BuildupStep = BuildupStep;
  Update.CooldownStep = CooldownStep;
  Update.bHasHistory = bHasHistory;
  Update.HistoryOffset = HistoryOffset;
  Update.FieldCenter[0] = FieldCenter.X;
  Update.FieldCenter[1] = FieldCenter.Y;
  Update.FieldCenter[2] = FieldCenter.Z;
  Update.HistoryState = HistoryState;
  Update.SourceData.reserve(static_cast<size_t>(ActiveSourceCount) * 2);
  Update.FalloffSamples.reserve(static_cast<size_t>(ActiveSourceCount) * QDHeatField::SamplesPerSource);
  for (int32 Index = 0; Index < ActiveSourceCount; ++Index) {
    const FCandidate& C = Candidates[static_cast<size_t>(Index)];
    // Subtracting in double before the cast keeps precision when the volume is far from the world
    // origin.
    const FVector Local = C.Position - VolumeMin;
    const float Inner = std::isnan(C.Source->InnerRadiusFraction) ? 0.0f : std::clamp(C.Source->InnerRadiusFraction, 0.0f, 1.0f);
    Update.SourceData.push_back({static_cast<float>(Local.X), static_cast<float>(Local.Y), static_cast<float>(Local.Z), C.Radius});
    Update.SourceData.push_back({Inner, 0.0f, 0.0f, 0.0f});
    const float* Samples = FalloffCache->GetSamples(*C.Source);
    // Strength is multiplied in here, so the render side needs no strength of its own. The samples
    // are copied at once, so the cache's pointer is not kept.
    for (int32 K = 0; K < QDHeatField::SamplesPerSource; ++K) Update.FalloffSamples.push_back(Samples[K] * C.Strength);
  }
  // The packet is moved in and owns shared references to the texture resource and the history, so
  // the command can run after the actor has gone. The lambda is mutable because BuildHeatField
  // moves arrays out of the packet.
  ENQUEUE_RENDER_COMMAND(QDBuildHeatField)([Packet = std::move(Update)](FRHICommandListImmediate&) mutable {
    QDHeatField::BuildHeatField(Packet);
  });

  bHasHistory = true;
  // The minimum and 1 / WorldSize let a material turn a world position P into volume coordinates
  // from 0 to 1 as (P - minimum) / WorldSize.
  UKismetMaterialLibrary::SetVectorParameterValue(
      this, ParameterCollection.Get(), HeatFieldMinName,
      FLinearColor(static_cast<float>(VolumeMin.X), static_cast<float>(VolumeMin.Y), static_cast<float>(VolumeMin.Z),
                   1.0f / WorldSize));
  WriteParams(true);
}

void AQD_HeatFieldRenderer::EndPlay(const EEndPlayReason::Type EndPlayReason) {
  if (bFieldClaimed) {
    WriteParams(false);
    HeatVolumeOwners().erase(TWeakObjectPtr<UTextureRenderTargetVolume>(HeatVolume.Get()));
    if (UWorld* World = GetWorld()) {
      if (auto* Subsystem = World->GetSubsystem<UQD_HeatFieldSubsystem>(); Subsystem && Subsystem->Renderer.Get() == this) {
        Subsystem->Renderer.Reset();
      }
    }
    FalloffCache.reset();
    // Build commands queued earlier may still use the history state, so this reference is released
    // on the render thread behind them.
    ENQUEUE_RENDER_COMMAND(QDReleaseHeatField)([State = std::move(HistoryState)](FRHICommandListImmediate&) mutable { State.reset(); });
    if (IsValid(HeatVolume.Get())) HeatVolume->UpdateResourceImmediate(true);
    // Stops Tick and keeps a second EndPlay from releasing claims that another renderer may hold
    // by then.
    bFieldClaimed = false;
  }
  Super::EndPlay(EndPlayReason);
}

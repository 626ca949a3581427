/*
 * Answers what share each biome has in an area and remembers the answer per grid cell. A cached
 * cell is answered inside the call; otherwise positions are laid out, the voxel layer is queried
 * asynchronously for the biome weights, and the weights are summed and normalised, on a worker or
 * on the game thread. Storing goes through the game thread queue, so the cache and its use
 * counters need no lock. Both maps hold the same cells, and the least recently used ones are
 * dropped beyond a cap. The debug display reads the same cache.
 */
#include "KestruneGame/ActorPopulation/QD_BiomeDistributionWorldSubsystem.h"

#include <algorithm>
#include <cmath>

#include "Core/Threading.h"
#include "Framework/AssetManager.h"
#include "Framework/Canvas.h"
#include "Framework/HUD.h"
#include "Framework/PlayerController.h"
#include "KestruneGame/Voxel/QD_CharacterPopulationSettings.h"
#include "Object/Reflection.h"
#include "QD_SpawningSettings.h"
#include "Voxel/VoxelLayerSampling.h"
#include "Voxel/VoxelSubsystem.h"
#include "World/World.h"

QD_IMPLEMENT_STRUCT(FQD_BiomeDistributionResult, KestruneGame) {
  QD_PROPERTY(R, BiomeDistribution, CPF_Transient);
}

QD_IMPLEMENT_CLASS(UQD_BiomeDistributionWorldSubsystem, KestruneGame) {
  QD_PROPERTY(R, CachedBiomeDistributions, CPF_Transient);
}

namespace {
// Weights below this count as absence of the biome, in the shares as well as in the total.
constexpr float MinimumWeight = 1e-4f;
const FPrimaryAssetType FloatMetadataType("VoxelFloatMetadata");
}  // namespace

UQD_BiomeDistributionWorldSubsystem* UQD_BiomeDistributionWorldSubsystem::Get(const UObject* WorldContextObject) {
  const UWorld* World = WorldContextObject ? WorldContextObject->GetWorld() : nullptr;
  return World ? World->GetSubsystem<UQD_BiomeDistributionWorldSubsystem>() : nullptr;
}

void UQD_BiomeDistributionWorldSubsystem::Initialize(FSubsystemCollectionBase& Collection) {
  Super::Initialize(Collection);
  GatherSamplingSources();
  AHUD::OnShowDebugInfo.AddUObject(this, &UQD_BiomeDistributionWorldSubsystem::OnShowDebugInfo);
}

// Starts from an empty list, so it can run again without adding a biome twice. Metadata that isn't
// loaded yet is left out, which is why requests repeat the gathering while the list is empty.
void UQD_BiomeDistributionWorldSubsystem::GatherSamplingSources() {
  BiomeMetadata.clear();
  if (UAssetManager* Assets = UAssetManager::GetIfInitialized()) {
    TArray<FPrimaryAssetId> Ids;
    Assets->GetPrimaryAssetIdList(FloatMetadataType, Ids);
    for (const FPrimaryAssetId& Id : Ids) {
      if (auto* Metadata = Cast<UVoxelFloatMetadata>(Assets->GetPrimaryAssetObject(Id))) BiomeMetadata.push_back(Metadata);
    }
  }
  StackLayer = GetDefault<UQD_CharacterPopulationSettings>()->GetStackAndLayer();
}

void UQD_BiomeDistributionWorldSubsystem::Deinitialize() {
  AHUD::OnShowDebugInfo.RemoveAll(this);
  Super::Deinitialize();
}

// The pointer goes into the cache and is good only until the cell is evicted. Finding a cell
// doesn't count as using it; callers that want that call Touch.
const FQD_BiomeDistributionResult* UQD_BiomeDistributionWorldSubsystem::FindCachedResult(const FIntPoint& Cell) const {
  const auto Found = CachedBiomeDistributions.find(Cell);
  return Found != CachedBiomeDistributions.end() ? &Found->second : nullptr;
}

// The callback may run before this returns, on a cache hit, or later from the game thread queue.
// It isn't called at all if the subsystem is gone by then.
void UQD_BiomeDistributionWorldSubsystem::RequestBiomeDistribution(const FQD_BiomeDistributionRequest& Request,
                                                                   FQD_OnBiomeDistributionReady Callback) {
  // Only the centre's cell makes the key; extents, spacing, layer and metadata of the request have
  // no part in it.
  const FIntPoint Key = UQD_ActorGridBlueprintFunctionLibrary::GetGridCoordinatesForLocation(
      FVector(Request.Center.X, Request.Center.Y, 0.0));
  if (const FQD_BiomeDistributionResult* Cached = FindCachedResult(Key)) {
    Touch(Key);
    // A copy: the callback may ask for more cells, which can evict this one.
    const FQD_BiomeDistributionResult Result = *Cached;
    if (Callback) Callback(Result);
    return;
  }

  // The biomes' metadata loads with the world's generation, after this subsystem starts.
  if (BiomeMetadata.empty() || !IsValid(StackLayer.Layer.Get())) GatherSamplingSources();
  const FVoxelStackLayer Layer = Request.StackLayer ? *Request.StackLayer : StackLayer;
  TArray<FVoxelMetadataRef> Metadata;
  // A list in the request replaces the gathered biomes even when it is empty, and then the answer
  // is empty too.
  if (Request.Metadata) {
    for (const UVoxelFloatMetadata* Entry : *Request.Metadata) {
      if (IsValid(Entry)) Metadata.push_back(FVoxelMetadataRef::Make(Entry));
    }
  } else {
    for (const TWeakObjectPtr<UVoxelFloatMetadata>& Entry : BiomeMetadata) {
      if (const UVoxelFloatMetadata* Live = Entry.Get()) Metadata.push_back(FVoxelMetadataRef::Make(Live));
    }
  }
  TArray<FVector2D> Positions = MakeSamplePositions(Request.Center, Request.HalfExtents, Request.SampleSpacing);
  UVoxelSubsystem* Voxels = UVoxelSubsystem::Get(GetWorld());
  const TWeakObjectPtr<UQD_BiomeDistributionWorldSubsystem> WeakThis(this);
  if (!Voxels || !IsValid(Layer.Layer.Get()) || Metadata.empty() || Positions.empty()) {
    // Nothing to sample: an empty answer, on the game thread as a sampled one would come.
    FGameThreadQueue::Get().Enqueue([WeakThis, Key, Callback = std::move(Callback)] {
      if (UQD_BiomeDistributionWorldSubsystem* Self = WeakThis.Get()) Self->StoreDistributionResult({}, Key, Callback);
    });
    return;
  }

  const bool bGameThread = Request.bEvaluateOnGameThread;
  TFuture<FVoxelHeightQueryResult> Query =
      QD::Voxel::QueryHeightsAsync(Voxels->GetLayers(), FVoxelWeakStackLayer(Layer), std::move(Positions), Metadata);
  // Captures its own copy of the metadata list, because the results come back by index in that
  // order. The subsystem is held weakly, as it can be gone before the query is done.
  Query.Then([Metadata, Key, WeakThis, bGameThread, Callback = std::move(Callback)](TFuture<FVoxelHeightQueryResult> Done) {
    const FVoxelHeightQueryResult& Values = Done.Get();
    const size_t NumPositions = Values.Heights.size();
    TArray<FQD_BiomeSample> Samples(NumPositions);
    // Turns the values from one list per biome into one list per position: MetadataValues[1][2]
    // becomes the second biome's weight in Samples[2]. The double bounds keep a short result list
    // from being read past its end.
    for (size_t M = 0; M < Metadata.size() && M < Values.MetadataValues.size(); ++M) {
      const TArray<float>& PerPosition = Values.MetadataValues[M];
      for (size_t P = 0; P < NumPositions && P < PerPosition.size(); ++P) {
        Samples[P].Weights.emplace_back(Metadata[M].Metadata, PerPosition[P]);
      }
    }
    // The choice concerns the evaluation only; the result is stored on the game thread either way.
    if (bGameThread) {
      FGameThreadQueue::Get().Enqueue([Samples = std::move(Samples), Key, WeakThis, Callback] {
        OnDistributionSamplesReady(Samples, Key, WeakThis, Callback);
      });
    } else {
      OnDistributionSamplesReady(Samples, Key, WeakThis, Callback);
    }
  });
}

// Positions are multiples of the spacing in world space, not offsets from the centre, so
// overlapping areas share them. On one axis, centre 100, half extent 250 and spacing 100 give
// indices -1 to 3, thus -100 to 300 in five steps.
TArray<FVector2D> UQD_BiomeDistributionWorldSubsystem::MakeSamplePositions(const FVector2D& Center,
                                                                           const FVector2D& HalfExtents, float Spacing) {
  TArray<FVector2D> Positions;
  // The comparisons are negated so that not-a-number, which fails every comparison, is rejected as
  // well.
  if (!(Spacing > 0.f) || !(HalfExtents.X >= 0.0) || !(HalfExtents.Y >= 0.0) || !std::isfinite(Center.X) ||
      !std::isfinite(Center.Y) || !std::isfinite(HalfExtents.X) || !std::isfinite(HalfExtents.Y)) {
    return Positions;
  }
  const double S = Spacing;
  const double MinI = std::ceil((Center.X - HalfExtents.X) / S), MaxI = std::floor((Center.X + HalfExtents.X) / S);
  const double MinJ = std::ceil((Center.Y - HalfExtents.Y) / S), MaxJ = std::floor((Center.Y + HalfExtents.Y) / S);
  // An area smaller than the spacing may hold no multiple at all: centre 50 and half extent 20
  // with spacing 100 give a first index of 1 and a last of 0.
  if (MaxI < MinI || MaxJ < MinJ) return Positions;
  // Counted in doubles, so a huge area can't overflow an integer before it meets the cap. Past the
  // cap the list stays empty rather than cut short.
  const double Count = (MaxI - MinI + 1.0) * (MaxJ - MinJ + 1.0);
  if (Count > static_cast<double>(MaxSamplesPerRequest)) return Positions;
  Positions.reserve(static_cast<size_t>(Count));
  for (double I = MinI; I <= MaxI; I += 1.0) {
    for (double J = MinJ; J <= MaxJ; J += 1.0) Positions.emplace_back(I * S, J * S);
  }
  return Positions;
}

// Example: one sample with A 0.75 and B 0.25, another with A 1 and B 0.00005. The last weight is
// skipped, the sums are 1.75 and 0.25, the total is 2, and the shares come out as 0.875 and 0.125.
FQD_BiomeDistributionResult UQD_BiomeDistributionWorldSubsystem::EvaluateSamples(const TArray<FQD_BiomeSample>& Samples) {
  // Keyed by pointer only: this may run on a worker, where objects are not to be touched. A world
  // has a handful of biomes, so a flat list in first-seen order beats hashing every sample.
  TArray<std::pair<const UVoxelMetadata*, float>> Sums;
  float Total = 0.f;
  for (const FQD_BiomeSample& Sample : Samples) {
    for (const auto& [Metadata, Weight] : Sample.Weights) {
      if (!(Weight >= MinimumWeight)) continue;  // small weights and not-a-number
      auto Found = std::find_if(Sums.begin(), Sums.end(), [M = Metadata](const auto& Entry) { return Entry.first == M; });
      if (Found == Sums.end()) {
        Sums.emplace_back(Metadata, Weight);
      } else {
        Found->second += Weight;
      }
      Total += Weight;
    }
  }
  FQD_BiomeDistributionResult Result;
  // Without any counted weight there is nothing to divide by, and the result stays empty.
  if (!(Total > 0.f)) return Result;
  for (const auto& [Metadata, Sum] : Sums) {
    Result.BiomeDistribution[const_cast<UVoxelMetadata*>(Metadata)] = Sum / Total;
  }
  return Result;
}

// Works without a subsystem instance, since it may run on a worker; the weak pointer is resolved
// only in the queued step on the game thread.
void UQD_BiomeDistributionWorldSubsystem::OnDistributionSamplesReady(
    const TArray<FQD_BiomeSample>& Samples, FIntPoint CacheKey, TWeakObjectPtr<UQD_BiomeDistributionWorldSubsystem> WeakSubsystem,
    FQD_OnBiomeDistributionReady Callback) {
  FQD_BiomeDistributionResult Result = EvaluateSamples(Samples);
  FGameThreadQueue::Get().Enqueue([Result = std::move(Result), CacheKey, WeakSubsystem, Callback = std::move(Callback)]() mutable {
    if (UQD_BiomeDistributionWorldSubsystem* Self = WeakSubsystem.Get()) {
      Self->StoreDistributionResult(std::move(Result), CacheKey, Callback);
    }
  });
}

void UQD_BiomeDistributionWorldSubsystem::StoreDistributionResult(FQD_BiomeDistributionResult Result, FIntPoint CacheKey,
                                                                  const FQD_OnBiomeDistributionReady& Callback) {
  // The order matters: the cell is touched before eviction so that it is the newest and not the
  // one dropped, and the callback comes last with its own copy, as it may request more cells and
  // change the cache.
  CachedBiomeDistributions[CacheKey] = std::move(Result);
  Touch(CacheKey);
  const FQD_BiomeDistributionResult Stored = CachedBiomeDistributions[CacheKey];
  EvictLeastRecentlyUsed();
  if (Callback) Callback(Stored);
}

// The counter only grows, so a smaller number means an older use. A cached cell without an entry
// here could not be found for eviction.
void UQD_BiomeDistributionWorldSubsystem::Touch(const FIntPoint& Cell) { LastUse[Cell] = ++UseCounter; }

void UQD_BiomeDistributionWorldSubsystem::EvictLeastRecentlyUsed() {
  // One scan per cell past the cap: the cap is small and eviction happens only on new cells.
  while (Num(CachedBiomeDistributions) > MaxCachedCells) {
    const FIntPoint* Oldest = nullptr;
    uint64 OldestUse = UINT64_MAX;
    for (const auto& [Cell, Use] : LastUse) {
      if (Use < OldestUse) {
        OldestUse = Use;
        Oldest = &Cell;
      }
    }
    // Without this exit the loop would not end if the cache were over its cap with no use
    // recorded.
    if (!Oldest) return;
    // Copied out because Oldest points at a key inside LastUse, which the second erase destroys.
    const FIntPoint Cell = *Oldest;
    CachedBiomeDistributions.erase(Cell);
    LastUse.erase(Cell);
  }
}

void UQD_BiomeDistributionWorldSubsystem::OnShowDebugInfo(AHUD* HUD, UCanvas* Canvas, const FDebugDisplayInfo& DisplayInfo) {
  if (!Canvas || !DisplayInfo.IsDisplayOn(FName("BiomeDistribution"))) return;
  const APlayerController* Player = HUD ? HUD->GetOwningPlayerController() : nullptr;
  // The HUD delegate is shared by all worlds, so a HUD of another world has to be ignored here.
  if (Player && Player->GetWorld() != GetWorld()) return;
  const APlayerCameraManager* Camera = Player ? Player->PlayerCameraManager.Get() : nullptr;
  // Without a camera the cell at the world origin is shown.
  DisplayDebug(Canvas, Camera ? Camera->GetCameraCacheView().Location : FVector::ZeroVector);
}

// Looks only at what is cached: drawing neither requests a distribution nor refreshes the cell's
// use, so watching a cell doesn't keep it from eviction.
void UQD_BiomeDistributionWorldSubsystem::DisplayDebug(UCanvas* Canvas, const FVector& ViewLocation) const {
  if (!Canvas) return;
  FDisplayDebugManager& Display = Canvas->DisplayDebugManager;
  const FIntPoint Cell = UQD_ActorGridBlueprintFunctionLibrary::GetGridCoordinatesForLocation(ViewLocation);
  Display.SetDrawColor(FLinearColor(1.f, 1.f, 0.f, 1.f));
  Display.DrawString(FString::Printf("--- Biome Distribution for Cell (%d, %d) ---", Cell.X, Cell.Y));
  const FQD_BiomeDistributionResult* Cached = FindCachedResult(Cell);
  if (!Cached) {
    Display.SetDrawColor(FLinearColor(1.f, 0.f, 0.f, 1.f));
    Display.DrawString("No cached biome distribution result for this cell.");
    return;
  }
  Display.SetDrawColor(FLinearColor(0.f, 1.f, 0.f, 1.f));
  for (const auto& [Metadata, Fraction] : Cached->BiomeDistribution) {
    // Shares are stored from 0 to 1, so 0.875 is shown as 87.50%.
    Display.DrawString(FString::Printf("  %s: %.2f%%", Metadata ? *Metadata->GetName() : "None", Fraction * 100.f));
  }
}

#pragma once
// The heat field around the local camera: a cube volume texture of heat that follows the
// camera cell by cell, rebuilt from the sources near it at most once per frame and at least
// UpdateInterval apart unless the camera changes cell. The game-thread side decides, gathers
// and culls; each update goes to the render side as one packet.

#include <memory>

#include "Core/Logging.h"
#include "Core/Math/Vector.h"
#include "QD_HeatFieldBuild.h"
#include "World/Actor.h"

class UCurveFloat;
class UMaterialParameterCollection;
class UQD_HeatSourceComponent;
class UTextureRenderTargetVolume;

DECLARE_LOG_CATEGORY_EXTERN(LogQDHeatField, Log, All);

// Intensity samples per curve, compared against the curve at most once per update.
struct FQD_HeatFalloffCache {
  struct FEntry {
    TArray<std::pair<float, float>> CurveKeys;
    float Samples[QDHeatField::SamplesPerSource] = {};
    int64 ComparedRevision = -1;
  };
  int64 Revision = 0;
  float Ramp[QDHeatField::SamplesPerSource] = {};
  float Flat[QDHeatField::SamplesPerSource] = {};
  TMap<TWeakObjectPtr<UCurveFloat>, FEntry> Entries;

  FQD_HeatFalloffCache();
  const float* GetSamples(const UQD_HeatSourceComponent& Source);
  void BeginUpdate();
};

class AQD_HeatFieldRenderer : public AActor {
  QD_CLASS(AQD_HeatFieldRenderer, AActor)
  void AddReferencedObjects(FReferenceCollector& Collector) override;

  AQD_HeatFieldRenderer();
  void BeginPlay() override;
  void Tick(float DeltaSeconds) override;
  void EndPlay(const EEndPlayReason::Type EndPlayReason) override;

  bool IsFieldClaimed() const { return bFieldClaimed; }
  bool HasHistory() const { return bHasHistory; }
  const FVector& GetFieldCenter() const { return FieldCenter; }

  TObjectPtr<UTextureRenderTargetVolume> HeatVolume;
  TObjectPtr<UMaterialParameterCollection> ParameterCollection;
  int32 Resolution = 32;
  float WorldSize = 3200.0f;
  float UpdateInterval = 0.05f;
  float BuildupTime = 2.0f;
  float CooldownTime = 8.0f;
  float EdgeFadeFraction = 0.1f;
  int32 MaxSources = 128;
  int32 ActiveSourceCount = 0;
  int32 DroppedSourceCount = 0;
  FVector VolumeMin = FVector(0.0);

 private:
  void ApplyClamps();
  void WriteParams(bool bLive);
  bool FindCameraLocation(FVector& OutLocation) const;

  bool bFieldClaimed = false;
  bool bHasHistory = false;
  float TimeSinceUpdate = 0.0f;
  FVector FieldCenter = FVector(0.0);
  std::shared_ptr<FQD_HeatFalloffCache> FalloffCache;
  std::shared_ptr<FQD_HeatFieldHistoryState> HistoryState;
};

#pragma once
// How the environment's cold grows with depth: the base cold above TopZ, multiplied below it by
// a factor that rises along a baked curve to BottomColdMultiplier at BottomZ. Scripts ask it for
// the cold at a position and push its numbers to a material parameter collection so that
// materials agree on the GPU.

#include "Core/Logging.h"
#include "Core/Math/Vector.h"
#include "Framework/DataAsset.h"
#include "Object/WeakObjectPtr.h"

class UCurveFloat;
class UMaterialParameterCollection;
class UTexture2D;

DECLARE_LOG_CATEGORY_EXTERN(LogQDEnvironmentCold, Log, All);

class UQD_EnvironmentColdProfile : public UDataAsset {
  QD_CLASS(UQD_EnvironmentColdProfile, UDataAsset)
  void AddReferencedObjects(FReferenceCollector& Collector) override;

  static constexpr int32 NumBakedSamples = 256;

  // 1 above TopZ, rising to BottomColdMultiplier at and below BottomZ; 1 when unconfigured.
  float GetHeightColdMultiplierAtLocation(const FVector& WorldPosition) const;
  float GetColdAtLocation(const FVector& WorldPosition, float BaseAndNightCold) const;
  // Sets "ColdHeightParams" and "ColdEnvironmentParams" on the world's instance of the
  // collection; nothing when it lacks either vector.
  void UpdateMaterialParameters(UObject* WorldContextObject, UMaterialParameterCollection* Collection,
                                float BaseAndNightCold, float FrostStartCold, float FrostFullCold) const;

  bool IsConfigured() const;
  // Exactly 256 samples, baked for the live curve texture.
  bool HasValidBakedSamples() const;

  double TopZ = 0.0;
  double BottomZ = -10000.0;
  float BottomColdMultiplier = 1.0f;
  TObjectPtr<UCurveFloat> HeightColdCurve;
  TObjectPtr<UTexture2D> HeightCurveTexture;
  TArray<float> BakedSamples;
  TObjectPtr<UTexture2D> BakedTexture;
};

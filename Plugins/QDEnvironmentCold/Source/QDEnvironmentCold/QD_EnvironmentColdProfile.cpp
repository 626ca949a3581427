/*
 * Turns a world height into a factor for the cold and hands the same numbers to materials. Both
 * paths pass two gates: IsConfigured decides whether height matters at all, and
 * HasValidBakedSamples whether the baked curve or a straight line shapes the rise.
 * GetColdAtLocation multiplies the caller's base cold by the factor, while
 * UpdateMaterialParameters packs the range, the multiplier and the result of the second gate into
 * two collection vectors. The functions are const and cache nothing, so a changed profile reaches
 * materials only at the next update call.
 */
#include "QD_EnvironmentColdProfile.h"

#include <algorithm>
#include <cmath>

#include "Framework/CurveFloat.h"
#include "Object/ModuleManager.h"
#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"
#include "Render/MaterialParameterCollection.h"
#include "Render/ShaderCore.h"
#include "UI/Texture2D.h"

DEFINE_LOG_CATEGORY(LogQDEnvironmentCold);

QD_IMPLEMENT_CLASS(UQD_EnvironmentColdProfile, QDEnvironmentCold) {
  QD_PROPERTY(R, TopZ, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, BottomZ, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, BottomColdMultiplier, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, HeightColdCurve, CPF_Edit);
  QD_PROPERTY(R, HeightCurveTexture, CPF_Edit | CPF_BlueprintVisible);
  // The two baked fields carry no edit or script flags, unlike the settings above, because they
  // must match each other and the curve texture.
  QD_PROPERTY(R, BakedSamples);
  QD_PROPERTY(R, BakedTexture);
  const auto Callable = FUNC_Native | FUNC_BlueprintCallable;
  QD_FUNCTION(R, GetHeightColdMultiplierAtLocation, Callable,
             {"WorldPosition"});
  QD_FUNCTION(R, GetColdAtLocation, Callable,
             {"WorldPosition", "BaseAndNightCold"});
  QD_FUNCTION(R, UpdateMaterialParameters, Callable,
             {"WorldContextObject", "Collection", "BaseAndNightCold", "FrostStartCold", "FrostFullCold"});
}

namespace {
// Both names must exist as vectors in the collection; if either is absent, neither is written.
const char* const HeightParamsName = "ColdHeightParams";
const char* const EnvironmentParamsName = "ColdEnvironmentParams";

class FQDEnvironmentColdModule : public IModuleInterface {
 public:
  void StartupModule() override {
    ShaderDirectories::AddShaderSourceDirectoryMapping("/Plugin/QDEnvironmentCold", "Plugins/QDEnvironmentCold/Shaders");
  }
};
}  // namespace

IMPLEMENT_MODULE(FQDEnvironmentColdModule, QDEnvironmentCold)

void UQD_EnvironmentColdProfile::AddReferencedObjects(FReferenceCollector& Collector) {
  // The raw object pointers are reported here so that garbage collection sees the curve and both
  // textures as in use.
  Super::AddReferencedObjects(Collector);
  Collector.AddReferencedObject(HeightColdCurve);
  Collector.AddReferencedObject(HeightCurveTexture);
  Collector.AddReferencedObject(BakedTexture);
}

bool UQD_EnvironmentColdProfile::IsConfigured() const {
  // BottomZ < TopZ keeps the later division by their difference away from zero. The default
  // multiplier of 1 fails the last test, so an untouched profile has no effect.
  return std::isfinite(TopZ) && std::isfinite(BottomZ) && BottomZ < TopZ && std::isfinite(BottomColdMultiplier) &&
         BottomColdMultiplier > 1.0f;
}

bool UQD_EnvironmentColdProfile::HasValidBakedSamples() const {
  const UTexture2D* Texture = HeightCurveTexture.Get();
  // The exact count keeps indices 0 to 255 valid, and comparing textures rejects samples baked
  // before the texture was swapped.
  return Num(BakedSamples) == NumBakedSamples && IsValid(Texture) && BakedTexture.Get() == Texture;
}

float UQD_EnvironmentColdProfile::GetHeightColdMultiplierAtLocation(const FVector& WorldPosition) const {
  const double Z = WorldPosition.Z;
  if (!IsConfigured() || !std::isfinite(Z)) return 1.0f;
  // T is 0 at TopZ and 1 at BottomZ. With 0 and -10000, a Z of -5000 gives 0.5; heights outside
  // the range are clamped to the ends.
  const float T = static_cast<float>(std::clamp((TopZ - Z) / (TopZ - BottomZ), 0.0, 1.0));
  float V = T;
  if (HasValidBakedSamples()) {
    const float Scaled = T * 255.0f;
    // T = 0.5 scales to 127.5, which blends samples 127 and 128 half and half. At T = 1 both
    // indices are 255, so the last sample is used and nothing is read past the end.
    const int32 I = std::clamp(static_cast<int32>(std::floor(Scaled)), 0, 255);
    const int32 J = std::min(I + 1, 255);
    const float A = BakedSamples[static_cast<size_t>(I)];
    const float B = BakedSamples[static_cast<size_t>(J)];
    V = A + (B - A) * (Scaled - static_cast<float>(I));
  }
  // Maps V from 0..1 to 1..BottomColdMultiplier: with 3 and V = 0.5 the result is 2.
  return (BottomColdMultiplier - 1.0f) * V + 1.0f;
}

float UQD_EnvironmentColdProfile::GetColdAtLocation(const FVector& WorldPosition, float BaseAndNightCold) const {
  return GetHeightColdMultiplierAtLocation(WorldPosition) * BaseAndNightCold;
}

void UQD_EnvironmentColdProfile::UpdateMaterialParameters(UObject* WorldContextObject, UMaterialParameterCollection* Collection,
                                                          float BaseAndNightCold, float FrostStartCold, float FrostFullCold) const {
  if (!IsValid(Collection)) return;
  if (!Collection->GetVectorParameterByName(FName(HeightParamsName)) ||
      !Collection->GetVectorParameterByName(FName(EnvironmentParamsName))) {
    return;
  }
  // The fourth component tells materials whether the baked curve applies (1) or the straight line
  // (0). An unconfigured profile sends four zeros, which also replaces values left by an earlier
  // call.
  const FLinearColor Height = IsConfigured()
                                  ? FLinearColor(static_cast<float>(TopZ), static_cast<float>(BottomZ), BottomColdMultiplier,
                                                 HasValidBakedSamples() ? 1.0f : 0.0f)
                                  : FLinearColor(0.0f, 0.0f, 0.0f, 0.0f);
  UKismetMaterialLibrary::SetVectorParameterValue(WorldContextObject, Collection, FName(HeightParamsName), Height);
  UKismetMaterialLibrary::SetVectorParameterValue(WorldContextObject, Collection, FName(EnvironmentParamsName),
                                                  FLinearColor(BaseAndNightCold, FrostStartCold, FrostFullCold, 0.0f));
}

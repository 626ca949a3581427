#include "KestruneGame/PCG/PCGNoise3DSettings.h"

#include <algorithm>

#include "Core/Math/PerlinNoise.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UPCGNoise3DSettings, KestruneGame) {
  QD_PROPERTY(R, NoiseScale, CPF_Edit);
  QD_PROPERTY(R, Octaves, CPF_Edit);
  QD_PROPERTY(R, Persistence, CPF_Edit);
  QD_PROPERTY(R, Lacunarity, CPF_Edit);
  QD_PROPERTY(R, OutputAttribute, CPF_Edit);
}

namespace {
const FName PointsLabel("Points");

class FPCGNoise3DSettingsElement : public IPCGElement {
 protected:
  bool ExecuteInternal(FPCGContext* Context) const override {
    const auto* Settings = Context->GetInputSettings<UPCGNoise3DSettings>();
    if (!Settings) return true;
    for (const FPCGTaggedData& Input : Context->InputData.GetInputsByPin(PointsLabel)) {
      const auto* Points = Cast<UPCGPointData>(Input.Data.Get());
      if (!Points) continue;
      auto* Output = FPCGContext::NewObject_AnyThread<UPCGPointData>(Context);
      if (!Output) continue;
      Output->InitializeFromData(Points);
      Output->Points = Points->Points;
      FPCGMetadataAttribute* Attribute =
          Settings->OutputAttribute.IsNone() ? nullptr : Output->Metadata->CreateAttribute<float>(Settings->OutputAttribute, 0.f, true, true);
      for (FPCGPoint& Point : Output->Points) {
        // A stopping host cancels the graph: the loop ends within a few thousand points.
        if ((&Point - Output->Points.data()) % 4096 == 0 && Context->IsCancelled()) return true;
        const float Value = Settings->Evaluate(Point.Transform.GetLocation());
        // A point without an entry, or with one inherited from the input (whose values the input
        // holds, so a value written there would be lost), gets an entry of the output's own.
        if (Point.MetadataEntry < Output->Metadata->GetDefaultDomain()->GetItemKeyOffset()) {
          Point.MetadataEntry = Output->Metadata->AddEntry(Point.MetadataEntry);
        }
        if (Attribute) {
          Attribute->SetValue<float>(Point.MetadataEntry, Value);
        } else {
          Point.Density = Value;
        }
      }
      Context->OutputData.TaggedData.push_back({Output, Input.Tags, PointsLabel});
    }
    return true;
  }
};
}  // namespace

float UPCGNoise3DSettings::Evaluate(const FVector& Location) const {
  const double Scale = 1.0 / std::max(static_cast<double>(NoiseScale), 0.0001);
  const FVector Base = Location * Scale;
  // As the terrain noise: octaves past 16 add nothing visible, and an authored 2^31 would hang.
  const int32 Count = std::clamp(Octaves, 1, 16);
  const float Falloff = std::clamp(Persistence, 0.f, 1.f);
  const float Growth = std::max(Lacunarity, 1.f);
  float Amplitude = 1.f, Frequency = 1.f, Sum = 0.f, Total = 0.f;
  for (int32 I = 0; I < Count; ++I) {
    Sum += FPerlinNoise::Noise3D(Base * static_cast<double>(Frequency)) * Amplitude;
    Total += Amplitude;
    Amplitude *= Falloff;
    Frequency *= Growth;
  }
  return Total > 0.0001f ? Sum / Total : Sum;
}

TArray<FPCGPinProperties> UPCGNoise3DSettings::InputPinProperties() const { return {FPCGPinProperties(PointsLabel, EPCGDataType::Point)}; }
TArray<FPCGPinProperties> UPCGNoise3DSettings::OutputPinProperties() const { return {FPCGPinProperties(PointsLabel, EPCGDataType::Point)}; }
FPCGElementPtr UPCGNoise3DSettings::CreateElement() const { return std::make_shared<FPCGNoise3DSettingsElement>(); }

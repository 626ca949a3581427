/*
 * Stamps every resource point set onto every trunk point as a PCG node. The settings class
 * declares the pins and creates the element, and both use the same two labels, so pins and lookups
 * stay in step. PointInputs turns the tagged inputs into point data, which the nested loops then
 * combine.
 */
#include "KestruneGame/PCG/QD_PCGTreeSpawner.h"

#include "KestruneGame/PCG/QD_PCGPointNodes.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UQD_PCGTreeSpawner, KestruneGame) {}

namespace {
const FName TrunkPointsLabel("TrunkPoints");
const FName ResourcePointsLabel("ResourcePoints");

TArray<const UPCGPointData*> PointInputs(FPCGContext* Context, FName Label) {
  TArray<const UPCGPointData*> Out;
  for (const FPCGTaggedData& Input : Context->InputData.GetInputsByPin(Label)) {
    const auto* Spatial = Cast<UPCGSpatialData>(Input.Data.Get());
    // Inputs that yield no point data are dropped here, so the loops below need no null checks.
    if (const UPCGPointData* Points = Spatial ? Spatial->ToPointData(Context) : nullptr) Out.push_back(Points);
  }
  return Out;
}

class FQD_PCGTreeSpawnerElement : public IPCGElement {
 protected:
  bool ExecuteInternal(FPCGContext* Context) const override {
    const TArray<const UPCGPointData*> Resources = PointInputs(Context, ResourcePointsLabel);
    if (Resources.empty()) return true;
    for (const UPCGPointData* Trunks : PointInputs(Context, TrunkPointsLabel)) {
      const TArray<FPCGPoint>& TrunkPoints = Trunks->GetPoints();
      if (TrunkPoints.empty()) continue;
      for (const UPCGPointData* Resource : Resources) {
        // The duplicate is what gets overwritten; the resource input must stay intact because it
        // is read again for the next trunk input.
        auto* Output = Cast<UPCGPointData>(Resource->DuplicateData(Context, true));
        if (!Output) continue;
        const TArray<FPCGPoint>& Source = Resource->GetPoints();
        TArray<FPCGPoint>& Points = Output->GetMutablePoints();
        Points.resize(TrunkPoints.size() * Source.size());
        for (size_t I = 0; I < TrunkPoints.size(); ++I) {
          const FVector Trunk = TrunkPoints[I].Transform.GetLocation();
          for (size_t J = 0; J < Source.size(); ++J) {
            // With 3 source points, trunk 2 and source point 1 give index 2 * 3 + 1 = 7, so each
            // slot is written exactly once.
            FPCGPoint& Point = Points[I * Source.size() + J];
            Point = Source[J];
            // Only the trunk's location is applied. Its rotation and scale do not affect the
            // offset.
            Point.Transform.SetLocation(Source[J].Transform.GetLocation() + Trunk);
          }
        }
        Context->OutputData.TaggedData.push_back({Output, {}, ResourcePointsLabel});
      }
    }
    return true;
  }
};
}  // namespace

TArray<FPCGPinProperties> UQD_PCGTreeSpawner::InputPinProperties() const {
  return {QD_PCGPointNodes::RequiredPin(TrunkPointsLabel, EPCGDataType::Point, true),
          QD_PCGPointNodes::RequiredPin(ResourcePointsLabel, EPCGDataType::Point, true)};
}
TArray<FPCGPinProperties> UQD_PCGTreeSpawner::OutputPinProperties() const {
  return {QD_PCGPointNodes::OutputPin(ResourcePointsLabel, EPCGDataType::Point)};
}
FPCGElementPtr UQD_PCGTreeSpawner::CreateElement() const { return std::make_shared<FQD_PCGTreeSpawnerElement>(); }

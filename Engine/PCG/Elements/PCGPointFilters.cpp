#include "PCG/Elements/PCGPointFilters.h"

#include "Core/Math/RandomStream.h"
#include "Core/ParallelFor.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UPCGDensityFilterSettings, PCG) {
  R.Property("LowerBound", &UPCGDensityFilterSettings::LowerBound, CPF_Edit);
  R.Property("UpperBound", &UPCGDensityFilterSettings::UpperBound, CPF_Edit);
  R.Property("bInvertFilter", &UPCGDensityFilterSettings::bInvertFilter, CPF_Edit);
}
QD_IMPLEMENT_CLASS(UPCGTransformPointsSettings, PCG) {
  R.Property("OffsetMin", &UPCGTransformPointsSettings::OffsetMin, CPF_Edit);
  R.Property("OffsetMax", &UPCGTransformPointsSettings::OffsetMax, CPF_Edit);
  R.Property("RotationMin", &UPCGTransformPointsSettings::RotationMin, CPF_Edit);
  R.Property("RotationMax", &UPCGTransformPointsSettings::RotationMax, CPF_Edit);
  R.Property("ScaleMin", &UPCGTransformPointsSettings::ScaleMin, CPF_Edit);
  R.Property("ScaleMax", &UPCGTransformPointsSettings::ScaleMax, CPF_Edit);
}

namespace {

const FText NoPointData = NSLOCTEXT("PCGPointFilters", "NoPointDataInInput", "Unable to get point data from input");

// For each point data on "In": a new point data whose metadata is the input's child, filled by
// Process from the input's points, on "Out" with the input's tags.
template <typename F>
void ForEachPointInput(FPCGContext* Context, F&& Process) {
  for (const FPCGTaggedData& Input : Context->InputData.GetInputsByPin(PCGPinConstants::DefaultInputLabel)) {
    const auto* Points = Cast<UPCGPointData>(Input.Data.Get());
    if (!Points) {
      PCGLog::LogError(Context, NoPointData);
      continue;
    }
    auto* Output = FPCGContext::NewObject_AnyThread<UPCGPointData>(Context);
    Output->InitializeFromData(Points);
    Process(Points->Points, Output->Points);
    FPCGTaggedData& Record = Context->OutputData.TaggedData.emplace_back(Input);
    Record.Data = Output;
    Record.Pin = PCGPinConstants::DefaultOutputLabel;
  }
}

class FPCGDensityFilterElement : public IPCGElement {
 protected:
  bool ExecuteInternal(FPCGContext* Context) const override {
    const auto* Settings = Context->GetInputSettings<UPCGDensityFilterSettings>();
    const float Lower = std::min(Settings->LowerBound, Settings->UpperBound);
    const float Upper = std::max(Settings->LowerBound, Settings->UpperBound);
    ForEachPointInput(Context, [&](const TArray<FPCGPoint>& In, TArray<FPCGPoint>& Out) {
      Out.reserve(In.size());
      for (const FPCGPoint& Point : In) {
        const bool bInside = Point.Density >= Lower && Point.Density <= Upper;
        if (bInside != Settings->bInvertFilter) Out.push_back(Point);
      }
    });
    return true;
  }
};

class FPCGTransformPointsElement : public IPCGElement {
 protected:
  bool ExecuteInternal(FPCGContext* Context) const override {
    const auto* Settings = Context->GetInputSettings<UPCGTransformPointsSettings>();
    const int32 Seed = Context->GetSeed();
    ForEachPointInput(Context, [&](const TArray<FPCGPoint>& In, TArray<FPCGPoint>& Out) {
      Out = In;
      // Each point draws from its own stream, so the slots are independent.
      ParallelFor(Num(Out), [&](int32 Index) {
        FPCGPoint& Point = Out[Index];
        const FRandomStream Stream(PCGHelpers::ComputeSeed(Seed, Point.Seed));
        const FVector Offset(Stream.FRandRange(Settings->OffsetMin.X, Settings->OffsetMax.X),
                             Stream.FRandRange(Settings->OffsetMin.Y, Settings->OffsetMax.Y),
                             Stream.FRandRange(Settings->OffsetMin.Z, Settings->OffsetMax.Z));
        const FRotator Rotation(Stream.FRandRange(Settings->RotationMin.Pitch, Settings->RotationMax.Pitch),
                                Stream.FRandRange(Settings->RotationMin.Yaw, Settings->RotationMax.Yaw),
                                Stream.FRandRange(Settings->RotationMin.Roll, Settings->RotationMax.Roll));
        const float Scale = Stream.FRandRange(Settings->ScaleMin, Settings->ScaleMax);
        Point.Transform.SetLocation(Point.Transform.GetLocation() + Offset);
        Point.Transform.SetRotation(Point.Transform.GetRotation() * FQuat(Rotation));
        Point.Transform.SetScale3D(Point.Transform.GetScale3D() * static_cast<double>(Scale));
      });
    });
    return true;
  }
};

}  // namespace

FPCGElementPtr UPCGDensityFilterSettings::CreateElement() const { return std::make_shared<FPCGDensityFilterElement>(); }
FPCGElementPtr UPCGTransformPointsSettings::CreateElement() const { return std::make_shared<FPCGTransformPointsElement>(); }

/*
 * Runs two point nodes over the point data on the input pin, spreading the work on each input over
 * the worker pool. An input is never modified: the results go into new point data initialised from
 * it, and the output record is a copy of the input's with the data and pin replaced. The filter
 * copies in two passes that need a predicate with a stable answer, while the transform changes a
 * copy of the points in place, each by its own random stream. Inputs that are not point data log
 * an error and are skipped, and the node still succeeds.
 */
#include "PCG/Elements/PCGPointFilters.h"

#include <algorithm>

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
  // Inputs are handled one after another and give outputs in the same order; only the work inside
  // Process is parallel.
  for (const FPCGTaggedData& Input : Context->InputData.GetInputsByPin(PCGPinConstants::DefaultInputLabel)) {
    const auto* Points = Cast<UPCGPointData>(Input.Data.Get());
    if (!Points) {
      PCGLog::LogError(Context, NoPointData);
      continue;
    }
    auto* Output = FPCGContext::NewObject_AnyThread<UPCGPointData>(Context);
    // Links the new data to its input before Process fills in the points, which carry on referring
    // to the input's metadata.
    Output->InitializeFromData(Points);
    Process(Points->Points, Output->Points);
    // Copying the whole record carries the tags over; the data and the pin are then replaced, as
    // they still name the input's.
    FPCGTaggedData& Record = Context->OutputData.TaggedData.emplace_back(Input);
    Record.Data = Output;
    Record.Pin = PCGPinConstants::DefaultOutputLabel;
  }
}

// Copies the points Keep accepts, in order, over the worker pool: each block counts its kept
// points, the blocks' offsets follow from the counts, and each block writes its own range.
template <typename F>
void ParallelCopyIf(const TArray<FPCGPoint>& In, TArray<FPCGPoint>& Out, F&& Keep) {
  // Rounds up so that a last, partly filled block counts too: 40000 points give (40000 + 16383) /
  // 16384 = 3 blocks, the last with 7232 points. Empty input gives no blocks, a single offset of 0
  // and an empty result.
  const int32 Count = Num(In);
  const int32 BlockSize = 16384;
  const int32 Blocks = (Count + BlockSize - 1) / BlockSize;
  TArray<int32> Offsets(static_cast<size_t>(Blocks) + 1, 0);
  ParallelFor(Blocks, [&](int32 Block) {
    int32 Kept = 0;
    for (int32 I = Block * BlockSize, Last = std::min(Count, I + BlockSize); I < Last; ++I) Kept += Keep(In[I]) ? 1 : 0;
    // Stored one slot further on, so that the running sum turns counts into start positions with
    // slot 0 staying 0. Kept counts of 10, 0 and 5 make {0, 10, 0, 5}, then {0, 10, 10, 15}: the
    // third block writes slots 10 to 14, and the last entry is the total size.
    Offsets[Block + 1] = Kept;
  });
  for (int32 Block = 0; Block < Blocks; ++Block) Offsets[Block + 1] += Offsets[Block];
  Out.resize(static_cast<size_t>(Offsets[Blocks]));
  ParallelFor(Blocks, [&](int32 Block) {
    int32 Write = Offsets[Block];
    for (int32 I = Block * BlockSize, Last = std::min(Count, I + BlockSize); I < Last; ++I) {
      // Keep is asked a second time here and must answer as it did while counting, or a block
      // would write outside its range. It is also called from several threads at once, so it must
      // not change shared state.
      if (Keep(In[I])) Out[Write++] = In[I];
    }
  });
}

class FPCGDensityFilterElement : public IPCGElement {
 protected:
  bool ExecuteInternal(FPCGContext* Context) const override {
    const auto* Settings = Context->GetInputSettings<UPCGDensityFilterSettings>();
    // Bounds given the wrong way round are put in order, so 1 and 0.5 mean the same range as 0.5
    // and 1.
    const float Lower = std::min(Settings->LowerBound, Settings->UpperBound);
    const float Upper = std::max(Settings->LowerBound, Settings->UpperBound);
    auto Keep = [&](const FPCGPoint& Point) {
      const bool bInside = Point.Density >= Lower && Point.Density <= Upper;
      // Comparing with the flag swaps the answer: for the range 0.5 to 1, a density of 0.7 is kept
      // normally and dropped when inverted. Both limits count as inside.
      return bInside != Settings->bInvertFilter;
    };
    for (const FPCGTaggedData& Input : Context->InputData.GetInputsByPin(PCGPinConstants::DefaultInputLabel)) {
      const auto* Points = Cast<UPCGPointData>(Input.Data.Get());
      if (!Points) {
        PCGLog::LogError(Context, NoPointData);
        continue;
      }
      // Data is never changed once made: an input that keeps every point is its own output.
      if (std::all_of(Points->Points.begin(), Points->Points.end(), Keep)) {
        FPCGTaggedData& Record = Context->OutputData.TaggedData.emplace_back(Input);
        Record.Pin = PCGPinConstants::DefaultOutputLabel;
        continue;
      }
      auto* Output = FPCGContext::NewObject_AnyThread<UPCGPointData>(Context);
      Output->InitializeFromData(Points);
      ParallelCopyIf(Points->Points, Output->Points, Keep);
      FPCGTaggedData& Record = Context->OutputData.TaggedData.emplace_back(Input);
      Record.Data = Output;
      Record.Pin = PCGPinConstants::DefaultOutputLabel;
    }
    return true;
  }
};

class FPCGTransformPointsElement : public IPCGElement {
 protected:
  bool ExecuteInternal(FPCGContext* Context) const override {
    const auto* Settings = Context->GetInputSettings<UPCGTransformPointsSettings>();
    const int32 Seed = Context->GetSeed();
    ForEachPointInput(Context, [&](const TArray<FPCGPoint>& In, TArray<FPCGPoint>& Out) {
      // Starts from a full copy, so everything about a point except its transform, its seed
      // included, stays as it was.
      Out = In;
      // Each point draws from its own stream, so the slots are independent.
      ParallelFor(Num(Out), [&](int32 Index) {
        FPCGPoint& Point = Out[Index];
        // Depends only on the node's seed and the point's, so the result is the same however the
        // points are shared out among threads. Points with equal seeds get equal changes.
        const FRandomStream Stream(PCGHelpers::ComputeSeed(Seed, Point.Seed));
        const FVector Offset(Stream.FRandRange(Settings->OffsetMin.X, Settings->OffsetMax.X),
                             Stream.FRandRange(Settings->OffsetMin.Y, Settings->OffsetMax.Y),
                             Stream.FRandRange(Settings->OffsetMin.Z, Settings->OffsetMax.Z));
        const FRotator Rotation(Stream.FRandRange(Settings->RotationMin.Pitch, Settings->RotationMax.Pitch),
                                Stream.FRandRange(Settings->RotationMin.Yaw, Settings->RotationMax.Yaw),
                                Stream.FRandRange(Settings->RotationMin.Roll, Settings->RotationMax.Roll));
        // One draw for all three axes, so a point's proportions are kept.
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

// The elements hold no state of their own; they read the settings from the context when they
// execute.
FPCGElementPtr UPCGDensityFilterSettings::CreateElement() const { return std::make_shared<FPCGDensityFilterElement>(); }
FPCGElementPtr UPCGTransformPointsSettings::CreateElement() const { return std::make_shared<FPCGTransformPointsElement>(); }

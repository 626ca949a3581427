/*
 * Feeds saved placements into the projection and judges what comes out. The first element emits
 * voxel-painted placements as world points that carry their mesh and placement index; the filter
 * uses that index to compare each projected point with its painted pose, then appends the
 * static-mesh placements, which bypass projection. Both work in short slices, returning false to
 * be called again and keeping their cursors in the context. The filter hands its counts to the
 * field on its last slice.
 */
#include "QD_PCGPaintNodes.h"

#include <cmath>

#include "Core/Threading.h"
#include "Object/Reflection.h"
#include "PCG/PCGComponent.h"
#include "PCG/PCGData.h"
#include "PCG/PCGMetadata.h"
#include "QD_PCGPaintField.h"
#include "Voxel/VoxelLayerSampling.h"

QD_IMPLEMENT_CLASS(UQD_PCGPaintSavedPoints, QDPCGPaint) {}
QD_IMPLEMENT_CLASS(UQD_PCGPaintProjectionFilter, QDPCGPaint) {}
QD_IMPLEMENT_CLASS(UQD_PCGPaintSampler, QDPCGPaint) {}

// Ties a point to its entry in SavedPlacements, since its position in the point list skips
// static-mesh placements and projection may drop points.
const FName QD_PCGPaint::PaintPlacementIndexAttribute("PaintPlacementIndex");

namespace {
// Tested after an item is handled, so even a call that starts late makes progress by one item.
constexpr double SliceSeconds = 0.004;
// cos 60°: a projected point may turn at most this far from the painted normal.
constexpr double MinNormalDot = 0.5;

// Null when there is no component, when its owner is another kind of actor, or when the field is
// no longer valid; the callers then cancel.
AQD_PCGPaintField* GetField(const FPCGContext* Context) {
  UPCGComponent* Component = Context->GetSourceComponent();
  auto* Field = Component ? Cast<AQD_PCGPaintField>(Component->GetOwner()) : nullptr;
  return Field && IsValid(Field) ? Field : nullptr;
}

bool IsFinite(const FTransform& T) {
  const FVector L = T.GetLocation(), S = T.GetScale3D();
  const FQuat Q = T.GetRotation();
  return std::isfinite(L.X) && std::isfinite(L.Y) && std::isfinite(L.Z) && std::isfinite(S.X) && std::isfinite(S.Y) &&
         std::isfinite(S.Z) && std::isfinite(Q.X) && std::isfinite(Q.Y) && std::isfinite(Q.Z) && std::isfinite(Q.W);
}

// The call's slice is used up: the executor's own check, or about 4 ms.
bool ShouldYield(const FPCGContext& Context, double CallStart) {
  return Context.ShouldStop() || FPlatformTime::Seconds() - CallStart >= SliceSeconds;
}

// A point of a placement as painted, with a fresh metadata row naming its mesh.
FPCGPoint MakePlacementPoint(UPCGPointData& Output, const FTransform& Transform, const FQD_PCGPaintPlacement& Placement,
                             int32 PlacementIndex, bool bWithIndex) {
  FPCGPoint Point;
  Point.Transform = Transform;
  Point.Seed = Placement.Seed;
  // Full density, so that a point reaching the filter with zero density was ruled out on the way
  // there.
  Point.Density = 1.f;
  UPCGMetadata* Metadata = Output.MutableMetadata();
  Point.MetadataEntry = Metadata->AddEntry();
  // The attribute must already exist on Output; if it doesn't, the point is returned without a
  // mesh and no error is raised.
  if (FPCGMetadataAttribute* Mesh = Metadata->GetMutableAttribute(QD_PCGPaint::MeshAttribute)) {
    Mesh->SetValue<FSoftObjectPath>(Point.MetadataEntry, Placement.Mesh);
  }
  if (bWithIndex) {
    if (FPCGMetadataAttribute* Index = Metadata->GetMutableAttribute(QD_PCGPaint::PaintPlacementIndexAttribute)) {
      Index->SetValue<int32>(Point.MetadataEntry, PlacementIndex);
    }
  }
  return Point;
}

class FQD_PCGPaintSavedPointsElement : public IPCGElement {
 public:
  // Progress lives in this context because ExecuteInternal is const; its static_cast depends on
  // this override.
  std::unique_ptr<FPCGContext> CreateContext() const override { return std::make_unique<FQD_PCGPaintContext>(); }
  // Execution reads the live field actor and its placement array, so it stays on the main thread.
  bool CanExecuteOnlyOnMainThread(FPCGContext*) const override { return true; }

 protected:
  bool ExecuteInternal(FPCGContext* InContext) const override {
    auto* Context = static_cast<FQD_PCGPaintContext*>(InContext);
    const double CallStart = FPlatformTime::Seconds();
    const AQD_PCGPaintField* Field = GetField(Context);
    if (!Field || !Field->bHasSavedPlacements || !Field->HasUniformPositiveScale()) {
      // Returning true together with the cancel flag ends the work; false would ask for another
      // call.
      Context->OutputData.bCancelExecution = true;
      return true;
    }
    // Done on the first slice only; a new output on a later slice would lose the points gathered
    // so far.
    if (!Context->bOutputCreated) {
      Context->Output = FPCGContext::NewObject_AnyThread<UPCGPointData>(Context);
      Context->Output->MutableMetadata()->CreateAttribute<FSoftObjectPath>(QD_PCGPaint::MeshAttribute, FSoftObjectPath(), false, false);
      // The default of -1 lies outside the placement range, so a point that was given no index is
      // rejected by the filter.
      Context->Output->MutableMetadata()->CreateAttribute<int32>(QD_PCGPaint::PaintPlacementIndexAttribute, -1, false, false);
      Context->OutputData.TaggedData.push_back({Context->Output, {}, PCGPinConstants::DefaultOutputLabel});
      Context->bOutputCreated = true;
    }
    const TArray<FQD_PCGPaintPlacement>& Placements = Field->SavedPlacements;
    while (Context->NextPointIndex < Num(Placements)) {
      // Advances before the work, so a call resumed after a yield starts at the next placement.
      const int32 Index = Context->NextPointIndex++;
      const FQD_PCGPaintPlacement& Placement = Placements[Index];
      if (!Placement.bStaticMeshSurface) {
        FTransform World = Field->GetPlacementWorldTransform(Placement);
        // Replaces the painted rotation, which may be tilted or turned, with one whose up axis is
        // the surface normal. The filter later restores the painted rotation from the field.
        World.SetRotation(QD::Voxel::RotationFromZ(Field->GetPlacementWorldNormal(Placement)));
        Context->Output->Points.push_back(MakePlacementPoint(*Context->Output, World, Placement, Index, true));
      }
      // A slice that runs out on the last placement still reports completion: with 3 placements,
      // the cursor is 3 after index 2, so no empty call follows.
      if (ShouldYield(*Context, CallStart)) return Context->NextPointIndex >= Num(Placements);
    }
    return true;
  }
};

class FQD_PCGPaintProjectionFilterElement : public IPCGElement {
 public:
  std::unique_ptr<FPCGContext> CreateContext() const override { return std::make_unique<FQD_PCGPaintContext>(); }
  bool CanExecuteOnlyOnMainThread(FPCGContext*) const override { return true; }

 protected:
  bool ExecuteInternal(FPCGContext* InContext) const override {
    auto* Context = static_cast<FQD_PCGPaintContext*>(InContext);
    const double CallStart = FPlatformTime::Seconds();
    AQD_PCGPaintField* Field = GetField(Context);
    const TArray<FPCGTaggedData> Inputs = Context->InputData.GetInputsByPin(PCGPinConstants::DefaultInputLabel);
    const auto* Input = Inputs.size() == 1 ? Cast<UPCGPointData>(Inputs[0].Data.Get()) : nullptr;
    const FPCGMetadataAttribute* IndexAttribute =
        Input && Input->ConstMetadata() ? Input->ConstMetadata()->GetConstAttribute(QD_PCGPaint::PaintPlacementIndexAttribute) : nullptr;
    // The invalid key yields the attribute's default value, whose type shows whether the attribute
    // holds int32 before any point is read.
    if (!Field || !IndexAttribute || !std::holds_alternative<int32>(IndexAttribute->GetValueFromItemKey(PCGInvalidEntryKey))) {
      Context->OutputData.bCancelExecution = true;
      return true;
    }
    if (!Context->bOutputCreated) {
      Context->Output = FPCGContext::NewObject_AnyThread<UPCGPointData>(Context);
      // Takes over the input's metadata, so the entry keys copied with kept points still lead to
      // their meshes.
      Context->Output->InitializeFromData(Input);
      Context->OutputData.TaggedData.push_back({Context->Output, {}, PCGPinConstants::DefaultOutputLabel});
      Context->bOutputCreated = true;
    }
    const TArray<FQD_PCGPaintPlacement>& Placements = Field->SavedPlacements;
    // Squared to match DistSquared. With a limit of 100 this is 10000, and a point moved by (60,
    // 80, 0) lies exactly on the limit and is kept.
    const double MaxDistanceSquared = double(Field->MaxReprojectionDistance) * double(Field->MaxReprojectionDistance);
    while (Context->NextPointIndex < Num(Input->Points)) {
      const FPCGPoint& Point = Input->Points[Context->NextPointIndex++];
      int32 PlacementIndex = -1;
      const FPCGMetadataValue Value = IndexAttribute->GetValueFromItemKey(Point.MetadataEntry);
      if (const auto* Index = std::get_if<int32>(&Value)) PlacementIndex = *Index;
      // The index is checked against the current array before use, as it comes from point
      // metadata.
      if (Point.Density > 0.f && IsFinite(Point.Transform) && PlacementIndex >= 0 && PlacementIndex < Num(Placements)) {
        const FQD_PCGPaintPlacement& Placement = Placements[PlacementIndex];
        const FTransform Painted = Field->GetPlacementWorldTransform(Placement);
        const FVector Normal = Field->GetPlacementWorldNormal(Placement);
        const FVector Up = Point.Transform.GetRotation().RotateVector(FVector(0.0, 0.0, 1.0));
        const bool bNear = FVector::DistSquared(Point.Transform.GetLocation(), Painted.GetLocation()) <= MaxDistanceSquared;
        // Against a painted normal of (0, 0, 1), a 45° tilt gives about 0.71 and passes, while 75°
        // gives about 0.26 and fails. A normal of almost no length has no direction and fails too.
        const bool bFacing = Normal.Size() >= 1e-8 && FVector::DotProduct(Up, Normal.GetSafeNormal()) >= MinNormalDot;
        if (bNear && bFacing) {
          FPCGPoint Kept = Point;
          // Rotation and scale come from the painted pose and only the location from the
          // projection. Seed, density and metadata stay those of the point.
          Kept.Transform = Painted;
          Kept.Transform.SetLocation(Point.Transform.GetLocation());
          Context->Output->Points.push_back(Kept);
          ++Context->AcceptedVoxelCount;
        }
      }
      // False even after the last point, because the static-mesh loop has yet to run; the next
      // call passes straight to it.
      if (ShouldYield(*Context, CallStart)) return false;
    }
    while (Context->NextPlacementIndex < Num(Placements)) {
      const int32 Index = Context->NextPlacementIndex++;
      const FQD_PCGPaintPlacement& Placement = Placements[Index];
      if (Placement.bStaticMeshSurface) {
        Context->Output->Points.push_back(
            MakePlacementPoint(*Context->Output, Field->GetPlacementWorldTransform(Placement), Placement, Index, false));
      }
      // Does not yield after the last placement, so that the same call goes on to write the
      // counts.
      if (ShouldYield(*Context, CallStart) && Context->NextPlacementIndex < Num(Placements)) return false;
    }
    // Written once, at the end, so the field does not show partial counts. With 9 output points of
    // which 6 were accepted from voxel terrain, 3 are counted as static-mesh.
    Field->VoxelReprojectedCount = Context->AcceptedVoxelCount;
    Field->StaticMeshRetainedCount = Num(Context->Output->Points) - Context->AcceptedVoxelCount;
    return true;
  }
};

// Has no output of its own: running it cancels execution and reports itself finished.
class FQD_PCGPaintSamplerElement : public IPCGElement {
 protected:
  bool ExecuteInternal(FPCGContext* Context) const override {
    Context->OutputData.bCancelExecution = true;
    return true;
  }
};
}  // namespace

FPCGElementPtr UQD_PCGPaintSavedPoints::CreateElement() const { return std::make_shared<FQD_PCGPaintSavedPointsElement>(); }
FPCGElementPtr UQD_PCGPaintProjectionFilter::CreateElement() const { return std::make_shared<FQD_PCGPaintProjectionFilterElement>(); }
FPCGElementPtr UQD_PCGPaintSampler::CreateElement() const { return std::make_shared<FQD_PCGPaintSamplerElement>(); }

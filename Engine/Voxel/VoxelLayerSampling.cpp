/*
 * Samples heights, signed distances and surface points from the noise and stamps held per layer. A
 * height starts from the world noise, or NaN where the layer has none, and then passes through the
 * layer's stamps in order. A distance starts from the ground layer's height, or infinity, and
 * merges sphere stamps into it; SampleVolumeSurface follows that distance along vertical columns
 * to find crossings. The sampling methods are const and write only to their outputs, so several
 * threads can share the layers while nobody changes them.
 */
#include "Voxel/VoxelLayerSampling.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Core/Math/Matrix.h"
#include "Core/ParallelFor.h"

// Copies the name and default out, so samplers can fill defaults without touching the object.
// Metadata that is not of the float kind keeps the default a new reference has.
FVoxelMetadataRef FVoxelMetadataRef::Make(const UVoxelMetadata* Metadata) {
  FVoxelMetadataRef Ref;
  Ref.Metadata = Metadata;
  if (Metadata) {
    Ref.Name = Metadata->GetFName();
    if (const auto* Float = Cast<UVoxelFloatMetadata>(const_cast<UVoxelMetadata*>(Metadata))) Ref.DefaultValue = Float->DefaultValue;
  }
  return Ref;
}

bool FVoxelLayers::HasLayer(const FVoxelWeakStackLayer& Layer) const {
  if (!Layer.Layer) return false;
  for (const auto& [Stack, Layers] : Stacks) {
    if (Stack != Layer.Stack) continue;
    // The first entry for the stack decides; a later entry of the same stack is not searched.
    return std::find(Layers.begin(), Layers.end(), Layer.Layer) != Layers.end();
  }
  return false;
}

const TArray<FVoxelRuntimeStamp>* FVoxelLayers::GetLayerStamps(const UVoxelLayer* Layer) const {
  auto It = StampsByLayer.find(Layer);
  return It == StampsByLayer.end() ? nullptr : &It->second;
}

// Returns NaN when neither noise nor a stamp gives a height. OutMetadata is not initialised here,
// so the caller puts the defaults in first, in the order of Metadata. Only the layer is looked up,
// not its stack.
float FVoxelLayers::SampleHeight(const FVoxelWeakStackLayer& Layer, double X, double Y,
                                 const TArray<const UVoxelMetadata*>& Metadata, float* OutMetadata) const {
  float Height = std::numeric_limits<float>::quiet_NaN();
  auto Noise = HeightLayerUsesNoise.find(Layer.Layer);
  if (WorldInputs && Noise != HeightLayerUsesNoise.end() && Noise->second) Height = QD::Voxel::ComputeHeight(*WorldInputs, X, Y);
  if (const TArray<FVoxelRuntimeStamp>* Stamps = GetLayerStamps(Layer.Layer)) {
    for (const FVoxelRuntimeStamp& Stamp : *Stamps) QD::Voxel::ApplyHeightStamp(Stamp, X, Y, Height, Metadata, OutMetadata);
  }
  return Height;
}

void FVoxelLayers::SampleHeights(const FVoxelWeakStackLayer& Layer, const FVector2D* Positions, int32 NumPositions,
                                 const TArray<FVoxelMetadataRef>& Metadatas, float* OutHeights,
                                 TArray<float*> OutMetadata) const {
  TArray<const UVoxelMetadata*> Order;
  for (const FVoxelMetadataRef& Ref : Metadatas) Order.push_back(Ref.Metadata);
  // The common case, the noise alone: no per-sample lookups.
  const TArray<FVoxelRuntimeStamp>* Stamps = GetLayerStamps(Layer.Layer);
  auto Noise = HeightLayerUsesNoise.find(Layer.Layer);
  // Taken only when no metadata is asked for, because this path writes heights and nothing else.
  if (Order.empty() && (!Stamps || Stamps->empty()) && WorldInputs && Noise != HeightLayerUsesNoise.end() && Noise->second) {
    for (int32 Index = 0; Index < NumPositions; ++Index) {
      OutHeights[Index] = QD::Voxel::ComputeHeight(*WorldInputs, Positions[Index].X, Positions[Index].Y);
    }
    return;
  }
  // Each stamp's reach, so that a point tests only the stamps that may cover it.
  TArray<FBox2D> Reach;
  // Entry S belongs to stamp S, which the sampling loop relies on. The boxes are worked out once
  // per call rather than per point.
  if (Stamps) {
    Reach.reserve(Stamps->size());
    for (const FVoxelRuntimeStamp& Stamp : *Stamps) Reach.push_back(QD::Voxel::GetHeightStampReach(Stamp));
  }
  const bool bNoise = WorldInputs && Noise != HeightLayerUsesNoise.end() && Noise->second;
  auto SampleRange = [&](int32 Begin, int32 End) {
    // Local to the call, so slices running at once do not share the scratch values.
    TArray<float> RangeValues(Order.size());
    for (int32 Index = Begin; Index < End; ++Index) {
      // Reset for each point, otherwise values a stamp wrote for the previous point would leak
      // into this one.
      for (size_t M = 0; M < Metadatas.size(); ++M) RangeValues[M] = Metadatas[M].DefaultValue;
      const double X = Positions[Index].X, Y = Positions[Index].Y;
      float Height = bNoise ? QD::Voxel::ComputeHeight(*WorldInputs, X, Y) : std::numeric_limits<float>::quiet_NaN();
      for (size_t S = 0; Stamps && S < Stamps->size(); ++S) {
        const FBox2D& Box = Reach[S];
        // Only a shortcut: the box has to contain everything the stamp can change, or this batch
        // path would differ from SampleHeight.
        if (X < Box.Min.X || X > Box.Max.X || Y < Box.Min.Y || Y > Box.Max.Y) continue;
        QD::Voxel::ApplyHeightStamp((*Stamps)[S], X, Y, Height, Order, RangeValues.data());
      }
      OutHeights[Index] = Height;
      // The output list may be shorter than the metadata list, and a null entry skips that
      // metadata.
      for (size_t M = 0; M < OutMetadata.size() && M < RangeValues.size(); ++M) {
        if (OutMetadata[M]) OutMetadata[M][Index] = RangeValues[M];
      }
    }
  };
  // Each point is its own: a large query is split over the workers.
  constexpr int32 SliceSize = 512;
  // Fewer than 2048 points stay on the calling thread.
  if (NumPositions < 4 * SliceSize) {
    SampleRange(0, NumPositions);
    return;
  }
  // Rounds up, so 2100 points make 5 slices and the last one covers 2048 to 2099. Slices write
  // separate index ranges of the outputs and need no lock.
  const int32 Slices = (NumPositions + SliceSize - 1) / SliceSize;
  ParallelFor(Slices, [&](int32 Slice) { SampleRange(Slice * SliceSize, std::min(NumPositions, (Slice + 1) * SliceSize)); });
}

FVoxelHeightQueryResult FVoxelLayers::SampleHeights(const FVoxelWeakStackLayer& Layer, const TArray<FVector2D>& Positions,
                                                    const TArray<FVoxelMetadataRef>& Metadatas) const {
  FVoxelHeightQueryResult Result;
  Result.Heights.resize(Positions.size());
  Result.MetadataValues.resize(Metadatas.size());
  TArray<float*> Out;
  for (TArray<float>& Values : Result.MetadataValues) {
    Values.resize(Positions.size());
    // Taken after the resize, and nothing grows afterwards, so the pointers stay valid through the
    // call below.
    Out.push_back(Values.data());
  }
  SampleHeights(Layer, Positions.data(), Num(Positions), Metadatas, Result.Heights.data(), Out);
  return Result;
}

// Positive outside the volume and negative inside; infinity means that nothing solid was found.
// The surface type is that of whichever ground or stamp set the distance last.
float FVoxelLayers::SampleDistance(const FVoxelWeakStackLayer& Layer, const FVector& Position, FName* OutSurfaceType) const {
  float Distance = std::numeric_limits<float>::infinity();
  FName Surface = QD::Voxel::GetGroundSurfaceType();
  auto Ground = VolumeGround.find(Layer.Layer);
  auto UsesGround = VolumeLayerUsesGround.find(Layer.Layer);
  if (Ground != VolumeGround.end() && UsesGround != VolumeLayerUsesGround.end() && UsesGround->second) {
    FVoxelWeakStackLayer GroundLayer;
    GroundLayer.Layer = Ground->second;
    const float Height = SampleHeight(GroundLayer, Position.X, Position.Y, {}, nullptr);
    // Measured straight down to the ground, so the sign is right but on a slope the value exceeds
    // the true nearest distance. A NaN height leaves the distance infinite.
    if (!std::isnan(Height)) Distance = static_cast<float>(Position.Z - Height);
  }
  if (const TArray<FVoxelRuntimeStamp>* Stamps = GetLayerStamps(Layer.Layer)) {
    for (const FVoxelRuntimeStamp& Stamp : *Stamps) {
      const FVoxelVolumeStamp* Shape = Stamp.Volume.get();
      if (!Shape) continue;
      const FVector Scale = Stamp.Transform.GetScale3D();
      // The shape stays a sphere under uneven scale by taking the largest axis: radius 100 with
      // scale (1, 2, 1) becomes 200, so a point 250 away has distance 50.
      const double MaxScale = std::max({std::abs(Scale.X), std::abs(Scale.Y), std::abs(Scale.Z), 1e-6});
      const float Sphere = static_cast<float>((Position - Stamp.GetLocation()).Size() - std::abs(Shape->Radius) * MaxScale);
      const FName StampSurface = Shape->SurfaceType.IsNone() ? QD::Voxel::GetGroundSurfaceType() : Shape->SurfaceType;
      // Carving takes the larger of the distance and the negated sphere. At -80 in the ground and
      // 30 inside the sphere, the result is 30, which is outside. Any other mode takes the smaller
      // distance, so a later stamp can fill an earlier hole.
      if (static_cast<EVoxelBlendMode>(Stamp.BlendMode) == EVoxelBlendMode::Subtractive) {
        if (-Sphere > Distance) Distance = -Sphere, Surface = StampSurface;
      } else if (Sphere < Distance) {
        Distance = Sphere, Surface = StampSurface;
      }
    }
  }
  if (OutSurfaceType) *OutSurfaceType = Surface;
  return Distance;
}

namespace {
// Puts the top 23 bits into the mantissa of a float in [1, 2) and subtracts 1, giving a value in
// [0, 1): state 0x80000000 becomes 1.5 - 1 = 0.5.
float Fraction(uint32 State) { return std::bit_cast<float>(0x3F800000u | (State >> 9)) - 1.f; }
}  // namespace

// Walks each column upwards and emits a point wherever the distance changes sign, so one column
// can give several points, such as the floor and roof of a cave.
FVoxelSurfacePoints FVoxelLayers::SampleVolumeSurface(const FVoxelWeakStackLayer& Layer,
                                                      const FVoxelVolumeSamplerParameters& Params) const {
  FVoxelSurfacePoints Out;
  const int64 Columns = (int64(Params.CellsX) + 1) * (int64(Params.CellsY) + 1);
  // The negated comparison also turns away a NaN cell size. A refused request gives an empty
  // result, without even the per-metadata arrays.
  if (Params.CellsX < 0 || Params.CellsY < 0 || Params.CellsZ < 0 || !(Params.CellSize > 0.0) ||
      Columns * (int64(Params.CellsZ) + 1) > FVoxelVolumeSamplerParameters::MaxCells) {
    return Out;
  }
  const double D = Params.CellSize;
  // Step for the gradient: a quarter cell but at least 1, so 25 for cells of 100.
  const double Eps = std::max(1.0, D * 0.25);
  // The ground layer's metadata at each point.
  FVoxelWeakStackLayer GroundLayer;
  if (auto Ground = VolumeGround.find(Layer.Layer); Ground != VolumeGround.end()) GroundLayer.Layer = Ground->second;
  TArray<const UVoxelMetadata*> Order;
  for (const FVoxelMetadataRef& Ref : Params.Metadatas) Order.push_back(Ref.Metadata);

  // Each row of columns fills its own buffers; rows are merged in order afterwards.
  const int32 Rows = Params.CellsX + 1;
  TArray<FVoxelSurfacePoints> RowPoints(static_cast<size_t>(Rows));
  ParallelFor(Rows, [&](int32 I) {
    FVoxelSurfacePoints& Row = RowPoints[I];
    Row.MetadataValues.resize(Order.size());
    TArray<float> Values(Order.size());
    for (int32 J = 0; J <= Params.CellsY; ++J) {
      // Depends only on seed and column, so the jitter is the same whichever worker takes the row.
      const uint32 H = (uint32(Params.Seed) * 196314165u + 907633515u) ^ (uint32(I) * 73148459u + 453816763u) ^
                       (uint32(J) * 34731343u + 453816743u);
      const uint32 S1 = H * 196314165u + 907633515u;
      const uint32 S2 = S1 * 196314165u + 907633515u;
      // Moves the column by less than half a cell at a looseness of 1, towards positive X only; Y
      // does likewise.
      const double X = Params.Bounds.Min.X + I * D + Fraction(S1) * Params.Looseness * D * 0.5;
      const double Y = Params.Bounds.Min.Y + J * D + Fraction(S2) * Params.Looseness * D * 0.5;
      float Previous = SampleDistance(Layer, FVector(X, Y, Params.Bounds.Min.Z));
      for (int32 K = 0; K < Params.CellsZ; ++K) {
        const double Z0 = Params.Bounds.Min.Z + K * D;
        const float Next = SampleDistance(Layer, FVector(X, Y, Z0 + D));
        // Zero counts as outside, so a surface exactly on a grid level is found once. Infinite
        // distances are excluded because the interpolation below would turn them into NaN.
        const bool bCross = (Previous >= 0.f) != (Next >= 0.f) && std::isfinite(Previous) && std::isfinite(Next);
        if (bCross) {
          // Linear crossing between the two levels: 30 above and -10 below the surface give 30 /
          // 40 = 0.75 of the cell. The signs differ, so the divisor cannot be zero.
          const double T = Previous / (Previous - Next);
          const FVector P(X, Y, Z0 + T * D);
          FName Surface;
          SampleDistance(Layer, P, &Surface);
          // Central differences, left undivided because only the direction is used once
          // normalised.
          const FVector Gradient(SampleDistance(Layer, P + FVector(Eps, 0, 0)) - SampleDistance(Layer, P - FVector(Eps, 0, 0)),
                                 SampleDistance(Layer, P + FVector(0, Eps, 0)) - SampleDistance(Layer, P - FVector(0, Eps, 0)),
                                 SampleDistance(Layer, P + FVector(0, 0, Eps)) - SampleDistance(Layer, P - FVector(0, 0, Eps)));
          // Packs the three indices into 21 bits each, which keeps ids apart for indices below
          // 2097152. The seed is mixed in as one constant for the whole call, so it cannot make
          // two of its ids collide.
          const uint64 Id = (uint64(uint32(I)) & 0x1FFFFF) | ((uint64(uint32(J)) & 0x1FFFFF) << 21) |
                            ((uint64(uint32(K)) & 0x1FFFFF) << 42);
          Row.Id.push_back(static_cast<int64>(Id ^ (uint64(uint32(Params.Seed)) << 11)));
          Row.Position.push_back(P);
          Row.Rotation.push_back(QD::Voxel::RotationFromZ(Gradient.GetSafeNormal()));
          Row.SurfaceTypes.push_back({{Surface, uint16(65535)}});
          // Defaults go in first, since SampleHeight does not set them; without a ground layer
          // they are the final values.
          for (size_t M = 0; M < Order.size(); ++M) Values[M] = Params.Metadatas[M].DefaultValue;
          if (GroundLayer.Layer && !Order.empty()) SampleHeight(GroundLayer, X, Y, Order, Values.data());
          for (size_t M = 0; M < Order.size(); ++M) Row.MetadataValues[M].push_back(Values[M]);
        }
        Previous = Next;
      }
    }
  });
  Out.MetadataValues.resize(Order.size());
  // Merging by row index makes the order of points independent of which worker finished first.
  for (FVoxelSurfacePoints& Row : RowPoints) {
    Out.Id.insert(Out.Id.end(), Row.Id.begin(), Row.Id.end());
    Out.Position.insert(Out.Position.end(), Row.Position.begin(), Row.Position.end());
    Out.Rotation.insert(Out.Rotation.end(), Row.Rotation.begin(), Row.Rotation.end());
    for (auto& Types : Row.SurfaceTypes) Out.SurfaceTypes.push_back(std::move(Types));
    for (size_t M = 0; M < Order.size(); ++M) {
      Out.MetadataValues[M].insert(Out.MetadataValues[M].end(), Row.MetadataValues[M].begin(), Row.MetadataValues[M].end());
    }
  }
  return Out;
}

namespace QD::Voxel {
// Takes everything by value and moves it into the task, so the caller's arrays may go away. The
// shared pointer keeps the layers alive until the query has run.
TFuture<FVoxelHeightQueryResult> QueryHeightsAsync(std::shared_ptr<const FVoxelLayers> Layers, FVoxelWeakStackLayer Layer,
                                                   TArray<FVector2D> Positions, TArray<FVoxelMetadataRef> Metadatas) {
  return AsyncPool(*GThreadPool, [Layers = std::move(Layers), Layer, Positions = std::move(Positions),
                                  Metadatas = std::move(Metadatas)]() -> FVoxelHeightQueryResult {
    // Without layers there is still one NaN height per position, but no metadata arrays.
    if (!Layers) {
      FVoxelHeightQueryResult Empty;
      Empty.Heights.assign(Positions.size(), std::numeric_limits<float>::quiet_NaN());
      return Empty;
    }
    return Layers->SampleHeights(Layer, Positions, Metadatas);
  });
}

// Builds axes around the normal; a zero normal counts as straight up. For (0, 0, 1) the reference
// is X, which gives Y = (0, 1, 0), X = (1, 0, 0) and so no rotation.
FQuat RotationFromZ(const FVector& Normal) {
  const FVector Z = Normal.GetSafeNormal().IsNearlyZero() ? FVector(0, 0, 1) : Normal.GetSafeNormal();
  // A normal almost parallel to the reference would give a cross product too short to normalise,
  // so near-vertical normals use X instead.
  const FVector Ref = std::abs(Z.Z) >= 0.9999 ? FVector(1, 0, 0) : FVector(0, 0, 1);
  const FVector Y = (Z ^ Ref).GetSafeNormal();
  const FVector X = Y ^ Z;
  return FMatrix(X, Y, Z, FVector::ZeroVector).ToQuat();
}
}  // namespace QD::Voxel

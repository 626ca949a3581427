/*
 * Scatters points over a voxel layer inside a box: on a jittered XY grid for a height layer, on
 * the surface found in a grid of cells otherwise. CreateOutput works out the box, adds an empty
 * point data to the context and returns an output object that fills it later. Run samples on a
 * pool thread through Run2D or Run3D, and WriteBack touches the point data on the game thread. The
 * output's fields must be set before Run, because the workers read them without a lock.
 */
#include "Voxel/PCGVoxelSamplerV2.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "Core/ParallelFor.h"
#include "Object/Reflection.h"
#include "PCG/PCGComponent.h"
#include "Voxel/VoxelLayerSampling.h"
#include "Voxel/VoxelSubsystem.h"

TAutoConsoleVariable<int32> CVarVoxelSamplerV2TileSize(
    "ks.Voxel.SamplerV2TileSize", 64,
    "Voxel Sampler V2 (2D) queries its grid in tiles of this many points per side. 0 = one query for the whole grid.",
    ECVF_Default);

QD_IMPLEMENT_CLASS(UPCGVoxelSamplerV2Settings, VoxelPCG) {
  QD_PROPERTY(R, bUnbounded, CPF_Edit);
  QD_PROPERTY(R, Layer, CPF_Edit);
  QD_PROPERTY(R, DistanceBetweenPoints, CPF_Edit);
  QD_PROPERTY(R, Looseness, CPF_Edit);
  QD_PROPERTY(R, MetadatasToQuery, CPF_Edit);
  QD_PROPERTY(R, LOD, CPF_Edit);
  QD_PROPERTY(R, bResolveSmartSurfaceTypes, CPF_Edit);
}

namespace PCGVoxelSamplerV2 {

// Finds the grid indices whose multiples of the spacing lie in [Min, Max], both ends included.
// From -250 to 250 at spacing 100 the scaled bounds are -2.5 and 2.5, giving -2 to 2, five
// indices. A range between two multiples, such as 10 to 90, gives start 1 and end 0 and returns
// false, although the outputs have been written by then.
bool GetGridRange(double Min, double Max, double InvSpacing, int32& OutStart, int32& OutEnd) {
  const double Start = std::ceil(Min * InvSpacing);
  const double End = std::floor(Max * InvSpacing);
  // Twice the scaled bound must fit: the index and its neighbours stay within 32 bits.
  const double Limit = static_cast<double>(std::numeric_limits<int32>::max());
  if (!std::isfinite(Start) || !std::isfinite(End) || std::abs(2.0 * Start) > Limit || std::abs(2.0 * End) > Limit) {
    return false;
  }
  OutStart = static_cast<int32>(Start);
  OutEnd = static_cast<int32>(End);
  return OutStart <= OutEnd;
}

namespace {
// Puts the top 23 bits into the mantissa of a float in [1, 2) and subtracts 1, for an even spread
// over [0, 1). The state 0x80000000 becomes 1.5 and returns 0.5.
float FractionOf(uint32 State) { return std::bit_cast<float>(0x3F800000u | (State >> 9)) - 1.f; }
}  // namespace

// The result depends only on the seed and the grid index, so a point stays where it is when the
// bounds change or the rows are computed in another order. Unsigned arithmetic makes the
// wrap-around in the hash well defined. The offset goes one way only, by less than half a spacing
// at looseness 1: index 2 at spacing 100 lands from 200 up to, but not including, 250.
void GetJitteredPoint(int32 Seed, int32 X, int32 Y, float Spacing, float Looseness, double& OutX, double& OutY,
                      uint32& OutPointSeed) {
  const uint32 H = (uint32(Seed) * 196314165u + 907633515u) ^ (uint32(X) * 73148459u + 453816763u) ^
                   (uint32(Y) * 34731343u + 453816743u);
  const uint32 S1 = H * 196314165u + 907633515u;
  const uint32 S2 = S1 * 196314165u + 907633515u;
  const float F1 = FractionOf(S1), F2 = FractionOf(S2);
  OutX = static_cast<double>(F1 * Looseness * Spacing * 0.5f) + static_cast<double>(Spacing * static_cast<float>(X));
  OutY = static_cast<double>(F2 * Looseness * Spacing * 0.5f) + static_cast<double>(Spacing * static_cast<float>(Y));
  // The second random state doubles as the point's own seed.
  OutPointSeed = S2;
}

}  // namespace PCGVoxelSamplerV2

// CreateOutput reads only the bounding shape pin; whatever arrives on the dependency pin, of any
// type, is not looked at there.
TArray<FPCGPinProperties> UPCGVoxelSamplerV2Settings::InputPinProperties() const {
  FPCGPinProperties Bounds(PCGVoxelSamplerV2::BoundingShapeLabel, EPCGDataType::Spatial, false, true);
  FPCGPinProperties Dependency(PCGVoxelSamplerV2::DependencyLabel, EPCGDataType::Any, true, true);
  return {Bounds, Dependency};
}

TArray<FPCGPinProperties> UPCGVoxelSamplerV2Settings::OutputPinProperties() const {
  return {FPCGPinProperties(PCGPinConstants::DefaultOutputLabel, EPCGDataType::Point)};
}

// Anything but a volume layer is titled 2D, and the layer's name follows only when a layer is set.
FString UPCGVoxelSamplerV2Settings::GetDefaultNodeTitle() const {
  FString Title = Cast<UVoxelVolumeLayer>(Layer.Layer.Get()) ? "Voxel Sampler V2 3D" : "Voxel Sampler V2 2D";
  if (Layer.Layer) Title += " (" + Layer.Layer->GetName() + ")";
  return Title;
}

namespace {

// Carries everything one execution needs, so the work does not go back to the node's settings. It
// must be held by a shared pointer: Run and the write-backs capture shared_from_this to keep it
// alive until the last callback has run.
class FPCGVoxelSamplerV2Output : public FVoxelPCGOutput, public std::enable_shared_from_this<FPCGVoxelSamplerV2Output> {
 public:
  std::shared_ptr<const FVoxelLayers> Layers;
  TArray<FName> SurfaceTypes;
  FBox Bounds;
  FVoxelWeakStackLayer WeakLayer;
  int32 LOD = 0;
  bool bResolveSmartSurfaceTypes = true;
  float DistanceBetweenPoints = 100.f;
  float Looseness = 1.f;
  // Weak, so that pending work does not keep the data alive; the write-backs give up when it is
  // gone.
  TWeakObjectPtr<UPCGPointData> PointData;
  TArray<FVoxelMetadataRef> Metadatas;

  // The returned future completes once the points are written, or earlier when there is nothing to
  // write. An empty or ready inner result sets the promise straight away; otherwise a continuation
  // sets it after the game thread is done. The promise is shared because both the work item and
  // that continuation need it.
  TFuture<void> Run() override {
    auto Promise = std::make_shared<TPromise<void>>();
    TFuture<void> Future = Promise->GetFuture();
    GThreadPool->AddQueuedWork([Self = shared_from_this(), Promise] {
      std::optional<TFuture<void>> Inner = Self->WeakLayer.Type == EVoxelLayerType::Height ? Self->Run2D() : Self->Run3D();
      if (!Inner || Inner->IsReady()) {
        Promise->SetValue();
      } else {
        Inner->Then([Promise](TFuture<void>) { Promise->SetValue(); });
      }
    });
    return Future;
  }

 private:
  // Runs the write-back on the game thread and gives its future.
  template <typename F>
  std::optional<TFuture<void>> WriteBack(F&& Function) {
    // Already on the game thread, the function runs in place: queuing it there and waiting would
    // block the thread that has to run it.
    if (IsInGameThread()) {
      Function();
      return std::nullopt;
    }
    return Async(EAsyncExecution::TaskGraphMainThread, std::forward<F>(Function));
  }

  // Heights at Samples positions per grid point (PositionOf gives sample s of point k), in
  // tiles of the grid; heights land at index Samples * k + s.
  template <typename FPositionOf>
  void QueryTiled(int32 Nx, int32 Ny, int32 Samples, const FPositionOf& PositionOf, TArray<float>& OutHeights,
                  TArray<TArray<float>>* OutMetadata) const {
    const int64 Total = int64(Nx) * Ny * Samples;
    // Sized before the parallel part, so that the workers only write to existing elements and
    // never grow an array.
    OutHeights.resize(static_cast<size_t>(Total));
    const TArray<FVoxelMetadataRef> NoMetadata;
    const TArray<FVoxelMetadataRef>& Requested = OutMetadata ? Metadatas : NoMetadata;
    if (OutMetadata) OutMetadata->assign(Requested.size(), TArray<float>(static_cast<size_t>(Total), 0.f));
    // Splits each flat index into point and sample: with 4 samples, index 10 is sample 2 of point
    // 2. Results come back in the order of the positions and are scattered to their flat indices.
    // Ranges share no index, so they can run side by side without a lock.
    auto QueryRange = [&](const TArray<int64>& Indices) {
      TArray<FVector2D> TilePositions;
      TilePositions.reserve(Indices.size());
      for (int64 Index : Indices) TilePositions.push_back(PositionOf(Index / Samples, static_cast<int32>(Index % Samples)));
      const FVoxelHeightQueryResult Result = Layers->SampleHeights(WeakLayer, TilePositions, Requested);
      for (size_t K = 0; K < Indices.size(); ++K) {
        OutHeights[Indices[K]] = Result.Heights[K];
        for (size_t M = 0; OutMetadata && M < Requested.size(); ++M) (*OutMetadata)[M][Indices[K]] = Result.MetadataValues[M][K];
      }
    };
    // Values below 1 turn tiling off, and so does a tile that covers the grid on both sides.
    const int32 T = CVarVoxelSamplerV2TileSize.GetValueOnAnyThread();
    if (T < 1 || (T >= Nx && T >= Ny)) {
      // One query; the plug-in splits it over its workers in contiguous slices.
      const int32 Slices = static_cast<int32>(std::max<int64>(1, std::min<int64>(Total / 4096, QD::GetWorkerThreadCount() * 4)));
      ParallelFor(Slices, [&](int32 Slice) {
        TArray<int64> Indices;
        // Multiplying before dividing makes the slices meet without gaps: 10 samples in 3 slices
        // give 0 to 2, 3 to 5 and 6 to 9.
        for (int64 Index = Total * Slice / Slices, Last = Total * (Slice + 1) / Slices; Index < Last; ++Index) Indices.push_back(Index);
        QueryRange(Indices);
      });
      return;
    }
    const int32 TilesX = (Nx + T - 1) / T, TilesY = (Ny + T - 1) / T;
    ParallelFor(TilesX * TilesY, [&](int32 Tile) {
      // Tiles are numbered along Y first, and the last one on each side is cut to the grid. A 100
      // by 70 grid at 64 has 2 by 2 tiles; tile 3 starts at (64, 64) and holds 36 by 6 points.
      const int32 Fx = (Tile / TilesY) * T, Fy = (Tile % TilesY) * T;
      const int32 Tx = std::min(T, Nx - Fx), Ty = std::min(T, Ny - Fy);
      TArray<int64> Indices;
      Indices.reserve(static_cast<size_t>(Tx) * Ty * Samples);
      for (int32 I = 0; I < Tx; ++I) {
        for (int32 J = 0; J < Ty; ++J) {
          // The point index is X times Ny plus Y, the layout Run2D uses for its positions; the two
          // must change together.
          for (int32 S = 0; S < Samples; ++S) Indices.push_back(int64(Samples) * (J + int64(I + Fx) * Ny + Fy) + S);
        }
      }
      QueryRange(Indices);
    });
  }

  std::optional<TFuture<void>> Run2D() {
    if (!Layers || !Layers->HasLayer(WeakLayer)) return std::nullopt;
    const double D = DistanceBetweenPoints;
    const double Inv = 1.0 / D;
    int32 XStart = 0, XEnd = -1, YStart = 0, YEnd = -1;
    // An infinite spacing passes "D > 0" and puts every point at infinity.
    const bool bSpacing = D > 0.0 && std::isfinite(D) && std::isfinite(Looseness);
    // Each call also returns false for an axis with no grid index in its range, and that ends in
    // the same report.
    const bool bX = bSpacing && PCGVoxelSamplerV2::GetGridRange(Bounds.Min.X, Bounds.Max.X, Inv, XStart, XEnd);
    const bool bY = bSpacing && PCGVoxelSamplerV2::GetGridRange(Bounds.Min.Y, Bounds.Max.Y, Inv, YStart, YEnd);
    if (!bX || !bY) {
      ReportInvalidDistance();
      return std::nullopt;
    }
    const int64 Nx = int64(XEnd) - XStart + 1, Ny = int64(YEnd) - YStart + 1;
    // Checked in 64 bits before the count is narrowed to 32 bits and before anything is allocated.
    if (Nx * Ny > UPCGVoxelSamplerV2Settings::MaxGridPoints) {
      ReportTooManyPoints(Nx * Ny);
      return std::nullopt;
    }
    const int32 Count = static_cast<int32>(Nx * Ny);
    TArray<FVector2D> Positions(static_cast<size_t>(Count));
    TArray<uint32> Seeds(static_cast<size_t>(Count));
    // Grid rows are independent: each fills its own slots.
    ParallelFor(static_cast<int32>(Nx), [&](int32 Row) {
      const int32 X = XStart + Row;
      for (int32 Y = YStart; Y <= YEnd; ++Y) {
        // X is the outer index: with Ny = 5, the third Y of row 2 is stored at 12.
        const size_t K = static_cast<size_t>(int64(Row) * Ny + (Y - YStart));
        PCGVoxelSamplerV2::GetJitteredPoint(Seed, X, Y, DistanceBetweenPoints, Looseness, Positions[K].X, Positions[K].Y, Seeds[K]);
      }
    });
    // A spacing or a looseness large enough overflows the single-precision positions.
    if (!std::all_of(Positions.begin(), Positions.end(), [](const FVector2D& P) { return std::isfinite(P.X) && std::isfinite(P.Y); })) {
      ReportInvalidDistance();
      return std::nullopt;
    }
    TArray<float> Heights;
    TArray<TArray<float>> MetadataValues;
    const int32 IntNx = static_cast<int32>(Nx), IntNy = static_cast<int32>(Ny);
    QueryTiled(IntNx, IntNy, 1, [&](int64 K, int32) { return Positions[K]; }, Heights, &MetadataValues);
    // Checked here because the gradient query that follows asks for four times as many heights.
    if (IsCancelled()) return std::nullopt;
    // The four gradient positions of each point, in this order, made as the tiles ask for them.
    static constexpr double Offsets4[4][2] = {{-50.0, 0.0}, {50.0, 0.0}, {0.0, -50.0}, {0.0, 50.0}};
    TArray<float> GradientHeights;
    QueryTiled(
        IntNx, IntNy, 4,
        [&](int64 K, int32 S) { return FVector2D(Positions[K].X + Offsets4[S][0], Positions[K].Y + Offsets4[S][1]); },
        GradientHeights, nullptr);

    // Kept points in index order: rows count theirs, offsets follow, rows write their range.
    auto IsKept = [&](int32 K) {
      const float Z = Heights[K];
      return !std::isnan(Z) && Z >= Bounds.Min.Z && Z <= Bounds.Max.Z;
    };
    const int32 Rows = static_cast<int32>(Nx), RowLength = static_cast<int32>(Ny);
    TArray<int32> Offsets(static_cast<size_t>(Rows) + 1, 0);
    ParallelFor(Rows, [&](int32 Row) {
      int32 Kept = 0;
      for (int32 K = Row * RowLength, Last = K + RowLength; K < Last; ++K) Kept += IsKept(K) ? 1 : 0;
      Offsets[Row + 1] = Kept;
    });
    // Turns counts into start positions: rows keeping 2, 0 and 3 points give offsets 0, 2, 2, 5,
    // so row 2 writes slots 2 to 4 and the last entry is the total.
    for (int32 Row = 0; Row < Rows; ++Row) Offsets[Row + 1] += Offsets[Row];
    auto Points = std::make_shared<TArray<FPCGPoint>>(static_cast<size_t>(Offsets[Rows]));
    auto Kept = std::make_shared<TArray<int32>>(static_cast<size_t>(Offsets[Rows]));
    const float Half = DistanceBetweenPoints / 2.f;
    ParallelFor(Rows, [&](int32 Row) {
      int32 Write = Offsets[Row];
      for (int32 K = Row * RowLength, Last = K + RowLength; K < Last; ++K) {
        if (!IsKept(K)) continue;
        const float* G = &GradientHeights[4 * static_cast<size_t>(K)];
        // The samples lie 50 units to either side, so each difference is divided by 100 to give a
        // slope. A rise of 100 along X is slope 1, and the normal leans 45 degrees towards
        // negative X.
        const FVector Normal = FVector(-(G[1] - G[0]) / 100.0, -(G[3] - G[2]) / 100.0, 1.0).GetSafeNormal();
        FPCGPoint& Point = (*Points)[Write];
        Point.Transform =
            FTransform(QD::Voxel::RotationFromZ(Normal), FVector(Positions[K].X, Positions[K].Y, Heights[K]), FVector(1, 1, 1));
        Point.Density = 1.f;
        Point.Seed = static_cast<int32>(Seeds[K]);
        // Half a spacing each way makes the point's box one spacing wide.
        Point.BoundsMin = FVector(-Half, -Half, -Half);
        Point.BoundsMax = FVector(Half, Half, Half);
        (*Kept)[Write++] = K;
      }
    });
    auto Values = std::make_shared<TArray<TArray<float>>>(std::move(MetadataValues));
    // The lambda owns shared copies of all it reads, since this function may have returned before
    // it runs.
    return WriteBack([Self = shared_from_this(), Points, Kept, Values] {
      UPCGPointData* Data = Self->PointData.Get();
      if (!Data) return;
      UPCGMetadata* Metadata = Data->Metadata.Get();
      PCGMetadataEntryKey Key = Metadata->AddEntries(Num(*Points));
      for (FPCGPoint& Point : *Points) Point.MetadataEntry = Key++;
      for (size_t M = 0; M < Self->Metadatas.size(); ++M) {
        FPCGMetadataAttribute* Attribute =
            Metadata->CreateAttribute<float>(Self->Metadatas[M].Name, Self->Metadatas[M].DefaultValue, true, true);
        // Metadata values are stored per grid point, not per kept point, so Kept translates the
        // position in the output back to the grid index.
        for (size_t P = 0; P < Kept->size(); ++P) Attribute->SetValue<float>((*Points)[P].MetadataEntry, (*Values)[M][(*Kept)[P]]);
      }
      // Moved last, because the loops above still read the metadata entries from the points.
      Data->Points = std::move(*Points);
    });
  }

  std::optional<TFuture<void>> Run3D() {
    if (!Layers || !Layers->HasLayer(WeakLayer)) return std::nullopt;
    const double D = DistanceBetweenPoints;
    const double Inv = 1.0 / D;
    int32 S = 0, E = -1;
    // Only the verdict of the range checks matters here; S and E are overwritten by each axis and
    // not used afterwards.
    if (!(D > 0.0) || !std::isfinite(D) || !PCGVoxelSamplerV2::GetGridRange(Bounds.Min.X, Bounds.Max.X, Inv, S, E) ||
        !PCGVoxelSamplerV2::GetGridRange(Bounds.Min.Y, Bounds.Max.Y, Inv, S, E) ||
        !PCGVoxelSamplerV2::GetGridRange(Bounds.Min.Z, Bounds.Max.Z, Inv, S, E)) {
      ReportInvalidDistance();
      return std::nullopt;
    }
    FVoxelVolumeSamplerParameters Params;
    Params.Bounds = Bounds;
    // Cells are rounded up so that they cover the whole box: an extent of 250 at spacing 100 takes
    // 3 cells. The limit is compared with cells plus one per axis, 4 in this case.
    const double CX = std::ceil((Bounds.Max.X - Bounds.Min.X) * Inv), CY = std::ceil((Bounds.Max.Y - Bounds.Min.Y) * Inv),
                 CZ = std::ceil((Bounds.Max.Z - Bounds.Min.Z) * Inv);
    if ((CX + 1) * (CY + 1) * (CZ + 1) > static_cast<double>(FVoxelVolumeSamplerParameters::MaxCells)) {
      ReportTooManyPoints(static_cast<int64>((CX + 1) * (CY + 1) * (CZ + 1)));
      return std::nullopt;
    }
    Params.CellsX = static_cast<int32>(CX), Params.CellsY = static_cast<int32>(CY), Params.CellsZ = static_cast<int32>(CZ);
    Params.CellSize = D;
    Params.Seed = Seed;
    Params.Looseness = Looseness;
    Params.Metadatas = Metadatas;
    auto Surface = std::make_shared<FVoxelSurfacePoints>(Layers->SampleVolumeSurface(WeakLayer, Params));
    // With no surface in the box the point data stays as it was created, without points or
    // attributes.
    if (Surface->Num() == 0 || IsCancelled()) return std::nullopt;
    auto Points = std::make_shared<TArray<FPCGPoint>>();
    auto Weights = std::make_shared<TArray<std::pair<FName, TArray<float>>>>();
    const float Half = DistanceBetweenPoints / 2.f;
    for (int32 I = 0; I < Surface->Num(); ++I) {
      FPCGPoint& Point = Points->emplace_back();
      Point.Transform = FTransform(Surface->Rotation[I], Surface->Position[I], FVector(1, 1, 1));
      Point.Density = 1.f;
      Point.BoundsMin = FVector(-Half, -Half, -Half);
      Point.BoundsMax = FVector(Half, Half, Half);
      // Keeps the low 32 bits of the id, which gives the point its seed.
      Point.Seed = static_cast<int32>(static_cast<uint32>(static_cast<uint64>(Surface->Id[I])));
      // Builds one column of weights per surface type, created with zeros for all points when the
      // type first turns up. Points without that type therefore read 0.
      for (const auto& [Type, Weight] : Surface->SurfaceTypes[I]) {
        auto It = std::find_if(Weights->begin(), Weights->end(), [&Type = Type](const auto& Entry) { return Entry.first == Type; });
        if (It == Weights->end()) {
          Weights->emplace_back(Type, TArray<float>(static_cast<size_t>(Surface->Num()), 0.f));
          // Adding to the array may move it, so the iterator is taken again.
          It = Weights->end() - 1;
        }
        // Scales 65535 to 1, so a weight of 13107 adds 0.2; repeated entries of one type on a
        // point add up.
        It->second[I] += Weight / 65535.f;
      }
    }
    return WriteBack([Self = shared_from_this(), Points, Weights, Surface] {
      UPCGPointData* Data = Self->PointData.Get();
      if (!Data) return;
      UPCGMetadata* Metadata = Data->Metadata.Get();
      PCGMetadataEntryKey Key = Metadata->AddEntries(Num(*Points));
      for (FPCGPoint& Point : *Points) Point.MetadataEntry = Key++;
      for (const auto& [Type, Values] : *Weights) {
        FPCGMetadataAttribute* Attribute = Metadata->CreateAttribute<float>(Type, 0.f, true, true);
        for (size_t P = 0; P < Points->size(); ++P) Attribute->SetValue<float>((*Points)[P].MetadataEntry, Values[P]);
      }
      // Types that no point touched still get an attribute with default 0, so the attributes
      // present do not depend on where the surface was hit.
      for (FName Known : Self->SurfaceTypes) {
        if (!Metadata->HasAttribute(Known)) Metadata->CreateAttribute<float>(Known, 0.f, true, true);
      }
      for (size_t M = 0; M < Self->Metadatas.size(); ++M) {
        FPCGMetadataAttribute* Attribute =
            Metadata->CreateAttribute<float>(Self->Metadatas[M].Name, Self->Metadatas[M].DefaultValue, true, true);
        for (size_t P = 0; P < Points->size(); ++P) {
          // No point was filtered out after sampling, so the values are indexed by the point
          // directly, unlike in Run2D.
          Attribute->SetValue<float>((*Points)[P].MetadataEntry, Surface->MetadataValues[M][P]);
        }
      }
      Data->Points = std::move(*Points);
    });
  }

  void ReportOnGameThread(FString Message) { AddError(std::move(Message)); }
  void ReportInvalidDistance() {
    ReportOnGameThread(FString("Invalid distance between points: {0}").Replace("{0}", FString::Printf("%g", DistanceBetweenPoints)));
  }
  void ReportTooManyPoints(int64 Count) {
    ReportOnGameThread(FString::Printf("Voxel Sampler V2: the grid holds %lld points, more than %lld.",
                                       static_cast<long long>(Count),
                                       static_cast<long long>(UPCGVoxelSamplerV2Settings::MaxGridPoints)));
  }
};

}  // namespace

// Returns null when there is nothing to run, and only an invalid layer is logged. All refusals
// come before the point data is created, so a null result adds nothing to the context's output.
std::shared_ptr<FVoxelPCGOutput> UPCGVoxelSamplerV2Settings::CreateOutput(FPCGContext& Context) const {
  UPCGComponent* Component = Context.GetSourceComponent();
  if (!Component) return nullptr;
  if (!Layer.IsValid()) {
    QD::Voxel::LogPCGError(&Context, "Invalid layer");
    return nullptr;
  }
  // Bounds: the bounding shape's union (or the component's own box), within the component's box.
  const TArray<FPCGTaggedData> Shapes = Context.InputData.GetInputsByPin(PCGVoxelSamplerV2::BoundingShapeLabel);
  FBox Box(FVector(0, 0, 0), FVector(0, 0, 0));
  // Unbounded applies only while nothing is connected to the shape pin; a connected shape always
  // limits the box.
  if (bUnbounded && Shapes.empty()) {
    Box = FBox(FVector(-1e30, -1e30, -1e30), FVector(1e30, 1e30, 1e30));
  } else {
    FBox Union;
    bool bAny = false;
    for (const FPCGTaggedData& Tagged : Shapes) {
      if (const auto* Spatial = Cast<UPCGSpatialData>(Tagged.Data.Get())) {
        Union += Spatial->GetBounds();
        bAny = true;
      }
    }
    const FBox ActorBox = Component->GetGridBounds();
    // Inputs that are not spatial do not count as shapes, so the component's own box stands in.
    if (!bAny) Union = ActorBox;
    if (Union.IsValid) {
      // A shape from 0 to 1000 and a component box from 500 to 2000 leave 500 to 1000. Without an
      // overlap, or without a valid component box, the box becomes all zero.
      const FBox Overlap = ActorBox.IsValid ? Union.Overlap(ActorBox) : FBox();
      Box = Overlap.IsValid ? Overlap : FBox(FVector(0, 0, 0), FVector(0, 0, 0));
    }
  }
  const double Values[6] = {Box.Min.X, Box.Min.Y, Box.Min.Z, Box.Max.X, Box.Max.Y, Box.Max.Z};
  // An all-zero box stands for an empty area, so a box that is really just the origin is skipped
  // as well.
  bool bAllZero = true;
  for (double V : Values) {
    if (!std::isfinite(V)) return nullptr;
    bAllZero &= V == 0.0;
  }
  if (bAllZero || Box.Min.X > Box.Max.X || Box.Min.Y > Box.Max.Y || Box.Min.Z > Box.Max.Z) return nullptr;

  UVoxelSubsystem* Subsystem = UVoxelSubsystem::Get(Component->GetWorld());
  if (!Subsystem) return nullptr;
  auto* Data = FPCGContext::NewObject_AnyThread<UPCGPointData>(&Context);
  // Registered before any sampling, so the output is present even if the work later finds no
  // points.
  Context.OutputData.TaggedData.push_back({Data, {}, PCGPinConstants::DefaultOutputLabel});

  auto Output = std::make_shared<FPCGVoxelSamplerV2Output>();
  Output->Layers = Subsystem->GetLayers();
  Output->SurfaceTypes = FVoxelSurfaceTypeTable::GetSurfaceTypes();
  Output->Bounds = Box;
  Output->WeakLayer = FVoxelWeakStackLayer(Layer);
  Output->LOD = LOD;
  Output->bResolveSmartSurfaceTypes = bResolveSmartSurfaceTypes;
  Output->DistanceBetweenPoints = DistanceBetweenPoints;
  Output->Looseness = Looseness;
  Output->PointData = Data;
  for (const TObjectPtr<UVoxelMetadata>& Metadata : MetadatasToQuery) {
    if (!Metadata) continue;
    const FVoxelMetadataRef Ref = FVoxelMetadataRef::Make(Metadata.Get());
    // Skips repeated metadata, so that each is queried and written once, in the order first
    // listed.
    if (std::find(Output->Metadatas.begin(), Output->Metadatas.end(), Ref) == Output->Metadatas.end()) {
      Output->Metadatas.push_back(Ref);
    }
  }
  return Output;
}

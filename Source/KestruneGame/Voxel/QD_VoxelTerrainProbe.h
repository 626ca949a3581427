#pragma once
// The terrain probe: samples the voxel terrain on a grid around the world's start and logs a
// CRC of the quantised heights with their minimum, maximum and mean, so that two runs of one
// seed can be compared at each point of world creation. Driven by "ks.Voxel.TerrainProbe.*".

#include <functional>

#include "Core/CoreMinimal.h"
#include "Core/Math/Vector.h"
#include "Core/Math/Vector2D.h"
#include "Voxel/VoxelLayerSampling.h"
#include "Voxel/VoxelLayers.h"

class UWorld;

namespace QD_TerrainProbe {

struct FProbeRequest {
  FString Label;
  FVector Center = FVector::ZeroVector;
  FString SourceText;
  FString LayerName = "None";
  float HalfExtent = 100000.f;
  float Spacing = 1000.f;
  double StartTime = 0.0;
  // The metadata fingerprinted next to the heights, in order.
  TArray<FVoxelMetadataRef> Metadata;
};

// Runs the stamp tie report, then the probe under the label when "ks.Voxel.TerrainProbe.Enabled"
// is on; the report follows when the samples arrive.
void RunTerrainProbe(UWorld* World, const FString& Label);
// One asynchronous sampling of a height layer (on the voxel workers) and its report and dump,
// on the game thread.
void ProbeLayer(UWorld* World, const FString& Label, const FVector& Center, const FString& SourceText, float HalfExtent,
                float Spacing, const FVoxelStackLayer& Layer, const TArray<FVoxelMetadataRef>& Metadata = {});
// Multiples of the spacing in world space inside the square, X outer, both ascending.
TArray<FVector2D> BuildGridSamplePoints(const FVector& Center, const FVector2D& HalfExtents, float Spacing);
// The log line's CRC: CRC-32 over each height times 10, rounded, as 4 little-endian bytes.
uint32 ComputeHeightCrc(const TArray<float>& Heights);
// Logs the probe's line; with metadata it ends with a CRC of the surface types (the terrain has
// none: "None" for each sample) and one per metadata over its values' texts, a sample without a
// value counting as missing.
void ReportProbe(const FProbeRequest& Request, const TArray<FVector2D>& Positions, const TArray<float>& Heights,
                 const TArray<TArray<float>>& MetadataValues = {});
// Writes "X Y Height" lines when a dump directory is set and the label passes the filter.
void DumpProbeSamples(const FProbeRequest& Request, const TArray<FVector2D>& Positions, const TArray<float>& Heights);

// The label as a plain file name part: path separators, drive colons and ".." are removed, so a
// label typed at the console never leads out of the dump directory. Empty becomes "probe".
FString SanitizeLabel(const FString& Label);
// "<Directory>/<label>_<layer>.txt" with the label and the layer name sanitised; empty when the
// directory is empty (no dump files).
FString MakeDumpFilename(const FString& Directory, const FString& Label, const FString& LayerName);
// Whether a probe of this label writes dump files: a directory is set and the label contains
// the dump label filter, letter case ignored (or the filter is empty).
bool ShouldWriteDump(const FString& Label);

}  // namespace QD_TerrainProbe

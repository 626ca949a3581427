#pragma once
// The voxel terrain's height field: a seeded noise, the chunk grid it is computed on, and the
// operations (stamps) that change it after the noise. Everything here is plain data and pure
// functions, safe on any thread.
//
// The noise is value noise summed over octaves (fractal Brownian motion): each octave hashes
// the integer lattice corners around a point with the seed and the octave number (a 32-bit
// integer mix, so every platform yields the same values), interpolates them with a quintic
// fade, and halves its amplitude while it halves its wavelength. Heights are in centimetres.

#include <functional>
#include <memory>

#include "Core/CoreMinimal.h"

struct FVoxelTerrainNoise {
  // Height of the flat terrain the noise varies around.
  float BaseHeight = 0.f;
  // Largest deviation of the first octave from the base height.
  float Amplitude = 4000.f;
  // Lattice spacing of the first octave.
  float Wavelength = 51200.f;
  int32 Octaves = 5;
};

namespace QD::Voxel {
// The noise height at a world point; the same seed, settings and point always give the same
// bits.
float SampleNoiseHeight(const FVoxelTerrainNoise& Noise, int32 Seed, double X, double Y);
}  // namespace QD::Voxel

// A change to the terrain inside a rectangle, applied after the noise in the order the
// operations were added (terrain stamps, rivers and caves are such operations). Apply must be
// safe to call from worker threads at once.
struct FVoxelHeightOperation {
  FName Name;
  double MinX = 0.0, MinY = 0.0, MaxX = 0.0, MaxY = 0.0;
  std::function<void(double X, double Y, float& InOutHeight)> Apply;
};

// What one state of a voxel world is computed from. Immutable once a state starts, and shared
// by the state's chunk jobs.
struct FVoxelHeightFieldInputs {
  FVoxelTerrainNoise Noise;
  int32 Seed = 0;
  // Centre of the field in world space.
  double CenterX = 0.0, CenterY = 0.0;
  // Distance between samples.
  float VoxelSize = 100.f;
  // Samples along a chunk's side, without the border shared with the next chunk.
  int32 ChunkSize = 32;
  // Chunks along each side.
  int32 NumChunks = 1;
  TArray<FVoxelHeightOperation> Operations;

  // Samples along each side of the whole field (borders included).
  int32 GetNumSamples() const { return NumChunks * ChunkSize + 1; }
  double GetMinX() const { return CenterX - 0.5 * NumChunks * ChunkSize * double(VoxelSize); }
  double GetMinY() const { return CenterY - 0.5 * NumChunks * ChunkSize * double(VoxelSize); }
};

// The (ChunkSize + 1)² samples of one chunk, row by row, world heights.
struct FVoxelHeightChunk {
  int32 ChunkX = 0;
  int32 ChunkY = 0;
  TArray<float> Heights;
};

namespace QD::Voxel {
// Chunks along a side for a square of the given half side: enough to cover it.
int32 GetNumChunksForExtent(double HalfExtent, float VoxelSize, int32 ChunkSize);
// The noise plus every operation whose rectangle holds the point.
float ComputeHeight(const FVoxelHeightFieldInputs& Inputs, double X, double Y);
FVoxelHeightChunk ComputeChunk(const FVoxelHeightFieldInputs& Inputs, int32 ChunkX, int32 ChunkY);
// Copies a chunk into a field of GetNumSamples()² heights.
void CopyChunkIntoField(const FVoxelHeightFieldInputs& Inputs, const FVoxelHeightChunk& Chunk, TArray<float>& Field);
// Computes a chunk straight into a field of GetNumSamples()² heights, each less BaseZ: only the
// samples the chunk owns (its first ChunkSize along each axis, and the far border when it is the
// last of its row or column), so chunks computed at once write disjoint samples. The values are
// ComputeChunk's.
void ComputeChunkIntoField(const FVoxelHeightFieldInputs& Inputs, int32 ChunkX, int32 ChunkY, double BaseZ, float* Field);
// The two halves of ComputeChunkIntoField, so that the noise, which no operation changes, can
// be computed before the operations are known: the noise alone at the samples the chunk owns,
// then, over those, the operations applied and BaseZ taken off. Together they write exactly
// what ComputeChunkIntoField writes.
void ComputeChunkNoiseIntoField(const FVoxelHeightFieldInputs& Inputs, int32 ChunkX, int32 ChunkY, float* Field);
void FinishChunkFromNoise(const FVoxelHeightFieldInputs& Inputs, int32 ChunkX, int32 ChunkY, double BaseZ, float* Field);
// Both inputs give the same noise at the same samples (their operations aside).
bool HaveSameNoiseSamples(const FVoxelHeightFieldInputs& A, const FVoxelHeightFieldInputs& B);
// The lowest and highest of the samples the chunk writes into the field, and whether every one
// is finite (then OutFinite is 1).
void GetChunkRange(const FVoxelHeightFieldInputs& Inputs, int32 ChunkX, int32 ChunkY, const float* Field, float& OutLow,
                   float& OutHigh, uint8& OutFinite);
}  // namespace QD::Voxel

/*
 * Computes terrain heights and lays them out as a square field split into chunks. A finished
 * height is the noise followed by the operations in list order, done either at once by
 * ComputeHeight or in two passes over a field. The in-place passes and GetChunkRange share
 * ForEachOwnedSample, so they visit the same samples for a given chunk. A chunk's noise pass must
 * come before its finish pass, which replaces the noise with the final heights. Nothing is kept
 * between calls, so different chunks can be computed in parallel.
 */
#include "Voxel/VoxelHeightField.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace QD::Voxel {
namespace {

// Works in unsigned arithmetic, where overflow wraps by definition. The casts keep the low 32
// bits, so negative cells are fine and the lattice repeats after 2^32 cells. Changing a constant
// or a shift changes the terrain of every seed.
uint32 HashLattice(int32 Seed, int32 Octave, int64 IX, int64 IY) {
  uint32 H = static_cast<uint32>(Seed) * 0x9E3779B1u;
  H ^= static_cast<uint32>(Octave) * 0x85EBCA77u;
  H ^= static_cast<uint32>(IX) * 0xC2B2AE3Du;
  H = (H ^ (H >> 15)) * 0x27D4EB2Fu;
  H ^= static_cast<uint32>(IY) * 0x165667B1u;
  H = (H ^ (H >> 13)) * 0x85EBCA6Bu;
  H ^= H >> 16;
  return H;
}

// A lattice value in [-1, 1].
double LatticeValue(int32 Seed, int32 Octave, int64 IX, int64 IY) {
  // Hash 0 gives -1, and the largest hash, 4294967295, gives 4294967295 / 2147483647.5 - 1 = 1.
  return static_cast<double>(HashLattice(Seed, Octave, IX, IY)) / 2147483647.5 - 1.0;
}

// Maps 0 to 0, 0.5 to 0.5 and 1 to 1, with zero slope and curvature at both ends, so neighbouring
// cells join without a crease.
double Fade(double T) { return T * T * T * (T * (T * 6.0 - 15.0) + 10.0); }

}  // namespace

float SampleNoiseHeight(const FVoxelTerrainNoise& Noise, int32 Seed, double X, double Y) {
  double Height = Noise.BaseHeight;
  double Amplitude = Noise.Amplitude;
  // Keeps the divisions below away from zero and negative wavelengths. A NaN also becomes 1,
  // because the comparison inside max is then false.
  double Wavelength = std::max(1.0, static_cast<double>(Noise.Wavelength));
  const int32 Octaves = std::clamp(Noise.Octaves, 0, 16);
  for (int32 Octave = 0; Octave < Octaves; ++Octave) {
    const double GX = X / Wavelength;
    const double GY = Y / Wavelength;
    // Lattice cells past 2^62 (or NaN from an authored number) would not convert to integers.
    constexpr double Limit = 4.0e18;
    // Rounds down rather than towards zero, so the fraction stays in [0, 1) for negative points
    // too: -100000 / 51200 = -1.95 falls in cell -2 with fraction 0.05.
    const double FloorX = std::isfinite(GX) ? std::clamp(std::floor(GX), -Limit, Limit) : 0.0;
    const double FloorY = std::isfinite(GY) ? std::clamp(std::floor(GY), -Limit, Limit) : 0.0;
    const int64 IX = static_cast<int64>(FloorX);
    const int64 IY = static_cast<int64>(FloorY);
    const double TX = Fade(GX - FloorX);
    const double TY = Fade(GY - FloorY);
    const double V00 = LatticeValue(Seed, Octave, IX, IY);
    const double V10 = LatticeValue(Seed, Octave, IX + 1, IY);
    const double V01 = LatticeValue(Seed, Octave, IX, IY + 1);
    const double V11 = LatticeValue(Seed, Octave, IX + 1, IY + 1);
    const double Bottom = V00 + (V10 - V00) * TX;
    const double Top = V01 + (V11 - V01) * TX;
    Height += Amplitude * (Bottom + (Top - Bottom) * TY);
    Amplitude *= 0.5;
    Wavelength *= 0.5;
  }
  return static_cast<float>(Height);
}

// A half extent of 1700 with voxels of 100 and chunks of 8 gives 3400 / 800 = 4.25, rounded up to
// 5 chunks.
int32 GetNumChunksForExtent(double HalfExtent, float VoxelSize, int32 ChunkSize) {
  const double ChunkSide = std::max(1.0, double(VoxelSize) * std::max(1, ChunkSize));
  const double Chunks = std::ceil(std::max(0.0, 2.0 * HalfExtent) / ChunkSide);
  // Clamped while still a double, because converting a value too large for the integer would be
  // undefined.
  return static_cast<int32>(std::clamp(Chunks, 1.0, 4096.0));
}

namespace {
void ApplyOperations(const FVoxelHeightFieldInputs& Inputs, double X, double Y, float& Height) {
  for (const FVoxelHeightOperation& Operation : Inputs.Operations) {
    // The rectangle includes all four edges. An operation without a function is skipped, since
    // calling an empty std::function throws.
    if (!Operation.Apply || X < Operation.MinX || X > Operation.MaxX || Y < Operation.MinY || Y > Operation.MaxY) {
      continue;
    }
    Operation.Apply(X, Y, Height);
  }
}

// Visit(world X, world Y, sample) for every sample the chunk owns in the field.
template <typename FVisit>
void ForEachOwnedSample(const FVoxelHeightFieldInputs& Inputs, int32 ChunkX, int32 ChunkY, float* Field, FVisit&& Visit) {
  const int32 FieldSide = Inputs.GetNumSamples();
  // Only the last chunk of a row or column takes the far border. With 3 chunks of 4 the sides are
  // 4 + 4 + 5 = 13, the field's own side, with no sample visited twice.
  const int32 SideX = Inputs.ChunkSize + (ChunkX == Inputs.NumChunks - 1 ? 1 : 0);
  const int32 SideY = Inputs.ChunkSize + (ChunkY == Inputs.NumChunks - 1 ? 1 : 0);
  const double MinX = Inputs.GetMinX();
  const double MinY = Inputs.GetMinY();
  for (int32 Y = 0; Y < SideY; ++Y) {
    const int32 FY = ChunkY * Inputs.ChunkSize + Y;
    // Positions come from the index in the whole field and not from a running sum, using
    // ComputeChunk's formula, so both give the same bits.
    const double WorldY = MinY + double(FY) * Inputs.VoxelSize;
    // Widened before multiplying, since the index can pass 32 bits: 4096 chunks of 32 make 131073
    // samples a side.
    float* Row = Field + static_cast<size_t>(FY) * FieldSide + static_cast<size_t>(ChunkX) * Inputs.ChunkSize;
    for (int32 X = 0; X < SideX; ++X) {
      const double WorldX = MinX + double(ChunkX * Inputs.ChunkSize + X) * Inputs.VoxelSize;
      Visit(WorldX, WorldY, Row[X]);
    }
  }
}
}  // namespace

float ComputeHeight(const FVoxelHeightFieldInputs& Inputs, double X, double Y) {
  float Height = SampleNoiseHeight(Inputs.Noise, Inputs.Seed, X, Y);
  ApplyOperations(Inputs, X, Y, Height);
  return Height;
}

FVoxelHeightChunk ComputeChunk(const FVoxelHeightFieldInputs& Inputs, int32 ChunkX, int32 ChunkY) {
  FVoxelHeightChunk Chunk;
  Chunk.ChunkX = ChunkX;
  Chunk.ChunkY = ChunkY;
  const int32 Side = Inputs.ChunkSize + 1;
  Chunk.Heights.resize(static_cast<size_t>(Side) * Side);
  const double MinX = Inputs.GetMinX();
  const double MinY = Inputs.GetMinY();
  for (int32 Y = 0; Y < Side; ++Y) {
    const double WorldY = MinY + double(ChunkY * Inputs.ChunkSize + Y) * Inputs.VoxelSize;
    for (int32 X = 0; X < Side; ++X) {
      const double WorldX = MinX + double(ChunkX * Inputs.ChunkSize + X) * Inputs.VoxelSize;
      Chunk.Heights[static_cast<size_t>(Y) * Side + X] = ComputeHeight(Inputs, WorldX, WorldY);
    }
  }
  return Chunk;
}

void CopyChunkIntoField(const FVoxelHeightFieldInputs& Inputs, const FVoxelHeightChunk& Chunk, TArray<float>& Field) {
  const int32 Side = Inputs.ChunkSize + 1;
  const int32 FieldSide = Inputs.GetNumSamples();
  // A chunk or field of another size leaves the field untouched. The chunk's coordinates are not
  // checked and must lie inside the grid.
  if (Chunk.Heights.size() != static_cast<size_t>(Side) * Side ||
      Field.size() != static_cast<size_t>(FieldSide) * FieldSide) {
    return;
  }
  for (int32 Y = 0; Y < Side; ++Y) {
    const int32 FY = Chunk.ChunkY * Inputs.ChunkSize + Y;
    for (int32 X = 0; X < Side; ++X) {
      const int32 FX = Chunk.ChunkX * Inputs.ChunkSize + X;
      Field[static_cast<size_t>(FY) * FieldSide + FX] = Chunk.Heights[static_cast<size_t>(Y) * Side + X];
    }
  }
}

void ComputeChunkIntoField(const FVoxelHeightFieldInputs& Inputs, int32 ChunkX, int32 ChunkY, double BaseZ, float* Field) {
  ForEachOwnedSample(Inputs, ChunkX, ChunkY, Field, [&Inputs, BaseZ](double X, double Y, float& Sample) {
    Sample = static_cast<float>(ComputeHeight(Inputs, X, Y) - BaseZ);
  });
}

void ComputeChunkNoiseIntoField(const FVoxelHeightFieldInputs& Inputs, int32 ChunkX, int32 ChunkY, float* Field) {
  ForEachOwnedSample(Inputs, ChunkX, ChunkY, Field, [&Inputs](double X, double Y, float& Sample) {
    Sample = SampleNoiseHeight(Inputs.Noise, Inputs.Seed, X, Y);
  });
}

void FinishChunkFromNoise(const FVoxelHeightFieldInputs& Inputs, int32 ChunkX, int32 ChunkY, double BaseZ, float* Field) {
  ForEachOwnedSample(Inputs, ChunkX, ChunkY, Field, [&Inputs, BaseZ](double X, double Y, float& Sample) {
    // Operations must see the world height, so BaseZ comes off only afterwards. A second run on
    // the same chunk would take the finished heights for noise.
    float Height = Sample;
    ApplyOperations(Inputs, X, Y, Height);
    Sample = static_cast<float>(Height - BaseZ);
  });
}

bool HaveSameNoiseSamples(const FVoxelHeightFieldInputs& A, const FVoxelHeightFieldInputs& B) {
  // Must cover every input that SampleNoiseHeight or the sample positions use. A setting added
  // there but not here would let noise computed with old values pass as current. A NaN compares
  // unequal and so counts as different.
  return A.Noise.BaseHeight == B.Noise.BaseHeight && A.Noise.Amplitude == B.Noise.Amplitude &&
         A.Noise.Wavelength == B.Noise.Wavelength && A.Noise.Octaves == B.Noise.Octaves && A.Seed == B.Seed &&
         A.CenterX == B.CenterX && A.CenterY == B.CenterY && A.VoxelSize == B.VoxelSize && A.ChunkSize == B.ChunkSize &&
         A.NumChunks == B.NumChunks;
}

void GetChunkRange(const FVoxelHeightFieldInputs& Inputs, int32 ChunkX, int32 ChunkY, const float* Field, float& OutLow,
                   float& OutHigh, uint8& OutFinite) {
  float Low = std::numeric_limits<float>::infinity(), High = -std::numeric_limits<float>::infinity();
  bool bFinite = true;
  // The cast only fits the visitor's signature; the samples are read and not written.
  ForEachOwnedSample(Inputs, ChunkX, ChunkY, const_cast<float*>(Field), [&](double, double, float& Sample) {
    const float H = Sample;
    // A NaN changes neither bound, because comparisons with it are false, so the flag is the only
    // sign of it. A chunk of nothing but NaN keeps an infinite, inverted range.
    bFinite = bFinite && std::isfinite(H);
    Low = std::min(Low, H);
    High = std::max(High, H);
  });
  OutLow = Low;
  OutHigh = High;
  OutFinite = bFinite ? 1 : 0;
}

}  // namespace QD::Voxel

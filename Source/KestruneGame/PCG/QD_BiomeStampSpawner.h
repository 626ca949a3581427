#pragma once
// Biome stamp spawner: decides where the world's micro-biomes go. For every micro-biome row in
// turn it picks Amount candidate origins (never one twice), ranked by height and distance from
// the start location when the row asks for it, else drawn from the world seed, and writes each
// pick with the micro-biome's voxel metadata path, a stamp size drawn in the row's ranges and
// its noise values.

#include "PCG/PCGSettings.h"

class UQD_BiomeStampSpawner : public UPCGSettings {
  QD_CLASS(UQD_BiomeStampSpawner, UPCGSettings)

  TArray<FPCGPinProperties> InputPinProperties() const override;
  TArray<FPCGPinProperties> OutputPinProperties() const override;

 protected:
  FPCGElementPtr CreateElement() const override;
};

namespace QD_BiomeStampSpawner {
inline const FName OriginPointsLabel("OriginPoints");
inline const FName MicrobiomeDataLabel("MicrobiomeData");
inline const FName StartLocationLabel("StartLocation");
inline const FName OutputPointsLabel("OutputPoints");

// What ranks a candidate for one micro-biome; lower is better.
struct FScoreInputs {
  bool bUseHeight = false;
  float TargetZ = 0.f;
  bool bUseDistance = false;
  double StartX = 0.0, StartY = 0.0;
  float TargetDistance = 0.f;
  float Spread = 0.f;
  int32 WorldSeed = 0;
};
float Score(const FScoreInputs& Inputs, const FVector& Location);
// The fraction in [0, 1) that fixes the order of candidates inside the distance band: from the
// CRC of the location's three doubles mixed with the world seed.
float BandFraction(const FVector& Location, int32 WorldSeed);
// Candidates sorted best last, each score computed once (the comparisons are those of sorting
// by the score itself).
void SortByScore(TArray<FPCGPoint>& Candidates, const FScoreInputs& Inputs);
}  // namespace QD_BiomeStampSpawner

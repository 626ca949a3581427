#pragma once
// What the world's procedural generation placed, counted per kind from the generated outputs
// of its volumes (a partitioned or runtime volume's cells included), and how long the
// Generate PCG tasks took: the start-up summary's line.

#include "Core/CoreMinimal.h"
#include "World/WorldSubsystem.h"

class UWorld;

struct FQD_GeneratedContentCounts {
  int64 MicroBiomeStamps = 0;
  int64 RiverPoints = 0;
  int64 StreamPoints = 0;
  int64 Resources = 0;
  int64 Trees = 0;
  int64 Assemblies = 0;
  int64 SpawnAreas = 0;
  int64 LevelInstances = 0;
  bool operator==(const FQD_GeneratedContentCounts&) const = default;
};

// Wall time of the world's Generate PCG tasks, added up as each one ends.
class UQD_PCGGenerationTimeSubsystem : public UWorldSubsystem {
  QD_CLASS(UQD_PCGGenerationTimeSubsystem, UWorldSubsystem)
  static UQD_PCGGenerationTimeSubsystem* Get(const UObject* WorldContextObject);
  void AddGenerationTime(double Seconds) { GenerationSeconds += Seconds; }
  double GetGenerationSeconds() const { return GenerationSeconds; }

 private:
  double GenerationSeconds = 0.0;
};

namespace QD_PCGGenerationSummary {
FQD_GeneratedContentCounts CountGeneratedContent(UWorld* World);
// "Generated content: 12 micro-biome stamps, ... in 1.23 seconds of generation."
FString Describe(UWorld* World);
}  // namespace QD_PCGGenerationSummary

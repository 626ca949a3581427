#pragma once
// Follows a tile path for a navigation component (its following belongs with the rest of the
// navigation; here its set-up and reset).

#include <memory>

#include "KestruneGame/AISystem/KestruneNavigationTypes.h"
#include "Object/WeakObjectPtr.h"

class ACharacter;
class UKestruneNavigationComponent;

// A found path (shared with the move task).
struct FKestrunePath {
  TArray<FKestruneTile> Tiles;
};

class UKestrunePathFollower : public UObject {
  QD_CLASS(UKestrunePathFollower, UObject)

  void Initialize(UKestruneNavigationComponent* InNavigationComponent, float InAgentHalfHeight, float InAgentRadius,
                  bool InUseBlockDetection, float InBlockDetectionDistance, float InBlockDetectionInterval,
                  int32 InBlockDetectionSampleCount, int32 InGridSize, int32 InTileSize, int32 InGridTileSearches);
  // Drops the path, clears the path flag and zeroes the input vector.
  virtual void ResetPath();

  TWeakObjectPtr<UKestruneNavigationComponent> NavigationComponent;
  TWeakObjectPtr<ACharacter> Character;
  float AgentHalfHeight = 0.f;
  float AgentRadius = 0.f;
  float AgentQuarterRadius = 0.f;
  bool UseBlockDetection = false;
  float BlockDetectionDistance = 0.f;
  float BlockDetectionInterval = 0.f;
  int32 BlockDetectionSampleCount = 0;
  int32 GridSize = 0;
  int32 TileSize = 0;
  int32 GridTileSearches = 0;
  double LastSampleTime = 0.0;
  int32 NextSampleIdx = 0;
  int32 BlockedCount = 0;
  TArray<FVector> LocationSamples;
  std::shared_ptr<FKestrunePath> Path;
  bool bHasPath = false;
  FVector InputVector = FVector::ZeroVector;
  int32 ResetCount = 0;
};

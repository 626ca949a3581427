#include "KestruneGame/AISystem/KestrunePathFollower.h"

#include <cmath>

#include "KestruneGame/AISystem/KestruneAISubsystem.h"
#include "KestruneGame/AISystem/KestruneAITask_MoveTo.h"
#include "KestruneGame/AISystem/KestruneNavigationComponent.h"
#include "KestruneGame/AISystem/KestruneNavigationTypes.h"
#include "KestruneGame/AISystem/KestruneRuzavNavigation.h"
#include "KestruneGame/Character/CharacterPrimaryDataAsset.h"
#include "KestruneGame/Character/QD_CharacterBase.h"
#include "KestruneGame/FunctionLibraries/QD_CharacterFunctionLibrary.h"
#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "World/GameInstance.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UKestrunePathFollower, KestruneGame) {}

// ---- Path follower ----

void UKestrunePathFollower::Initialize(UKestruneNavigationComponent* InNavigationComponent, float InAgentHalfHeight,
                                       float InAgentRadius, bool InUseBlockDetection, float InBlockDetectionDistance,
                                       float InBlockDetectionInterval, int32 InBlockDetectionSampleCount,
                                       int32 InGridSize, int32 InTileSize, int32 InGridTileSearches) {
  NavigationComponent = InNavigationComponent;
  Character = InNavigationComponent ? Cast<ACharacter>(InNavigationComponent->GetOwner()) : nullptr;
  AgentHalfHeight = InAgentHalfHeight;
  AgentRadius = InAgentRadius;
  AgentQuarterRadius = InAgentRadius * 0.25f;
  UseBlockDetection = InUseBlockDetection;
  BlockDetectionDistance = InBlockDetectionDistance;
  BlockDetectionInterval = InBlockDetectionInterval;
  BlockDetectionSampleCount = InBlockDetectionSampleCount;
  GridSize = InGridSize;
  TileSize = InTileSize;
  GridTileSearches = InGridTileSearches;
  LastSampleTime = 0.0;
  NextSampleIdx = 0;
  BlockedCount = 0;
  LocationSamples.clear();
  ResetPath();
}

void UKestrunePathFollower::ResetPath() {
  Path.reset();
  bHasPath = false;
  InputVector = FVector::ZeroVector;
  ++ResetCount;
}

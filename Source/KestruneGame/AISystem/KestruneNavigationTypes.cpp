#include "KestruneGame/AISystem/KestruneNavigationTypes.h"

#include <cmath>

#include "KestruneGame/AISystem/KestruneAISubsystem.h"
#include "KestruneGame/AISystem/KestruneAITask_MoveTo.h"
#include "KestruneGame/AISystem/KestruneNavigationComponent.h"
#include "KestruneGame/AISystem/KestruneNavigationHelpers.h"
#include "KestruneGame/AISystem/KestrunePathFollower.h"
#include "KestruneGame/AISystem/KestruneRuzavNavigation.h"
#include "KestruneGame/Character/CharacterPrimaryDataAsset.h"
#include "KestruneGame/Character/QD_CharacterBase.h"
#include "KestruneGame/FunctionLibraries/QD_CharacterFunctionLibrary.h"
#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "World/GameInstance.h"
#include "World/World.h"

using namespace NavigationHelpers;

QD_IMPLEMENT_CLASS(UNavGenerationDataAsset, KestruneGame) {
  QD_PROPERTY(R, GridTileSearches, CPF_Edit);
}
QD_IMPLEMENT_CLASS(UNavigationComponentDataAsset, KestruneGame) {
  QD_PROPERTY(R, PathFollower, CPF_Edit);
  QD_PROPERTY(R, NavGenerationDataAsset, CPF_Edit);
  QD_PROPERTY(R, UseBlockDetection, CPF_Edit);
  QD_PROPERTY(R, BlockDetectionDistance, CPF_Edit);
  QD_PROPERTY(R, BlockDetectionInterval, CPF_Edit);
  QD_PROPERTY(R, BlockDetectionSampleCount, CPF_Edit);
}  // namespace

FKestruneTile FKestruneTile::FromLocation(const FVector& Location, int32 TileSize) {
  if (TileSize == 0) return {};
  return {FloorDiv(FloorToInt(Location.X), TileSize), FloorDiv(FloorToInt(Location.Y), TileSize),
          FloorDiv(FloorToInt(Location.Z), TileSize)};
}

FPathFollowingResult::FPathFollowingResult(uint16 InFlags) : Flags(InFlags) {
  using namespace FPathFollowingResultFlags;
  if (Flags == Success) {
    Code = EPathFollowingResult::Success;
  } else if (Flags == Blocked) {
    Code = EPathFollowingResult::Blocked;
  } else if (Flags == OffPath) {
    Code = EPathFollowingResult::OffPath;
  } else if ((Flags & UserAbort) != 0 && (Flags & (Success | Blocked | OffPath)) == 0) {
    Code = EPathFollowingResult::Aborted;
  } else {
    Code = EPathFollowingResult::Invalid;
  }
}

FPathFollowingResult::FPathFollowingResult(EPathFollowingResult InCode) : Code(InCode) {
  using namespace FPathFollowingResultFlags;
  switch (InCode) {
    case EPathFollowingResult::Success: Flags = Success; break;
    case EPathFollowingResult::Blocked: Flags = Blocked; break;
    case EPathFollowingResult::OffPath: Flags = OffPath; break;
    case EPathFollowingResult::Aborted: Flags = UserAbort; break;
    default: Flags = 0; break;
  }
}

void UNavGenerationDataAsset::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  Collector.AddReferencedObject(NavGenerationData.TraceProfiles);
}

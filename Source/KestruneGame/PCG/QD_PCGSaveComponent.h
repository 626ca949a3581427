#pragma once
// UQD_PCGSaveComponent: the game state's record of which save version each procedural partition
// cell was generated under; saved with the game and replicated to every client.

#include "Core/Math/IntVector.h"
#include "QD_SaveSettings.h"
#include "World/ActorComponent.h"

struct FQD_PartitionSaveData {
  QD_STRUCT(FQD_PartitionSaveData)
  FIntVector GridCoord = FIntVector::ZeroValue;
  FQD_SaveVersionInfo SaveVersionInfo;
};

class UQD_PCGSaveComponent : public UActorComponent {
  QD_CLASS(UQD_PCGSaveComponent, UActorComponent)

  UQD_PCGSaveComponent();

  TArray<FQD_PartitionSaveData> PartitionSaveVersions;
};

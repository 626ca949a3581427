#include "KestruneGame/PCG/QD_PCGSaveComponent.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_STRUCT(FQD_PartitionSaveData, KestruneGame) {
  constexpr EPropertyFlags Flags = CPF_Edit | CPF_BlueprintVisible | CPF_SaveGame;
  R.Property("GridCoord", &FQD_PartitionSaveData::GridCoord, Flags);
  R.Property("SaveVersionInfo", &FQD_PartitionSaveData::SaveVersionInfo, Flags);
}

QD_IMPLEMENT_CLASS(UQD_PCGSaveComponent, KestruneGame) {
  R.Property("PartitionSaveVersions", &UQD_PCGSaveComponent::PartitionSaveVersions,
             CPF_SaveGame | CPF_BlueprintVisible)
      .Replicated();
}

UQD_PCGSaveComponent::UQD_PCGSaveComponent() { SetIsReplicatedByDefault(true); }

/*
 * Registers the partition save record and its component for reflection, marking the fields for
 * saving, and replicates the version array through a component that replicates by default.
 */
#include "KestruneGame/PCG/QD_PCGSaveComponent.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_STRUCT(FQD_PartitionSaveData, KestruneGame) {
  constexpr EPropertyFlags Flags = CPF_Edit | CPF_BlueprintVisible | CPF_SaveGame;
  QD_PROPERTY(R, GridCoord, Flags);
  QD_PROPERTY(R, SaveVersionInfo, Flags);
}

QD_IMPLEMENT_CLASS(UQD_PCGSaveComponent, KestruneGame) {
  QD_PROPERTY(R, PartitionSaveVersions,
             CPF_SaveGame | CPF_BlueprintVisible)
      .Replicated();
}

UQD_PCGSaveComponent::UQD_PCGSaveComponent() { SetIsReplicatedByDefault(true); }

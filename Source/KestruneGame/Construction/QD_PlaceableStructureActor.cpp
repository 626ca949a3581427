/*
 * Gives whole-actor structures their id, gathers their gameplay tags and passes saved socket
 * states on after a load. The id comes from the world's construction subsystem, and the same
 * script event announces it where it is assigned and where it arrives by replication. Tag queries
 * build a new container on each call, so they follow changes in any of the tag sources.
 */
#include "KestruneGame/Construction/QD_PlaceableStructureActor.h"

#include "KestruneGame/Components/QD_MeshSocketTrackerComponent.h"
#include "KestruneGame/Construction/KestruneConstructionSubsystem.h"
#include "KestruneGame/GAS/KestruneAbilitySystemComponent.h"
#include "Object/Reflection.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(AQD_PlaceableStructureActor, KestruneGame) {
  R.Config("Engine");
  constexpr EPropertyFlags Shown = CPF_Edit | CPF_EditConst | CPF_BlueprintVisible | CPF_BlueprintReadOnly;
  QD_PROPERTY(R, AbilitySystemComponent, Shown | CPF_InstancedReference);
  QD_PROPERTY(R, MeshSocketTracker, Shown | CPF_InstancedReference);
  QD_PROPERTY(R, AssetTags, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, StructureId, CPF_SaveGame).RepNotify(&AQD_PlaceableStructureActor::OnRep_StructureId);
  QD_PROPERTY(R, MeshSocketStates, CPF_SaveGame);
  const EFunctionFlags Pure = FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure | FUNC_Const;
  QD_FUNCTION(R, OnRep_StructureId);
  QD_FUNCTION(R, GetStructureId, Pure);
  QD_FUNCTION(R, TestHasMatchingGameplayTag, Pure, {"TagToCheck"});
  QD_FUNCTION(R, ReceiveStructureIdAssigned, FUNC_Native | FUNC_Event | FUNC_BlueprintEvent);
}

QD_IMPLEMENT_CLASS(AQD_BuildingBase, KestruneGame) {
  R.Config("Engine");
  QD_PROPERTY(R, TagContainer, CPF_Edit | CPF_BlueprintVisible);
}

QD_IMPLEMENT_CLASS(UQD_PlaceableStructure_SaveLoadHandler, KestruneGame) {}

AQD_PlaceableStructureActor::AQD_PlaceableStructureActor() {
  bReplicates = true;
  AbilitySystemComponent = CreateDefaultSubobject<UKestruneAbilitySystemComponent>(FName("AbilitySystemComponent"));
  MeshSocketTracker = CreateDefaultSubobject<UQD_MeshSocketTrackerComponent>(FName("MeshSocketTracker"));
}

// Without a world, during teardown or without a subsystem, the id stays as it was and no event
// fires. A repeated call takes another id and replaces the old one: with the counter at 7 the
// actor gets 8.
void AQD_PlaceableStructureActor::AssignStructureId() {
  UWorld* World = GetWorld();
  if (!World || World->bIsTearingDown) return;
  UKestruneConstructionSubsystem* Construction = World->GetSubsystem<UKestruneConstructionSubsystem>();
  if (!IsValid(Construction)) return;
  StructureId = FStructureId(Construction->TakeNextStructureId());
  // The rep notify runs on receiving clients, so the assigning side has to raise the event itself.
  ReceiveStructureIdAssigned();
}

void AQD_PlaceableStructureActor::OnRep_StructureId() { ReceiveStructureIdAssigned(); }

void AQD_PlaceableStructureActor::GetOwnedGameplayTags(FGameplayTagContainer& TagContainer) const {
  if (const UKestruneAbilitySystemComponent* ASC = AbilitySystemComponent.Get()) ASC->GetOwnedGameplayTags(TagContainer);
  TagContainer.AppendTags(AssetTags);
  // Runs last so that the script sees the tags gathered so far and can add to or remove from them.
  K2_GetOwnedGameplayTags(TagContainer);
}

bool AQD_PlaceableStructureActor::TestHasMatchingGameplayTag(FGameplayTag TagToCheck) const {
  FGameplayTagContainer Owned;
  GetOwnedGameplayTags(Owned);
  return Owned.HasTag(TagToCheck);
}

// The actor does not tick until something enables its tick.
AQD_BuildingBase::AQD_BuildingBase() { PrimaryActorTick.bStartWithTickEnabled = false; }

void AQD_BuildingBase::GetOwnedGameplayTags(FGameplayTagContainer& OutTags) const {
  OutTags.AppendTags(ReceiveGetOwnedGameplayTags());
  OutTags.AppendTags(TagContainer);
}

void UQD_PlaceableStructure_SaveLoadHandler::OnLoaded(UObject* Object, const TSharedPtr<FJsonObject>& Record) {
  Super::OnLoaded(Object, Record);
  auto* Actor = Cast<AQD_PlaceableStructureActor>(Object);
  // With no saved states there is nothing to hand over, and the tracker is left alone.
  if (!IsValid(Actor) || Actor->MeshSocketStates.Items.empty()) return;
  UQD_MeshSocketTrackerComponent* Tracker = Actor->MeshSocketTracker.Get();
  if (!IsValid(Tracker)) return;
  // States the tracker already holds are newer than the saved ones.
  if (Tracker->MeshSocketStates.Items.empty()) {
    for (const FMeshSocketStateEntry& Entry : Actor->MeshSocketStates.Items) {
      Tracker->UpdateMeshSocketState(Entry.SocketName, Entry.State);
    }
  }
  // Cleared even when the tracker kept its own states, so the saved copy serves one load only. If
  // there is no valid tracker, the early return above keeps it.
  Actor->MeshSocketStates.Items.clear();
  Actor->MeshSocketStates.MarkArrayDirty();
}

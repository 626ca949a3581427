#pragma once
// Structures placed as whole actors rather than grid records, for pieces with behaviour of their
// own: a world-unique structure id from the construction subsystem's counter, an ability system
// for effects and tags, and a mesh-socket tracker. AQD_BuildingBase is the light base of building
// actors that only answer tag queries.

#include "KestruneGame/Construction/StructureRecord.h"
#include "KestruneGame/GAS/KestruneAbilitySystemComponent.h"
#include "KestruneGame/Components/QD_MeshSocketTrackerComponent.h"
#include "KestruneGame/Components/QD_MeshSocketTypes.h"
#include "QD_SaveLoadHandler.h"
#include "Tags/GameplayTagContainer.h"
#include "World/Actor.h"

class AQD_PlaceableStructureActor : public AActor {
  QD_CLASS(AQD_PlaceableStructureActor, AActor)

 public:
  AQD_PlaceableStructureActor();

  // Takes the next structure id; the id reaches clients by replication.
  void AssignStructureId();
  FStructureId GetStructureId() const { return StructureId; }
  void OnRep_StructureId();
  UKestruneAbilitySystemComponent* GetAbilitySystemComponent() const { return AbilitySystemComponent.Get(); }
  // The ability system's owned tags, then AssetTags, then the script's changes.
  void GetOwnedGameplayTags(FGameplayTagContainer& TagContainer) const;
  bool TestHasMatchingGameplayTag(FGameplayTag TagToCheck) const;

  TObjectPtr<UKestruneAbilitySystemComponent> AbilitySystemComponent;
  TObjectPtr<UQD_MeshSocketTrackerComponent> MeshSocketTracker;
  FGameplayTagContainer AssetTags;
  FStructureId StructureId;
  // Saved with the actor; handed to the tracker after a load.
  FMeshSocketStateArray MeshSocketStates;

 protected:
  virtual void ReceiveStructureIdAssigned() {}
  virtual void K2_GetOwnedGameplayTags(FGameplayTagContainer& TagContainer) const {}
};

class AQD_BuildingBase : public AActor {
  QD_CLASS(AQD_BuildingBase, AActor)

 public:
  AQD_BuildingBase();
  void GetOwnedGameplayTags(FGameplayTagContainer& OutTags) const;

  FGameplayTagContainer TagContainer;

 protected:
  virtual FGameplayTagContainer ReceiveGetOwnedGameplayTags() const { return FGameplayTagContainer(); }
};

// Saves placeable structures like any saved actor. After a load the socket states restored with
// the actor go to its tracker, unless the tracker already holds states of its own.
class UQD_PlaceableStructure_SaveLoadHandler : public UQD_SaveLoadHandler {
  QD_CLASS(UQD_PlaceableStructure_SaveLoadHandler, UQD_SaveLoadHandler)

 public:
  void OnLoaded(UObject* Object, const TSharedPtr<FJsonObject>& Record) override;
};

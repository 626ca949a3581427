#pragma once
// UQD_MarkerRegistrarComponent: puts a marker for its actor on the map (by one call, or at
// begin play) and takes it off again when the actor is destroyed. Only the authority registers.

#include "Markers/QD_MapMarker.h"
#include "World/ActorComponent.h"

struct FQD_RequestNewMarkerData {
  QD_STRUCT(FQD_RequestNewMarkerData)
  // None: the game state's map.
  TObjectPtr<UQD_MapManager> Manager;
  // Empty: the registrar's MarkerCategory.
  FGameplayTag MarkerArchetypeTag;
  FText DisplayName;
  // Near zero: the owner's location.
  FVector Location = FVector::ZeroVector;
  FRotator Rotation = FRotator::ZeroRotator;
  bool IsPersistent = false;
  TArray<FInstancedStruct> Payloads;
  FQD_MarkerHandle ExistingHandle;
};

class UQD_MarkerRegistrarComponent : public UActorComponent {
  QD_CLASS(UQD_MarkerRegistrarComponent, UActorComponent)

  UQD_MarkerRegistrarComponent();

  FQD_MarkerHandle Register(const FQD_RequestNewMarkerData& RequestData);
  FQD_MarkerHandle RegisterFromDefaults();
  bool TryReconnect(const FQD_MarkerHandle& ExistingHandle);
  void Unregister();
  FQD_MarkerHandle GetActiveHandle() const { return ActiveHandle; }
  bool HasActiveHandle() const { return ActiveHandle.IsValid(); }

  void BeginPlay() override;
  void EndPlay(const EEndPlayReason::Type EndPlayReason) override;

  // The first map manager of the world's game state.
  UQD_MapManager* FindMapManager() const;

  FGameplayTag MarkerCategory;
  bool RemoveOnEndPlay = true;
  bool AutoRegisterMarker = true;
  TWeakObjectPtr<UQD_MapManager> CachedManager;

 private:
  FVector OwnerLocation() const;
  FQD_MarkerHandle ActiveHandle;
};

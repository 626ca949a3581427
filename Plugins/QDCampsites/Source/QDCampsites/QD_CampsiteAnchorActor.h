#pragma once
// AQD_CampsiteAnchorActor: a place in the world that can host one campsite of the tags it lists.
// The server's campsite subsystem activates and deactivates it; clients follow the replicated
// ActiveCampsiteData, and OnCampsiteChanged fires with it on every machine.

#include "Object/Delegates.h"
#include "Tags/GameplayTagContainer.h"
#include "World/Actor.h"

class AQD_CampsiteAnchorActor;
class UQD_CampsiteData;
class UQD_CampsiteStreamingSettings;
class USceneComponent;

DECLARE_MULTICAST_DELEGATE_OneParam(FQD_OnCampsiteChanged, AQD_CampsiteAnchorActor*);

class AQD_CampsiteAnchorActor : public AActor {
  QD_CLASS(AQD_CampsiteAnchorActor, AActor)

  AQD_CampsiteAnchorActor();

  void BeginPlay() override;
  void EndPlay(const EEndPlayReason::Type EndPlayReason) override;

  void ActivateCampsite(UQD_CampsiteData* Data);
  // Without an active campsite there is nothing to undo, and nothing happens.
  void DeactivateCampsite();
  bool IsWithinDistanceOfAnyPlayer(float Distance, const TArray<FVector>& PlayerLocations) const;
  void ClearSpawnedActors();
  FVector GetAnchorLocation() const;

  TObjectPtr<USceneComponent> SceneRoot;
  // Only the explicit tags count.
  FGameplayTagContainer SupportedCampsiteTags;
  TObjectPtr<UQD_CampsiteStreamingSettings> StreamingSettings;
  TObjectPtr<UQD_CampsiteData> ActiveCampsiteData;
  TArray<TObjectPtr<AActor>> SpawnedActors;
  FQD_OnCampsiteChanged OnCampsiteChanged;

 protected:
  void OnRep_ActiveCampsiteData();
};

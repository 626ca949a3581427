#pragma once
// The assets of campsites: the streaming settings an anchor shares with others, the data of one
// kind of campsite, and the occupant specs that fill an activated campsite.

#include "Framework/DataAsset.h"
#include "Framework/PrimaryDataAsset.h"
#include "Object/SoftObjectPath.h"
#include "Tags/GameplayTag.h"

class AQD_CampsiteAnchorActor;

class UQD_CampsiteStreamingSettings : public UDataAsset {
  QD_CLASS(UQD_CampsiteStreamingSettings, UDataAsset)

  // A player at most this far from the anchor makes it claimable.
  float ClaimRadius = 15000.f;
  // A claimed anchor is released when no player is at most this far.
  float ReleaseRadius = 20000.f;
  bool CanGoDormant = true;
  // Seconds a released tag stays dormant; none when 0 or less.
  float DormancyDuration = 300.f;
};

class UQD_CampsiteOccupantSpec : public UObject {
  QD_CLASS(UQD_CampsiteOccupantSpec, UObject)

  // Fills the activated campsite, typically through QD_Campsites::SpawnActorAtComponent.
  virtual void Populate(AQD_CampsiteAnchorActor* Anchor);
  // Undoes what Populate did beyond the spawned actors, which the anchor destroys itself.
  virtual void Depopulate(AQD_CampsiteAnchorActor* Anchor) {}
  // Names assets that must be in memory before the campsite is activated.
  virtual void GatherAssetsToLoad(TArray<FSoftObjectPath>& OutAssets) const {}
};

class UQD_CampsiteData : public UPrimaryDataAsset {
  QD_CLASS(UQD_CampsiteData, UPrimaryDataAsset)

  static inline const FPrimaryAssetType PrimaryAssetType{"CampsiteData"};
  // ("CampsiteData", the object's name), for the class default object too.
  FPrimaryAssetId GetPrimaryAssetId() const override;

  FGameplayTag CampsiteTag;
  float SelectionWeight = 1.f;
  TArray<TObjectPtr<UQD_CampsiteOccupantSpec>> Occupants;
};

#pragma once
// Campsite test helpers: an occupant that spawns a marker actor at a tagged spot (and may ask
// for an asset to load first), and an anchor with such a spot.

#include "Object/SoftObjectPath.h"
#include "QD_CampsiteAnchorActor.h"
#include "QD_CampsiteData.h"
#include "QD_TaggedSceneComponent.h"

class ATestCampsiteMarker : public AActor {
  QD_CLASS(ATestCampsiteMarker, AActor)
  ATestCampsiteMarker();
  TObjectPtr<USceneComponent> Root;
};

class UTestCampsiteOccupant : public UQD_CampsiteOccupantSpec {
  QD_CLASS(UTestCampsiteOccupant, UQD_CampsiteOccupantSpec)
  void Populate(AQD_CampsiteAnchorActor* Anchor) override;
  void Depopulate(AQD_CampsiteAnchorActor* Anchor) override { ++Depopulated; }
  void GatherAssetsToLoad(TArray<FSoftObjectPath>& OutAssets) const override {
    if (!AssetToLoad.IsNull()) OutAssets.push_back(AssetToLoad);
  }
  FGameplayTag SpotTag;
  FSoftObjectPath AssetToLoad;
  int32 Populated = 0;
  int32 Depopulated = 0;
};

class ATestCampsiteAnchor : public AQD_CampsiteAnchorActor {
  QD_CLASS(ATestCampsiteAnchor, AQD_CampsiteAnchorActor)
  ATestCampsiteAnchor();
  TObjectPtr<UQD_TaggedSceneComponent> Spot;
};

#pragma once
// UQD_IdentityBedOccupants: the named creatures a campsite hosts. When the campsite is
// activated on the server (or, activated earlier, once the identity library is ready), each
// listed identity gets a bed (a spawn point it owns) at its place in the camp and a spawn offer
// at that bed, so the identity subsystem brings the creature's avatar when players come near;
// deactivating the campsite withdraws the offers (the anchor removes the beds with its other
// spawned actors). A bed lies on the topmost ground at its place, found once the world has
// started up: the seed shapes the terrain under a camp, so an authored height suits one seed.

#include "Core/CoreMinimal.h"
#include "Core/Math/Transform.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentityTypes.h"
#include "Object/Delegates.h"
#include "QD_CampsiteData.h"

class UQD_IdentitySpawnOffer;

struct FQD_IdentityBed {
  QD_STRUCT(FQD_IdentityBed)
  // An identity of the collection: an authored Gurrow unless the bed names a Druvel.
  FName IdentityName;
  EQD_GurrowIdentityType IdentityType = EQD_GurrowIdentityType::AuthoredGurrow;
  // The bed's place relative to the anchor.
  FTransform RelativeTransform;
};

class UQD_IdentityBedOccupants : public UQD_CampsiteOccupantSpec {
  QD_CLASS(UQD_IdentityBedOccupants, UQD_CampsiteOccupantSpec)

  void Populate(AQD_CampsiteAnchorActor* Anchor) override;
  void Depopulate(AQD_CampsiteAnchorActor* Anchor) override;

  TArray<FQD_IdentityBed> Beds;
  float ActivationRadius = 6000.f;
  float ReleaseRadius = 8000.f;
  float SwitchingBuffer = 500.f;

  // How far above and below its authored place a bed looks for the ground.
  static constexpr double GroundSearchDistance = 20000.0;

  // Places the beds of the anchors that waited for the world's start-up.
  void OnWorldReady();

 private:
  void PlaceBeds(AQD_CampsiteAnchorActor* Anchor);
  void CancelWait(const AQD_CampsiteAnchorActor* Anchor);

  // The offers each active anchor registered, for its deactivation.
  TMap<const AQD_CampsiteAnchorActor*, TArray<TWeakObjectPtr<UQD_IdentitySpawnOffer>>> OffersByAnchor;
  // Anchors activated before the library was ready, with their wait on its readiness.
  TMap<const AQD_CampsiteAnchorActor*, FDelegateHandle> PendingWaits;
  // Anchors activated before the world's terrain stood.
  TArray<TWeakObjectPtr<AQD_CampsiteAnchorActor>> WorldWaits;
};

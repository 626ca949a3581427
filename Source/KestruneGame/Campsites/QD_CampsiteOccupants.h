#pragma once
// The game's campsite occupants: plain actors on tagged sockets, and a creature identity offered
// to the identity system at one socket, so that the identity's single avatar appears at the
// campsite only when the identity system picks that offer. Population runs on the server.

#include "Core/CoreMinimal.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentityTypes.h"
#include "Object/SoftObjectPath.h"
#include "Object/WeakObjectPtr.h"
#include "QD_CampsiteAnchorActor.h"
#include "QD_CampsiteData.h"
#include "Tags/GameplayTag.h"

class AActor;
class UQD_GurrowAvatarRepresentation;
class UQD_GurrowIdentityRuntimeData;
class UQD_IdentitySpawnOffer;
class UQD_TaggedSceneComponent;
class USceneComponent;

// A campsite whose fire remembers the identity that keeps it.
class AQD_CampsiteAnchorActor_Valin : public AQD_CampsiteAnchorActor {
  QD_CLASS(AQD_CampsiteAnchorActor_Valin, AQD_CampsiteAnchorActor)

  // Script event.
  virtual void RestoreCampfireState(UQD_GurrowIdentityRuntimeData* Identity) {}
};

class UQD_CampsiteOccupantSpec_ActorPerSocket : public UQD_CampsiteOccupantSpec {
  QD_CLASS(UQD_CampsiteOccupantSpec_ActorPerSocket, UQD_CampsiteOccupantSpec)

  void Populate(AQD_CampsiteAnchorActor* Anchor) override;
  void GatherAssetsToLoad(TArray<FSoftObjectPath>& OutAssets) const override;
  virtual void OnActorSpawned(AQD_CampsiteAnchorActor* Campsite, AActor* SpawnedActor, USceneComponent* Socket) {}
  // Script event.
  virtual void K2_OnActorSpawned(AQD_CampsiteAnchorActor* Campsite, AActor* SpawnedActor, USceneComponent* Socket) {}

  TSoftClassPtr<AActor> ActorClass;
  FGameplayTag SocketTag;
  // Negative: no limit.
  int32 MaxCount = -1;
  float PerSocketChance = 1.f;
  bool ShuffleSockets = true;
  FTransform RelativeTransform = FTransform::Identity;
  bool AttackToSocket = true;
};

class UQD_CampsiteOccupantSpec_SpawnIdentity : public UQD_CampsiteOccupantSpec {
  QD_CLASS(UQD_CampsiteOccupantSpec_SpawnIdentity, UQD_CampsiteOccupantSpec)

  void Populate(AQD_CampsiteAnchorActor* Anchor) override;
  void Depopulate(AQD_CampsiteAnchorActor* Anchor) override;
  virtual void OnActorSpawned(AQD_CampsiteAnchorActor* Campsite, AActor* SpawnedActor, USceneComponent* Socket) {}
  // Script event.
  virtual void K2_OnActorSpawned(AQD_CampsiteAnchorActor* Campsite, AActor* SpawnedActor, USceneComponent* Socket) {}

  // The offer made for the campsite, while it is still valid.
  UQD_IdentitySpawnOffer* GetOffer(const AQD_CampsiteAnchorActor* Campsite) const;
  bool IsWaitingForLibrary(const AQD_CampsiteAnchorActor* Campsite) const;

  FQD_GurrowIdentityDescription Identity;
  FGameplayTag SocketTag;
  // 0 disables this occupant spec; any other value lets it offer once.
  int32 MaxCount = 1;
  float PerSocketChance = 1.f;
  bool ShuffleSockets = true;
  FTransform RelativeTransform = FTransform::Identity;
  bool AttackToSocket = true;

 private:
  void WaitForLibrary(AQD_CampsiteAnchorActor* Campsite);
  void CancelWait(const AQD_CampsiteAnchorActor* Campsite);
  void HandleAvatarSpawned(TWeakObjectPtr<AQD_CampsiteAnchorActor> Campsite, TWeakObjectPtr<USceneComponent> Socket,
                           UQD_GurrowAvatarRepresentation* Representation, AActor* Avatar);

  TMap<TWeakObjectPtr<AQD_CampsiteAnchorActor>, FDelegateHandle> PendingWaits;
  TMap<TWeakObjectPtr<AQD_CampsiteAnchorActor>, TWeakObjectPtr<UQD_IdentitySpawnOffer>> Offers;
};

// Its content gives it a Druvel identity.
class UQD_CampsiteOccupantSpec_SpawnDruvel : public UQD_CampsiteOccupantSpec_SpawnIdentity {
  QD_CLASS(UQD_CampsiteOccupantSpec_SpawnDruvel, UQD_CampsiteOccupantSpec_SpawnIdentity)
};

class UQD_CampsiteOccupantSpec_SpawnValin : public UQD_CampsiteOccupantSpec_SpawnIdentity {
  QD_CLASS(UQD_CampsiteOccupantSpec_SpawnValin, UQD_CampsiteOccupantSpec_SpawnIdentity)

  void OnActorSpawned(AQD_CampsiteAnchorActor* Campsite, AActor* SpawnedActor, USceneComponent* Socket) override;
};

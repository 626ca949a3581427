#pragma once
// Spawn offers: places that can host a creature identity's avatar (a campsite's sleeping place,
// for example) register an offer per identity; once a second the identity subsystem measures
// where the players are, activates the offers they are near, selects at most one per identity
// and spawns the avatar there. The offer is owned by its identity.

#include <functional>
#include <optional>

#include "Core/CoreMinimal.h"
#include "Core/Math/Transform.h"
#include "Core/Math/Vector.h"
#include "Object/Object.h"
#include "Object/WeakObjectPtr.h"
#include "QD_PersistentReference.h"

class AActor;
class UQD_GurrowAvatarRepresentation;
class UQD_GurrowIdentityRuntimeData;
class UQD_SpawnPointComponent;

struct FQD_IdentitySpawnOfferDescription {
  QD_STRUCT(FQD_IdentitySpawnOfferDescription)

  // Finite radii and weights, not negative, the release radius not below the activation radius
  // and a spawn transform without a not-a-number or infinite component.
  bool IsValid() const;

  FName SlotName;
  FTransform SpawnTransform;
  // None matches every level.
  FName Map;
  bool bEligible = true;
  float ActivationRadius = 0.f;
  float ReleaseRadius = 0.f;
  float SwitchingBuffer = 0.f;
  float SelectionWeight = 1.f;
};

struct FQD_IdentitySpawnOfferSelection {
  QD_STRUCT(FQD_IdentitySpawnOfferSelection)

  std::optional<float> NearestPlayerDistance;
  bool bSelected = false;
  bool bActivated = false;
  int32 SelectionRevision = 0;
};

struct FQD_IdentityPlayerPresence {
  QD_STRUCT(FQD_IdentityPlayerPresence)

  TObjectPtr<UQD_GurrowIdentityRuntimeData> Identity;
  FVector Location = FVector::ZeroVector;
  FName Map;
  bool bActive = true;
};

class UQD_IdentitySpawnOffer : public UObject {
  QD_CLASS(UQD_IdentitySpawnOffer, UObject)

  using FSpawnCallback = std::function<void(UQD_GurrowAvatarRepresentation*, AActor*)>;

  UQD_GurrowIdentityRuntimeData* GetIdentity() const;
  UObject* GetProvider() const { return Provider.Get(); }
  // Null when no bed is set, it does not resolve, or it resolves to another registration.
  UQD_SpawnPointComponent* GetBedSpawnPoint() const;
  FQD_IdentitySpawnOfferDescription GetDescription() const { return Description; }
  FQD_IdentitySpawnOfferSelection GetSelection() const { return Selection; }
  bool HasBed() const { return bHasBed; }
  // A live provider, and a bed (when it has one) that is this identity's and free for it.
  bool IsUsable() const;

  TObjectPtr<UQD_GurrowIdentityRuntimeData> Identity;
  TWeakObjectPtr<UObject> Provider;
  FQD_PersistentReference BedReference;
  FQD_IdentitySpawnOfferDescription Description;
  FQD_IdentitySpawnOfferSelection Selection;

 private:
  friend class UQD_GurrowIdentitySubsystem;
  FTransform SelectedTransform;
  std::optional<float> RetryTime;
  FSpawnCallback SpawnCallback;
  int64 BedStamp = 0;
  bool bHasBed = false;
};

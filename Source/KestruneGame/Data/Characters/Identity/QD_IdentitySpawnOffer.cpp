/*
 * Decides on the server which spawn offer, if any, brings each creature's avatar into the world.
 * Providers register offers per identity; ReevaluateSpawnOffers then measures player distances,
 * chooses one offer per identity, records the selection and requests the avatar. The avatar
 * arrives through a callback, by which time the selection may have changed, so it is confirmed
 * again before it is kept. SpawnOffers, OffersByIdentity and SelectedOffers describe the same
 * offers and have to be changed together. A selection revision, drawn from one shared counter,
 * tells a current arrival from a stale one.
 */
#include "KestruneGame/Data/Characters/Identity/QD_IdentitySpawnOffer.h"

#include <cmath>
#include <cstdlib>

#include "Framework/PlayerController.h"
#include "Framework/PlayerState.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowAvatarRepresentation.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentityRuntimeData.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentitySubsystem.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "QD_ReferenceSubsystem.h"
#include "QD_RestoreBarrierSubsystem.h"
#include "QD_SpawnPointComponent.h"
#include "World/ActorIterator.h"
#include "World/GameplayStatics.h"
#include "World/SceneComponent.h"
#include "World/World.h"

QD_IMPLEMENT_STRUCT(FQD_IdentitySpawnOfferDescription, KestruneGame) {
  constexpr EPropertyFlags Visible = CPF_Edit | CPF_BlueprintVisible;
  QD_PROPERTY(R, SlotName, Visible);
  QD_PROPERTY(R, SpawnTransform, Visible);
  QD_PROPERTY(R, Map, Visible);
  QD_PROPERTY(R, bEligible, Visible);
  QD_PROPERTY(R, ActivationRadius, Visible);
  QD_PROPERTY(R, ReleaseRadius, Visible);
  QD_PROPERTY(R, SwitchingBuffer, Visible);
  QD_PROPERTY(R, SelectionWeight, Visible);
}
// Read-only to Blueprint because these values are results of the reevaluation, not inputs to it.
QD_IMPLEMENT_STRUCT(FQD_IdentitySpawnOfferSelection, KestruneGame) {
  QD_PROPERTY(R, NearestPlayerDistance, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, bSelected, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, bActivated, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, SelectionRevision, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
}
QD_IMPLEMENT_STRUCT(FQD_IdentityPlayerPresence, KestruneGame) {
  QD_PROPERTY(R, Identity, CPF_BlueprintVisible);
  QD_PROPERTY(R, Location, CPF_BlueprintVisible);
  QD_PROPERTY(R, Map, CPF_BlueprintVisible);
  QD_PROPERTY(R, bActive, CPF_BlueprintVisible);
}
QD_IMPLEMENT_CLASS(UQD_IdentitySpawnOffer, KestruneGame) {
  QD_PROPERTY(R, Identity, CPF_Transient);
  QD_PROPERTY(R, Provider, CPF_Transient);
  QD_PROPERTY(R, BedReference, CPF_Transient);
  QD_PROPERTY(R, Description, CPF_Transient);
  QD_PROPERTY(R, Selection, CPF_Transient);
  const EFunctionFlags Pure = FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure;
  QD_FUNCTION(R, GetIdentity, Pure);
  QD_FUNCTION(R, GetProvider, Pure);
  QD_FUNCTION(R, GetBedSpawnPoint, Pure);
  QD_FUNCTION(R, GetDescription, Pure);
  QD_FUNCTION(R, GetSelection, Pure);
}

namespace {
bool IsFiniteNonNegative(float Value) { return std::isfinite(Value) && Value >= 0.f; }

// Stricter than IsValid for actors: one whose destruction has begun already counts as gone.
// Objects that are not actors need only be valid.
bool IsLiveObject(const UObject* Object) {
  if (!IsValid(Object)) return false;
  const auto* Actor = Cast<AActor>(const_cast<UObject*>(Object));
  return !Actor || !Actor->IsActorBeingDestroyed();
}

// The tolerance is absolute, whatever the size of the values: 100 and 100.00005 are equal, 100 and
// 100.001 are not.
bool NearlyEqual(double A, double B) { return std::abs(A - B) <= 1e-4; }

// Rotations are also equal when negated (the same rotation).
bool SameTransform(const FTransform& A, const FTransform& B) {
  const FQuat QA = A.GetRotation();
  const FQuat QB = B.GetRotation();
  const bool bSameRotation = (NearlyEqual(QA.X, QB.X) && NearlyEqual(QA.Y, QB.Y) && NearlyEqual(QA.Z, QB.Z) && NearlyEqual(QA.W, QB.W)) ||
                             (NearlyEqual(QA.X, -QB.X) && NearlyEqual(QA.Y, -QB.Y) && NearlyEqual(QA.Z, -QB.Z) && NearlyEqual(QA.W, -QB.W));
  const FVector TA = A.GetLocation(), TB = B.GetLocation();
  const FVector SA = A.GetScale3D(), SB = B.GetScale3D();
  return bSameRotation && NearlyEqual(TA.X, TB.X) && NearlyEqual(TA.Y, TB.Y) && NearlyEqual(TA.Z, TB.Z) &&
         NearlyEqual(SA.X, SB.X) && NearlyEqual(SA.Y, SB.Y) && NearlyEqual(SA.Z, SB.Z);
}

// An offer without a map name matches players on every map. A presence without one matches only
// such offers.
bool MapMatches(FName OfferMap, FName PresenceMap) { return OfferMap.IsNone() || OfferMap == PresenceMap; }
}  // namespace

// ReleaseRadius needs no sign test of its own, since it may not be below a non-negative
// ActivationRadius. Equal radii pass and simply leave no band between activating and releasing.
bool FQD_IdentitySpawnOfferDescription::IsValid() const {
  return !SpawnTransform.ContainsNaN() && IsFiniteNonNegative(ActivationRadius) && std::isfinite(ReleaseRadius) &&
         ReleaseRadius >= ActivationRadius && IsFiniteNonNegative(SwitchingBuffer) && IsFiniteNonNegative(SelectionWeight);
}

UQD_GurrowIdentityRuntimeData* UQD_IdentitySpawnOffer::GetIdentity() const { return Identity.Get(); }

// Looks the bed up through its reference on each call instead of keeping a pointer. A result whose
// generation differs from the one stamped at registration counts as a lost bed. Null therefore
// means either no bed or a lost one, and bHasBed tells the two apart.
UQD_SpawnPointComponent* UQD_IdentitySpawnOffer::GetBedSpawnPoint() const {
  if (!bHasBed) return nullptr;
  const UQD_ReferenceSubsystem* References = UQD_ReferenceSubsystem::Get(this);
  if (!References) return nullptr;
  const FQD_ReferenceResolution Resolution = References->Resolve(BedReference, UQD_SpawnPointComponent::StaticClass());
  auto* Bed = Cast<UQD_SpawnPointComponent>(Resolution.Object);
  return IsValid(Bed) && Resolution.Generation == BedStamp ? Bed : nullptr;
}

// An offer without a bed needs only a live provider. One with a bed also needs that bed to
// resolve, to belong to this identity still and to be available to it. Eligibility and player
// distance are left to IsOfferQualified.
bool UQD_IdentitySpawnOffer::IsUsable() const {
  if (!IsLiveObject(Provider.Get())) return false;
  if (!bHasBed) return true;
  const UQD_SpawnPointComponent* Bed = GetBedSpawnPoint();
  UQD_GurrowIdentityRuntimeData* Owner = Identity.Get();
  return Bed && Bed->GetSpawnPointOwner() == Owner && Bed->IsAvailableForIdentity(Owner);
}

// ---- The subsystem's offers ----------------------------------------------------------------------

bool UQD_GurrowIdentitySubsystem::IsServerReady() const {
  const UWorld* World = GetWorld();
  // Everything except a client passes, so a standalone game counts as the server too.
  return World && !World->IsNetMode(NM_Client) && IsReady();
}

UQD_IdentitySpawnOffer* UQD_GurrowIdentitySubsystem::GetSelectedOffer(const UQD_GurrowIdentityRuntimeData* Identity) const {
  const auto It = SelectedOffers.find(const_cast<UQD_GurrowIdentityRuntimeData*>(Identity));
  return It == SelectedOffers.end() ? nullptr : It->second.Get();
}

UQD_IdentitySpawnOffer* UQD_GurrowIdentitySubsystem::RegisterSpawnOffer(UQD_GurrowIdentityRuntimeData* Identity, UObject* Provider,
                                                                        const FQD_IdentitySpawnOfferDescription& Description,
                                                                        UQD_SpawnPointComponent* BedSpawnPoint) {
  // Passing no callback also clears one that a matching offer got earlier through
  // CreateSpawnOffer.
  return CreateSpawnOffer(Identity, Provider, Description, BedSpawnPoint, nullptr);
}

UQD_IdentitySpawnOffer* UQD_GurrowIdentitySubsystem::CreateSpawnOffer(UQD_GurrowIdentityRuntimeData* Identity, UObject* Provider,
                                                                      const FQD_IdentitySpawnOfferDescription& Description,
                                                                      UQD_SpawnPointComponent* BedSpawnPoint,
                                                                      UQD_IdentitySpawnOffer::FSpawnCallback SpawnCallback) {
  UWorld* World = GetWorld();
  // The lookup has to return this very object: an identity that the library does not hold under
  // its own key gets no offer.
  if (!IsServerReady() || !IsValid(Identity) || Identity->IsPlayerIdentity() ||
      FindGurrowIdentity(Identity->GetIdentityDescription()) != Identity || !IsLiveObject(Provider) ||
      Provider->GetWorld() != World || !Description.IsValid()) {
    return nullptr;
  }
  const AActor* BedOwner = IsValid(BedSpawnPoint) ? BedSpawnPoint->GetOwner() : nullptr;
  // A bed that is missing, invalid or without a live owner turns the request into an offer without
  // a bed. A live bed in another world, or one whose reference is unresolved, refuses the request
  // instead.
  if (!IsValid(BedSpawnPoint) || !IsLiveObject(BedOwner)) BedSpawnPoint = nullptr;
  if (BedSpawnPoint && (BedSpawnPoint->GetWorld() != World || !BedSpawnPoint->IsReferenceResolved())) return nullptr;
  for (UQD_IdentitySpawnOffer* Existing : OffersByIdentity[Identity]) {
    // The same provider, bed and slot name mean the same offer, which is updated in place and
    // keeps its selection and retry time. Registering one slot twice gives one offer, two slots
    // give two. The bHasBed test stops an offer whose bed was lost from matching a request without
    // a bed, as both yield a null bed.
    if (IsValid(Existing) && Existing->Provider.Get() == Provider && Existing->GetBedSpawnPoint() == BedSpawnPoint &&
        Existing->bHasBed == (BedSpawnPoint != nullptr) && Existing->Description.SlotName == Description.SlotName) {
      Existing->Description = Description;
      Existing->SpawnCallback = std::move(SpawnCallback);
      return Existing;
    }
  }
  auto* Offer = NewObject<UQD_IdentitySpawnOffer>(Identity);
  Offer->Identity = Identity;
  Offer->Provider = Provider;
  Offer->Description = Description;
  Offer->SpawnCallback = std::move(SpawnCallback);
  if (BedSpawnPoint) {
    Offer->BedReference = FQD_PersistentReference(BedSpawnPoint->GetReferenceIdentity());
    const UQD_ReferenceSubsystem* References = UQD_ReferenceSubsystem::Get(this);
    // The generation ties the offer to the bed as it is now; GetBedSpawnPoint compares against it.
    Offer->BedStamp = References ? References->Resolve(Offer->BedReference, UQD_SpawnPointComponent::StaticClass()).Generation : 0;
    Offer->bHasBed = true;
  }
  SpawnOffers.push_back(Offer);
  OffersByIdentity[Identity].push_back(Offer);
  return Offer;
}

bool UQD_GurrowIdentitySubsystem::UpdateSpawnOffer(UQD_IdentitySpawnOffer* Offer, UObject* Provider,
                                                   const FQD_IdentitySpawnOfferDescription& Description) {
  // Only the provider that registered the offer may change it, and a withdrawn offer is refused.
  // On false nothing has been changed.
  if (!IsServerReady() || !IsValid(Offer) || !Contains(SpawnOffers, Offer) || !IsLiveObject(Provider) ||
      Offer->Provider.Get() != Provider || Provider->GetWorld() != GetWorld() || !Description.IsValid()) {
    return false;
  }
  const UQD_GurrowIdentityRuntimeData* Identity = Offer->Identity.Get();
  if (!IsValid(Identity) || FindGurrowIdentity(Identity->GetIdentityDescription()) != Identity) return false;
  // Takes effect at the next reevaluation. If the transform moved while the offer is selected,
  // SelectSpawnOffer starts a new selection, and until then ConfirmSelectedPresence turns arrivals
  // away.
  Offer->Description = Description;
  return true;
}

void UQD_GurrowIdentitySubsystem::WithdrawSpawnOffer(UQD_IdentitySpawnOffer* Offer) {
  const UWorld* World = GetWorld();
  // Does not ask for a ready library, unlike registering and updating, so offers can be withdrawn
  // in any phase.
  if (!World || World->IsNetMode(NM_Client) || !IsValid(Offer)) return;
  const size_t Before = SpawnOffers.size();
  std::erase_if(SpawnOffers, [Offer](const auto& Entry) { return Entry.Get() == Offer; });
  // Nothing removed means the offer was not registered, so withdrawing twice has no further
  // effect.
  if (SpawnOffers.size() == Before) return;
  UQD_GurrowIdentityRuntimeData* Identity = Offer->Identity.Get();
  if (OffersByIdentity.contains(Identity)) {
    TArray<UQD_IdentitySpawnOffer*>& Offers = OffersByIdentity[Identity];
    std::erase(Offers, Offer);
    if (Offers.empty()) OffersByIdentity.erase(Identity);
  }
  if (IsValid(Identity) && GetSelectedOffer(Identity) == Offer) {
    // The selection is erased before the avatar is released, so GetSelectedOffer already returns
    // null while Release runs. A representation that comes from another provider is left alone.
    SelectedOffers.erase(Identity);
    Identity->ClearCurrentBed();
    if (UQD_GurrowAvatarRepresentation* Active = Identity->GetAvatarRepresentation(); Active && Active->GetProvider() == Offer) {
      Active->Release(/*bDestroyAvatar=*/true);
    }
  }
  Offer->Selection.bSelected = false;
  Offer->SpawnCallback = nullptr;
}

void UQD_GurrowIdentitySubsystem::GatherPhysicalPresence(TArray<FQD_IdentityPlayerPresence>& Out) const {
  Out.clear();
  UWorld* World = GetWorld();
  if (!World) return;
  const FName Map(UGameplayStatics::GetCurrentLevelName(World, /*bRemovePrefixString=*/true));
  for (TActorIterator<APlayerController> It(World); It; ++It) {
    UQD_GurrowIdentityRuntimeData* Identity = FindPlayerIdentity((*It)->GetPlayerState());
    AActor* Avatar = Identity ? Identity->GetCurrentAvatar() : nullptr;
    // A player without a live avatar gives no entry and so activates nothing.
    if (!IsLiveObject(Avatar)) continue;
    const USceneComponent* Root = Avatar->GetRootComponent();
    FQD_IdentityPlayerPresence Entry;
    Entry.Identity = Identity;
    Entry.Location = Root ? Root->GetComponentLocation() : FVector::ZeroVector;
    Entry.Map = Map;
    Entry.bActive = true;
    Out.push_back(Entry);
  }
}

void UQD_GurrowIdentitySubsystem::ProvidePlayerLocations(TArray<FVector>& OutLocations) const {
  // Gathers afresh instead of reading PlayerPresenceInputs, so simulated players do not appear
  // here. The locations are appended to whatever the caller's array holds.
  TArray<FQD_IdentityPlayerPresence> Presence;
  GatherPhysicalPresence(Presence);
  for (const FQD_IdentityPlayerPresence& Entry : Presence) OutLocations.push_back(Entry.Location);
}

void UQD_GurrowIdentitySubsystem::ReevaluateSpawnOffers() {
  UWorld* World = GetWorld();
  const UQD_RestoreBarrierSubsystem* Barrier = UQD_RestoreBarrierSubsystem::Get(World);
  if (!IsServerReady() || !Barrier || !Barrier->IsWorldReady()) return;
  if (!bUsesSimulatedPresence) GatherPhysicalPresence(PlayerPresenceInputs);
  // Has to precede the choice, which reads the distances and activation flags written here.
  UpdateActivation();
  // The loop below runs over a copy, because selecting and spawning call into other objects and a
  // change to CachedIdentities would upset a direct iteration.
  TArray<UQD_GurrowIdentityRuntimeData*> Identities;
  for (const auto& [Description, Identity] : CachedIdentities) {
    if (IsValid(Identity.Get()) && !Identity->IsPlayerIdentity()) Identities.push_back(Identity.Get());
  }
  for (UQD_GurrowIdentityRuntimeData* Identity : Identities) {
    if (!IsValid(Identity)) continue;
    UQD_IdentitySpawnOffer* Chosen = ChooseSpawnOffer(Identity);
    SelectSpawnOffer(Identity, Chosen);
    SpawnSelectedOffer(Identity, GetSelectedOffer(Identity));
  }
}

void UQD_GurrowIdentitySubsystem::UpdateActivation() {
  // Iterates a copy because WithdrawSpawnOffer erases from SpawnOffers.
  const TArray<TObjectPtr<UQD_IdentitySpawnOffer>> Offers = SpawnOffers;
  for (const TObjectPtr<UQD_IdentitySpawnOffer>& Entry : Offers) {
    UQD_IdentitySpawnOffer* Offer = Entry.Get();
    if (!IsValid(Offer)) continue;
    // Losing the provider or the bed removes the offer for good. An offer that is merely
    // ineligible stays registered and can qualify later.
    if (!IsLiveObject(Offer->Provider.Get()) || (Offer->bHasBed && !Offer->IsUsable())) {
      WithdrawSpawnOffer(Offer);
      continue;
    }
    FQD_IdentitySpawnOfferSelection& Selection = Offer->Selection;
    Selection.NearestPlayerDistance.reset();
    const FVector Where = Offer->Description.SpawnTransform.GetLocation();
    for (const FQD_IdentityPlayerPresence& Presence : PlayerPresenceInputs) {
      if (!Presence.bActive || !MapMatches(Offer->Description.Map, Presence.Map)) continue;
      const float Distance = static_cast<float>(FVector::Dist(Where, Presence.Location));
      if (!Selection.NearestPlayerDistance || Distance < *Selection.NearestPlayerDistance) Selection.NearestPlayerDistance = Distance;
    }
    // A selected offer is held out to the larger radius, so a player at the edge does not make the
    // creature flicker. With radii 6000 and 8000, a player at 7000 does not activate an unselected
    // offer but keeps a selected one active. With no matching player the distance stays empty and
    // the offer is inactive.
    const float Radius = Selection.bSelected ? Offer->Description.ReleaseRadius : Offer->Description.ActivationRadius;
    Selection.bActivated = Selection.NearestPlayerDistance && *Selection.NearestPlayerDistance <= Radius;
  }
}

// Accepts null, so the result of GetSelectedOffer can be passed directly. A qualified offer has a
// nearest distance, because bActivated requires one; ChooseSpawnOffer dereferences it on that
// ground.
bool UQD_GurrowIdentitySubsystem::IsOfferQualified(const UQD_IdentitySpawnOffer* Offer) const {
  return IsValid(Offer) && Offer->IsUsable() && Offer->Description.bEligible && Offer->Selection.bActivated;
}

// Beds come before offers without one, and among beds the nearest to a player wins, subject to the
// switching buffer. Null means no offer should be selected, which makes SelectSpawnOffer drop the
// current one; an identity placed outside the campsite system gets null.
UQD_IdentitySpawnOffer* UQD_GurrowIdentitySubsystem::ChooseSpawnOffer(UQD_GurrowIdentityRuntimeData* Identity) {
  if (!IsValid(Identity) || Identity->IsPlayerIdentity() ||
      Identity->GetWorldPlacementState() != EQD_GurrowWorldPlacement::CampsiteSystem) {
    return nullptr;
  }
  UQD_IdentitySpawnOffer* BestBed = nullptr;
  UQD_IdentitySpawnOffer* RandomPick = nullptr;
  float WeightSum = 0.f;
  const auto Found = OffersByIdentity.find(Identity);
  if (Found != OffersByIdentity.end()) {
    for (UQD_IdentitySpawnOffer* Offer : Found->second) {
      if (!IsOfferQualified(Offer)) continue;
      if (Offer->bHasBed) {
        if (!BestBed || *Offer->Selection.NearestPlayerDistance < *BestBed->Selection.NearestPlayerDistance) BestBed = Offer;
        continue;
      }
      const float Weight = std::max(Offer->Description.SelectionWeight, 0.f);
      // Draws by weight in a single pass: each offer replaces the pick with a chance of its weight
      // over the sum so far. With weights 1 and 3, the second replaces the first when Roll is
      // below 3/4, so it wins about three times in four. An offer of weight 0 is not picked.
      WeightSum += Weight;
      const float Roll = static_cast<float>(std::rand() & 0x7FFF) / 32767.f;
      if (Weight > 0.f && Weight > Roll * WeightSum) RandomPick = Offer;
    }
  }
  UQD_IdentitySpawnOffer* Current = GetSelectedOffer(Identity);
  const bool bCurrentQualifies = IsOfferQualified(Current);
  // The current bed is kept unless another is nearer by more than the buffer. With a buffer of 500
  // and the current bed at 3000, a bed at 2600 changes nothing (3000 <= 3100), while one at 2400
  // takes over (3000 > 2900).
  if (bCurrentQualifies && Current->bHasBed &&
      (!BestBed || *Current->Selection.NearestPlayerDistance <=
                       Current->Description.SwitchingBuffer + *BestBed->Selection.NearestPlayerDistance)) {
    return Current;
  }
  if (BestBed) return BestBed;
  // A qualifying current offer without a bed outranks the new draw; otherwise the creature could
  // change place at each reevaluation.
  if (bCurrentQualifies && !Current->bHasBed) return Current;
  return RandomPick;
}

void UQD_GurrowIdentitySubsystem::SelectSpawnOffer(UQD_GurrowIdentityRuntimeData* Identity, UQD_IdentitySpawnOffer* Chosen) {
  UQD_IdentitySpawnOffer* Previous = GetSelectedOffer(Identity);
  // The same offer with a moved transform does not return here: it is selected anew, which
  // releases the avatar at the old place.
  if (Chosen == Previous && (!Chosen || SameTransform(Chosen->SelectedTransform, Chosen->Description.SpawnTransform))) return;
  Identity->ClearCurrentBed();
  if (IsValid(Previous)) {
    Previous->Selection.bSelected = false;
    if (UQD_GurrowAvatarRepresentation* Active = Identity->GetAvatarRepresentation(); Active && Active->GetProvider() == Previous) {
      Active->Release(/*bDestroyAvatar=*/true);
    }
  }
  SelectedOffers.erase(Identity);
  if (!Chosen) return;
  SelectedOffers[Identity] = Chosen;
  Chosen->Selection.bSelected = true;
  // The counter is shared by all offers, so an avatar requested under an earlier selection carries
  // a different number and is refused on arrival.
  Chosen->Selection.SelectionRevision = ++SelectionRevisionCounter;
  Chosen->SelectedTransform = Chosen->Description.SpawnTransform;
}

void UQD_GurrowIdentitySubsystem::SpawnSelectedOffer(UQD_GurrowIdentityRuntimeData* Identity, UQD_IdentitySpawnOffer* Offer) {
  UWorld* World = GetWorld();
  // Simulated presence drives selection only and requests no avatars. An identity that already has
  // a representation does not get a second one.
  if (bUsesSimulatedPresence || !IsValid(Offer) || !World || Identity->GetAvatarRepresentation()) return;
  const float Now = World->GetTimeSeconds();
  if (Offer->RetryTime && *Offer->RetryTime > Now) return;
  // Set before the attempt, so a failed one also waits. After a try at 100 seconds the next is
  // possible from 105.
  Offer->RetryTime = Now + 5.f;
  // The avatar can arrive after the subsystem or the offer is gone, so both are held weakly, and
  // the revision is copied to be compared with the offer's value at that time.
  TWeakObjectPtr<UQD_GurrowIdentitySubsystem> WeakThis(this);
  TWeakObjectPtr<UQD_IdentitySpawnOffer> WeakOffer(Offer);
  const int32 Revision = Offer->Selection.SelectionRevision;
  UQD_GurrowAvatarRepresentation* Representation = Identity->BeginRepresentation(
      Offer, EQD_GurrowWorldPlacement::CampsiteSystem,
      [WeakThis, WeakOffer, Revision](UQD_GurrowAvatarRepresentation* Arrived, AActor* Avatar) {
        // Without the subsystem nothing is confirmed or released.
        if (UQD_GurrowIdentitySubsystem* Self = WeakThis.Get()) Self->OnOfferAvatarArrived(WeakOffer.Get(), Revision, Arrived, Avatar);
      });
  if (Representation && !Representation->RequestAvatarSpawn(Offer->Description.SpawnTransform)) Representation->Release(false);
}

void UQD_GurrowIdentitySubsystem::OnOfferAvatarArrived(UQD_IdentitySpawnOffer* Offer, int32 Revision,
                                                       UQD_GurrowAvatarRepresentation* Representation, AActor* Avatar) {
  UQD_GurrowIdentityRuntimeData* Identity = IsValid(Offer) ? Offer->Identity.Get() : nullptr;
  // ConfirmSelectedPresence stands last because it also writes the identity's current bed, which
  // must not happen when one of the earlier tests fails.
  const bool bConfirmed = IsValid(Identity) && Offer->IsUsable() && Contains(SpawnOffers, Offer) &&
                          GetSelectedOffer(Identity) == Offer && Offer->Selection.bSelected && Offer->Description.bEligible &&
                          ConfirmSelectedPresence(Offer, Revision);
  if (!bConfirmed) {
    // Released without destroying, as the next line destroys the avatar itself, even when no valid
    // representation came with it.
    if (IsValid(Representation)) Representation->Release(/*bDestroyAvatar=*/false);
    if (IsLiveObject(Avatar)) Avatar->Destroy();
    return;
  }
  Identity->CaptureWorldLocation(Avatar);
  if (Offer->SpawnCallback) Offer->SpawnCallback(Representation, Avatar);
}

bool UQD_GurrowIdentitySubsystem::HasPresenceWithin(const UQD_IdentitySpawnOffer* Offer, float Radius) const {
  const FVector Where = Offer->Description.SpawnTransform.GetLocation();
  // Compares squares to spare the root, in double because the products are large: a radius of 8000
  // gives 64,000,000. The presences are those of the last gathering or simulation, not fresh ones.
  const double RadiusSquared = static_cast<double>(Radius) * Radius;
  for (const FQD_IdentityPlayerPresence& Presence : PlayerPresenceInputs) {
    if (Presence.bActive && MapMatches(Offer->Description.Map, Presence.Map) &&
        FVector::DistSquared(Where, Presence.Location) <= RadiusSquared) {
      return true;
    }
  }
  return false;
}

bool UQD_GurrowIdentitySubsystem::ConfirmSelectedPresence(UQD_IdentitySpawnOffer* Offer, int32 Revision) {
  if (!IsServerReady() || !IsValid(Offer) || !Contains(SpawnOffers, Offer) || !Offer->IsUsable() ||
      !Offer->Description.bEligible || !Offer->Selection.bSelected || Offer->Selection.SelectionRevision != Revision ||
      !SameTransform(Offer->SelectedTransform, Offer->Description.SpawnTransform)) {
    return false;
  }
  UQD_GurrowIdentityRuntimeData* Identity = Offer->Identity.Get();
  if (!IsValid(Identity) || GetSelectedOffer(Identity) != Offer) return false;
  // Uses the release radius, as UpdateActivation does for a selected offer, so a player who
  // stepped back from 6000 to 7000 while the avatar was loading does not cancel it.
  if (!HasPresenceWithin(Offer, Offer->Description.ReleaseRadius)) return false;
  if (!Offer->bHasBed) {
    Identity->ClearCurrentBed();
  } else {
    // The identity gets its bed only here, once the avatar is confirmed; selecting an offer merely
    // clears the old one.
    Identity->SetCurrentBed(Offer->BedReference, Offer->BedStamp);
  }
  return true;
}

// Keeps the selections but gives them new revisions, so avatars still on their way from earlier
// requests are refused when they arrive.
void UQD_GurrowIdentitySubsystem::InvalidateSelections(bool bReleaseAvatars) {
  for (const auto& [Identity, Offer] : SelectedOffers) {
    if (!IsValid(Identity.Get()) || !IsValid(Offer.Get())) continue;
    if (bReleaseAvatars) {
      if (UQD_GurrowAvatarRepresentation* Active = Identity->GetAvatarRepresentation(); Active && Active->GetProvider() == Offer.Get()) {
        Active->Release(/*bDestroyAvatar=*/true);
      }
    }
    Identity->ClearCurrentBed();
    Offer->Selection.SelectionRevision = ++SelectionRevisionCounter;
  }
}

bool UQD_GurrowIdentitySubsystem::SetSimulatedPlayerPresence(const TArray<FQD_IdentityPlayerPresence>& Inputs) {
  if (!IsServerReady() || Num(Inputs) > MaxSimulatedPresence) return false;
  // The whole list is checked before any state changes, so a refused call leaves the previous
  // inputs in force. Each entry needs a registered player identity, a location without NaN and no
  // earlier entry for the same player. An empty list is accepted and means that no player is near.
  for (size_t Index = 0; Index < Inputs.size(); ++Index) {
    const FQD_IdentityPlayerPresence& Entry = Inputs[Index];
    UQD_GurrowIdentityRuntimeData* Identity = Entry.Identity.Get();
    if (!IsValid(Identity) || !Identity->IsPlayerIdentity() || FindGurrowIdentity(Identity->GetIdentityDescription()) != Identity ||
        Entry.Location.ContainsNaN()) {
      return false;
    }
    for (size_t Earlier = 0; Earlier < Index; ++Earlier) {
      if (Inputs[Earlier].Identity.Get() == Identity) return false;
    }
  }
  // Only the switch into simulation releases avatars; later calls just replace the inputs and keep
  // the selections.
  if (!bUsesSimulatedPresence) InvalidateSelections(/*bReleaseAvatars=*/true);
  bUsesSimulatedPresence = true;
  PlayerPresenceInputs = Inputs;
  ReevaluateSpawnOffers();
  return true;
}

void UQD_GurrowIdentitySubsystem::ResumePhysicalPresenceInputs() {
  const UWorld* World = GetWorld();
  if (!World || World->IsNetMode(NM_Client) || !bUsesSimulatedPresence) return;
  // Cleared before the reevaluation, which gathers real player positions only while this flag is
  // off.
  bUsesSimulatedPresence = false;
  InvalidateSelections(/*bReleaseAvatars=*/false);
  ReevaluateSpawnOffers();
}

/*
 * Turns a campsite's bed list into spawn points and spawn offers on the server, and takes the
 * offers back on deactivation. Placement passes two gates, the identity library and then the
 * world's start-up; an anchor held at either is remembered and brought back to PlaceBeds by that
 * gate's delegate. OffersByAnchor is both the mark that an anchor has been placed and the list of
 * what to withdraw. Depopulate clears the waits along with the offers, so a deactivated anchor is
 * not placed later.
 */
#include "KestruneGame/Data/Characters/Identity/QD_IdentityBedOccupants.h"

#include <algorithm>
#include <optional>

#include "KestruneGame/Core/KestruneLogChannels.h"
#include "KestruneGame/Core/QD_GroundSettle.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentityRuntimeData.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentitySubsystem.h"
#include "Object/Reflection.h"
#include "QD_CampsiteAnchorActor.h"
#include "QD_RestoreBarrierSubsystem.h"
#include "QD_SpawnPointComponent.h"
#include "QD_SpawnPointProvider.h"
#include "Tags/GameplayTag.h"
#include "World/GameplayStatics.h"
#include "World/World.h"

QD_IMPLEMENT_STRUCT(FQD_IdentityBed, KestruneGame) {
  QD_PROPERTY(R, IdentityName, CPF_Edit);
  QD_PROPERTY(R, IdentityType, CPF_Edit);
  QD_PROPERTY(R, RelativeTransform, CPF_Edit);
}

QD_IMPLEMENT_CLASS(UQD_IdentityBedOccupants, KestruneGame) {
  QD_PROPERTY(R, Beds, CPF_Edit);
  QD_PROPERTY(R, ActivationRadius, CPF_Edit);
  QD_PROPERTY(R, ReleaseRadius, CPF_Edit);
  QD_PROPERTY(R, SwitchingBuffer, CPF_Edit);
  QD_FUNCTION(R, OnWorldReady, FUNC_Native);
}

void UQD_IdentityBedOccupants::Populate(AQD_CampsiteAnchorActor* Anchor) {
  UWorld* World = IsValid(Anchor) ? Anchor->GetWorld() : nullptr;
  UQD_GurrowIdentitySubsystem* Identities = UQD_GurrowIdentitySubsystem::Get(World);
  if (!World || !Anchor->HasAuthority() || !Identities) return;
  if (Identities->IsReady()) {
    PlaceBeds(Anchor);
    return;
  }
  // A second binding would overwrite the stored handle, and CancelWait could then no longer remove
  // the first.
  if (PendingWaits.contains(Anchor)) return;
  const TWeakObjectPtr<UQD_IdentityBedOccupants> WeakThis(this);
  const TWeakObjectPtr<AQD_CampsiteAnchorActor> WeakAnchor(Anchor);
  PendingWaits[Anchor] = Identities->OnLibraryReadyNative.AddLambda([WeakThis, WeakAnchor] {
    UQD_IdentityBedOccupants* Self = WeakThis.Get();
    AQD_CampsiteAnchorActor* Live = WeakAnchor.Get();
    if (!Self || !IsValid(Live)) return;
    // Ends the wait before placing, so another broadcast does not run this again. After this call
    // only the locals are read, since it removes the binding that holds the captures.
    Self->CancelWait(Live);
    if (Live->ActiveCampsiteData.Get()) Self->PlaceBeds(Live);
  });
}

void UQD_IdentityBedOccupants::CancelWait(const AQD_CampsiteAnchorActor* Anchor) {
  const auto It = PendingWaits.find(Anchor);
  if (It == PendingWaits.end()) return;
  const FDelegateHandle Handle = It->second;
  PendingWaits.erase(It);
  if (UQD_GurrowIdentitySubsystem* Identities = UQD_GurrowIdentitySubsystem::Get(IsValid(Anchor) ? Anchor->GetWorld() : nullptr)) {
    Identities->OnLibraryReadyNative.Remove(Handle);
  }
}

void UQD_IdentityBedOccupants::OnWorldReady() {
  // The list is taken out first because PlaceBeds can append to WorldWaits while the loop runs.
  const TArray<TWeakObjectPtr<AQD_CampsiteAnchorActor>> Waiting = std::move(WorldWaits);
  WorldWaits.clear();
  for (const TWeakObjectPtr<AQD_CampsiteAnchorActor>& Anchor : Waiting) {
    AQD_CampsiteAnchorActor* Live = Anchor.Get();
    if (IsValid(Live) && Live->ActiveCampsiteData.Get()) PlaceBeds(Live);
  }
}

void UQD_IdentityBedOccupants::PlaceBeds(AQD_CampsiteAnchorActor* Anchor) {
  UWorld* World = Anchor->GetWorld();
  UQD_GurrowIdentitySubsystem* Identities = UQD_GurrowIdentitySubsystem::Get(World);
  // Placed once per activation.
  if (!Identities || OffersByAnchor.contains(Anchor)) return;
  // The ground a bed lies on stands once the world's start-up is over.
  if (UQD_RestoreBarrierSubsystem* Barrier = UQD_RestoreBarrierSubsystem::Get(World); Barrier && !Barrier->IsWorldReady()) {
    // After a failed start-up the anchor is neither queued nor marked as placed, so a later
    // Populate would try again.
    if (!Barrier->GetStartupFailure().IsEmpty()) return;
    if (std::find(WorldWaits.begin(), WorldWaits.end(), TWeakObjectPtr<AQD_CampsiteAnchorActor>(Anchor)) == WorldWaits.end()) {
      WorldWaits.push_back(Anchor);
    }
    Barrier->OnWorldReady.AddUniqueDynamic(this, &UQD_IdentityBedOccupants::OnWorldReady);
    return;
  }
  // Creates the entry before any bed is tried, so an anchor whose beds all fail still counts as
  // placed until Depopulate erases it.
  TArray<TWeakObjectPtr<UQD_IdentitySpawnOffer>>& Offers = OffersByAnchor[Anchor];
  const FGameplayTag BedTag = FGameplayTag::RequestGameplayTag("SpawnPoint.IdentityBed", false);
  // Has to be built the same way as the map name in GatherPhysicalPresence, because offers and
  // players are matched by comparing the two.
  const FName Map(UGameplayStatics::GetCurrentLevelName(World, true));
  for (const FQD_IdentityBed& Bed : Beds) {
    UQD_GurrowIdentityRuntimeData* Identity =
        Identities->GetOrCreate({Bed.IdentityType, Bed.IdentityName});
    if (!Identity) {
      UE_LOG(LogKestrune, Warning, "Campsite %s has a bed for '%s', which is no identity of its kind.", *Anchor->GetName(),
             *Bed.IdentityName.ToString());
      continue;
    }
    FTransform Where = Bed.RelativeTransform * Anchor->GetActorTransform();
    // The topmost static ground on the vertical line through the authored place: the terrain,
    // not a character or a movable or marker shape over it. None found keeps the place.
    if (const std::optional<FVector> Ground = QD_GroundSettle::FindGround(World, Where.GetLocation(), GroundSearchDistance)) {
      Where.SetLocation(*Ground);
    }
    FActorSpawnParameters Params;
    Params.Owner = Anchor;
    Params.bDeferConstruction = true;
    auto* BedActor = Cast<AQD_SpawnPointProviderActor>(World->SpawnActor(AQD_SpawnPointProviderActor::StaticClass(), &Where, Params));
    if (!BedActor) continue;
    // Set between the deferred spawn and FinishSpawning, so the tag is in place when construction
    // completes.
    BedActor->SpawnPointComponent->DefaultSpawnPointTag = BedTag;
    BedActor->FinishSpawning(Where);
    Anchor->SpawnedActors.push_back(BedActor);
    // An offer needs its identity to own the bed, or UpdateActivation would withdraw it. The actor
    // is already in SpawnedActors, so an unowned bed is still removed with the camp.
    if (!BedActor->SpawnPointComponent->SetSpawnPointOwner(Identity)) continue;
    FQD_IdentitySpawnOfferDescription Offer;
    Offer.SlotName = Bed.IdentityName;
    Offer.SpawnTransform = Where;
    Offer.Map = Map;
    Offer.ActivationRadius = ActivationRadius;
    // A description whose release radius is below its activation radius is refused. With 6000 and
    // 5000 set, the offer gets 6000 for both.
    Offer.ReleaseRadius = std::max(ReleaseRadius, ActivationRadius);
    Offer.SwitchingBuffer = SwitchingBuffer;
    if (UQD_IdentitySpawnOffer* Registered = Identities->RegisterSpawnOffer(Identity, Anchor, Offer, BedActor->SpawnPointComponent)) {
      Offers.push_back(Registered);
    }
  }
}

void UQD_IdentityBedOccupants::Depopulate(AQD_CampsiteAnchorActor* Anchor) {
  CancelWait(Anchor);
  std::erase_if(WorldWaits, [Anchor](const TWeakObjectPtr<AQD_CampsiteAnchorActor>& Waiting) {
    return !Waiting.IsValid() || Waiting.Get() == Anchor;
  });
  const auto It = OffersByAnchor.find(Anchor);
  if (It == OffersByAnchor.end()) return;
  // Moved out and erased before the withdrawals, so the anchor can be placed afresh even when the
  // subsystem is gone and the function returns early.
  const TArray<TWeakObjectPtr<UQD_IdentitySpawnOffer>> Offers = std::move(It->second);
  OffersByAnchor.erase(It);
  UQD_GurrowIdentitySubsystem* Identities = UQD_GurrowIdentitySubsystem::Get(IsValid(Anchor) ? Anchor->GetWorld() : nullptr);
  if (!Identities) return;
  for (const TWeakObjectPtr<UQD_IdentitySpawnOffer>& Offer : Offers) {
    if (UQD_IdentitySpawnOffer* Live = Offer.Get()) Identities->WithdrawSpawnOffer(Live);
  }
}

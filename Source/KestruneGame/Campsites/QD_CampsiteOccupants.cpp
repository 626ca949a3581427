/*
 * Fills a campsite's tagged sockets with occupants. One kind of spec spawns its actors directly
 * while Populate runs. The other waits for the identity library, picks one socket and hands the
 * identity subsystem an offer, whose avatar arrives later through a callback. Each identity spec
 * keeps its waits and offers in maps keyed by a weak campsite pointer, so one spec can serve
 * several campsites. Depopulate must run for a campsite to drop both its wait and its offer.
 */
#include "KestruneGame/Campsites/QD_CampsiteOccupants.h"

#include <algorithm>
#include <cmath>

#include "Core/Math/MathUtility.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowAvatarRepresentation.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentityComponent.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentityRuntimeData.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentitySubsystem.h"
#include "KestruneGame/Data/Characters/Identity/QD_IdentitySpawnOffer.h"
#include "Object/Reflection.h"
#include "QD_Campsites.h"
#include "QD_TaggedSceneComponent.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(AQD_CampsiteAnchorActor_Valin, KestruneGame) {
  QD_FUNCTION(R, RestoreCampfireState, FUNC_Native | FUNC_BlueprintEvent, {"Identity"});
}

QD_IMPLEMENT_CLASS(UQD_CampsiteOccupantSpec_ActorPerSocket, KestruneGame) {
  const EPropertyFlags Defaults = CPF_Edit | CPF_DisableEditOnInstance | CPF_Protected;
  QD_PROPERTY(R, ActorClass, Defaults);
  QD_PROPERTY(R, SocketTag, Defaults);
  QD_PROPERTY(R, MaxCount, Defaults);
  QD_PROPERTY(R, PerSocketChance, Defaults);
  QD_PROPERTY(R, ShuffleSockets, Defaults);
  QD_PROPERTY(R, RelativeTransform, Defaults);
  QD_PROPERTY(R, AttackToSocket, Defaults);
  QD_FUNCTION(R, K2_OnActorSpawned, FUNC_Native | FUNC_BlueprintEvent, {"Campsite", "SpawnedActor", "Socket"});
}

QD_IMPLEMENT_CLASS(UQD_CampsiteOccupantSpec_SpawnIdentity, KestruneGame) {
  const EPropertyFlags Defaults = CPF_Edit | CPF_DisableEditOnInstance | CPF_Protected;
  QD_PROPERTY(R, Identity, Defaults);
  QD_PROPERTY(R, SocketTag, Defaults);
  QD_PROPERTY(R, MaxCount, Defaults);
  QD_PROPERTY(R, PerSocketChance, Defaults);
  QD_PROPERTY(R, ShuffleSockets, Defaults);
  QD_PROPERTY(R, RelativeTransform, Defaults);
  QD_PROPERTY(R, AttackToSocket, Defaults);
  QD_FUNCTION(R, K2_OnActorSpawned, FUNC_Native | FUNC_BlueprintEvent, {"Campsite", "SpawnedActor", "Socket"});
}

QD_IMPLEMENT_CLASS(UQD_CampsiteOccupantSpec_SpawnDruvel, KestruneGame) {}
QD_IMPLEMENT_CLASS(UQD_CampsiteOccupantSpec_SpawnValin, KestruneGame) {}

namespace {

// A chance of 1 or more passes without drawing.
bool PassesChance(float Chance) { return Chance >= 1.f || FMath::FRand() <= Chance; }

// Shuffles from front to back, swapping slot J with a random slot from J to the end. With 4
// sockets and J at 1, Remaining is 3; a draw of 0.7 gives K = 2, so slots 1 and 3 change places.
void ShuffleInPlace(TArray<UQD_TaggedSceneComponent*>& Sockets) {
  const int32 Count = Num(Sockets);
  for (int32 J = 0; J + 1 < Count; ++J) {
    const int32 Remaining = Count - J;
    // A draw of exactly 1 would give K equal to Remaining, one past the end; the min keeps it on
    // the last slot.
    const int32 K = std::min(static_cast<int32>(std::floor(FMath::FRand() * Remaining)), Remaining - 1);
    if (K != 0) std::swap(Sockets[J], Sockets[J + K]);
  }
}

// Without the shuffle the sockets keep the order in which GetTaggedSceneComponents returned them,
// so a count limit favours the first ones.
TArray<UQD_TaggedSceneComponent*> CollectSockets(const AQD_CampsiteAnchorActor* Campsite, const FGameplayTag& Tag, bool bShuffle) {
  TArray<UQD_TaggedSceneComponent*> Sockets;
  UQD_TaggedSceneComponent::GetTaggedSceneComponents(Campsite, Tag, Sockets);
  if (bShuffle) ShuffleInPlace(Sockets);
  return Sockets;
}

// Compares by pointer against the campsite's active data. A campsite that has lost or changed its
// data therefore no longer lists the spec, which is how a late avatar is recognised.
bool ListsOccupant(const AQD_CampsiteAnchorActor* Campsite, const UQD_CampsiteOccupantSpec* Spec) {
  const UQD_CampsiteData* Data = Campsite ? Campsite->ActiveCampsiteData.Get() : nullptr;
  if (!Data) return false;
  return std::any_of(Data->Occupants.begin(), Data->Occupants.end(),
                     [Spec](const TObjectPtr<UQD_CampsiteOccupantSpec>& Occupant) { return Occupant.Get() == Spec; });
}

}  // namespace

// ---- Actors per socket ----------------------------------------------------------------------

void UQD_CampsiteOccupantSpec_ActorPerSocket::Populate(AQD_CampsiteAnchorActor* Anchor) {
  if (!IsValid(Anchor)) return;
  int32 Spawned = 0;
  for (UQD_TaggedSceneComponent* Socket : CollectSockets(Anchor, SocketTag, ShuffleSockets)) {
    // A limit of 0 stops before the first socket. Sockets that fail their chance do not count
    // towards the limit, so later sockets can still fill it.
    if (MaxCount >= 0 && Spawned >= MaxCount) break;
    if (!PassesChance(PerSocketChance)) continue;
    // Takes the class as it is now; GatherAssetsToLoad names it so that it can be loaded
    // beforehand.
    UClass* Class = ActorClass.Get();
    AActor* Actor = QD_Campsites::SpawnActorAtComponent(Anchor, Class, Socket, RelativeTransform, AttackToSocket);
    OnActorSpawned(Anchor, Actor, Socket);
    K2_OnActorSpawned(Anchor, Actor, Socket);
    // Counts each socket that passed its chance, whatever SpawnActorAtComponent returned.
    ++Spawned;
  }
}

void UQD_CampsiteOccupantSpec_ActorPerSocket::GatherAssetsToLoad(TArray<FSoftObjectPath>& OutAssets) const {
  if (!ActorClass.IsNull()) OutAssets.push_back(ActorClass.ToSoftObjectPath());
}

// ---- An identity at one socket --------------------------------------------------------------

UQD_IdentitySpawnOffer* UQD_CampsiteOccupantSpec_SpawnIdentity::GetOffer(const AQD_CampsiteAnchorActor* Campsite) const {
  // The cast is there only because the map's key holds a non-const pointer; the campsite is not
  // changed. An expired offer reads as null, just like a missing one.
  const auto It = Offers.find(TWeakObjectPtr<AQD_CampsiteAnchorActor>(const_cast<AQD_CampsiteAnchorActor*>(Campsite)));
  return It == Offers.end() ? nullptr : It->second.Get();
}

bool UQD_CampsiteOccupantSpec_SpawnIdentity::IsWaitingForLibrary(const AQD_CampsiteAnchorActor* Campsite) const {
  return PendingWaits.contains(TWeakObjectPtr<AQD_CampsiteAnchorActor>(const_cast<AQD_CampsiteAnchorActor*>(Campsite)));
}

// Makes at most one offer per campsite, and only with authority. It may run twice for one request:
// the first run finds the library not ready and registers a wait, and the wait's callback calls it
// again.
void UQD_CampsiteOccupantSpec_SpawnIdentity::Populate(AQD_CampsiteAnchorActor* Anchor) {
  if (!IsValid(Anchor) || !Anchor->HasAuthority() || MaxCount == 0) return;
  UQD_GurrowIdentitySubsystem* Identities = UQD_GurrowIdentitySubsystem::Get(Anchor->GetWorld());
  if (!Identities) return;
  if (Identities->GetLibraryPhase() != EQD_GurrowIdentityLibraryPhase::Ready) {
    WaitForLibrary(Anchor);
    return;
  }
  // The library is ready, so a wait left from an earlier call is dropped before it can populate
  // the campsite again.
  CancelWait(Anchor);
  UQD_GurrowIdentityRuntimeData* Runtime = Identities->GetOrCreate(Identity);
  // An identity placed elsewhere (no avatar wanted, or a player) is not offered here.
  if (!IsValid(Runtime) || Runtime->GetWorldPlacementState() != EQD_GurrowWorldPlacement::CampsiteSystem) return;

  UQD_TaggedSceneComponent* Chosen = nullptr;
  for (UQD_TaggedSceneComponent* Socket : CollectSockets(Anchor, SocketTag, ShuffleSockets)) {
    // Each socket draws separately and the first to pass is taken. With three sockets and a chance
    // of 0.5, an offer is made in 1 - 0.5 * 0.5 * 0.5 = 87.5% of runs; otherwise the campsite goes
    // without until it is populated again.
    if (PassesChance(PerSocketChance)) {
      Chosen = Socket;
      break;
    }
  }
  if (!IsValid(Chosen)) return;
  // A live offer stays as it is, even if another socket was drawn this time. An expired one reads
  // as null and its entry is overwritten below.
  if (GetOffer(Anchor)) return;

  FQD_IdentitySpawnOfferDescription Description;
  // The offset is taken in the socket's space and then carried into the world: 100 up from an
  // unrotated, unscaled socket at Z 500 gives Z 600.
  Description.SpawnTransform = RelativeTransform * Chosen->GetComponentTransform();
  Description.bEligible = true;
  // Without streaming settings both radii keep the description's defaults.
  if (const UQD_CampsiteStreamingSettings* Streaming = Anchor->StreamingSettings.Get()) {
    Description.ActivationRadius = Streaming->ClaimRadius;
    Description.ReleaseRadius = Streaming->ReleaseRadius;
  }
  Description.SwitchingBuffer = 5000.f;
  if (const UQD_CampsiteData* Data = Anchor->ActiveCampsiteData.Get()) Description.SelectionWeight = Data->SelectionWeight;
  // The avatar may come long after this call, when the spec, campsite or socket may be gone, so
  // the callback holds all three weakly and checks them when it runs.
  const TWeakObjectPtr<UQD_CampsiteOccupantSpec_SpawnIdentity> WeakThis(this);
  const TWeakObjectPtr<AQD_CampsiteAnchorActor> WeakCampsite(Anchor);
  const TWeakObjectPtr<USceneComponent> WeakSocket(Chosen);
  UQD_IdentitySpawnOffer* Offer = Identities->CreateSpawnOffer(
      Runtime, Anchor, Description, nullptr,
      [WeakThis, WeakCampsite, WeakSocket](UQD_GurrowAvatarRepresentation* Representation, AActor* Avatar) {
        if (UQD_CampsiteOccupantSpec_SpawnIdentity* Self = WeakThis.Get()) {
          Self->HandleAvatarSpawned(WeakCampsite, WeakSocket, Representation, Avatar);
        } else if (IsValid(Representation)) {
          // With the spec gone nobody is left to place the avatar, so it is given back here.
          Representation->Release(true);
        }
      });
  if (Offer) Offers[WeakCampsite] = Offer;
}

void UQD_CampsiteOccupantSpec_SpawnIdentity::HandleAvatarSpawned(TWeakObjectPtr<AQD_CampsiteAnchorActor> WeakCampsite,
                                                                 TWeakObjectPtr<USceneComponent> WeakSocket,
                                                                 UQD_GurrowAvatarRepresentation* Representation, AActor* Avatar) {
  AQD_CampsiteAnchorActor* Campsite = WeakCampsite.Get();
  USceneComponent* Socket = WeakSocket.Get();
  if (!IsValid(Campsite) || !IsValid(Socket) || !ListsOccupant(Campsite, this)) {
    // The campsite moved on: the avatar has no place here.
    if (IsValid(Representation)) Representation->Release(true);
    return;
  }
  if (AttackToSocket && IsValid(Avatar) && Avatar->GetRootComponent()) {
    // The avatar was offered at the transform worked out in Populate, so attaching must keep its
    // world position; the offset would otherwise be lost or applied twice.
    Avatar->GetRootComponent()->AttachToComponent(Socket, FAttachmentTransformRules::KeepWorldTransform);
  }
  OnActorSpawned(Campsite, Avatar, Socket);
  K2_OnActorSpawned(Campsite, Avatar, Socket);
}

void UQD_CampsiteOccupantSpec_SpawnIdentity::WaitForLibrary(AQD_CampsiteAnchorActor* Campsite) {
  const TWeakObjectPtr<AQD_CampsiteAnchorActor> Key(Campsite);
  // One wait per campsite: repeated calls to Populate before the library is ready do not stack up
  // callbacks.
  if (PendingWaits.contains(Key)) return;
  UQD_GurrowIdentitySubsystem* Identities = UQD_GurrowIdentitySubsystem::Get(Campsite->GetWorld());
  if (!Identities) return;
  const TWeakObjectPtr<UQD_CampsiteOccupantSpec_SpawnIdentity> WeakThis(this);
  PendingWaits[Key] = Identities->OnLibraryReadyNative.AddLambda([WeakThis, Key] {
    UQD_CampsiteOccupantSpec_SpawnIdentity* Self = WeakThis.Get();
    AQD_CampsiteAnchorActor* Live = Key.Get();
    if (!Self || !IsValid(Live)) return;
    // The wait is removed before populating, so its entry is gone if Populate has to register a
    // new one.
    Self->CancelWait(Live);
    // A campsite without active data has nothing to fill, so the wait ends without an offer.
    if (Live->ActiveCampsiteData.Get()) Self->Populate(Live);
  });
}

void UQD_CampsiteOccupantSpec_SpawnIdentity::CancelWait(const AQD_CampsiteAnchorActor* Campsite) {
  const auto It = PendingWaits.find(TWeakObjectPtr<AQD_CampsiteAnchorActor>(const_cast<AQD_CampsiteAnchorActor*>(Campsite)));
  if (It == PendingWaits.end()) return;
  // Copied out because the erase below invalidates the iterator.
  const FDelegateHandle Handle = It->second;
  PendingWaits.erase(It);
  if (UQD_GurrowIdentitySubsystem* Identities = Campsite ? UQD_GurrowIdentitySubsystem::Get(Campsite->GetWorld()) : nullptr) {
    Identities->OnLibraryReadyNative.Remove(Handle);
  }
}

void UQD_CampsiteOccupantSpec_SpawnIdentity::Depopulate(AQD_CampsiteAnchorActor* Anchor) {
  CancelWait(Anchor);
  const auto It = Offers.find(TWeakObjectPtr<AQD_CampsiteAnchorActor>(Anchor));
  if (It == Offers.end()) return;
  UQD_IdentitySpawnOffer* Offer = It->second.Get();
  // The entry goes before the withdrawal, so GetOffer already answers null while the subsystem
  // handles it.
  Offers.erase(It);
  UQD_GurrowIdentitySubsystem* Identities = Anchor ? UQD_GurrowIdentitySubsystem::Get(Anchor->GetWorld()) : nullptr;
  if (IsValid(Offer) && Identities) Identities->WithdrawSpawnOffer(Offer);
}

// ---- Valin ----------------------------------------------------------------------------------

void UQD_CampsiteOccupantSpec_SpawnValin::OnActorSpawned(AQD_CampsiteAnchorActor* Campsite, AActor* SpawnedActor,
                                                         USceneComponent* Socket) {
  auto* Valin = Cast<AQD_CampsiteAnchorActor_Valin>(Campsite);
  if (!Valin) return;
  const auto* Component = IsValid(SpawnedActor) ? SpawnedActor->FindComponentByClass<UQD_GurrowIdentityComponent>() : nullptr;
  // The identity is passed on only if the spawned actor is its current avatar. Otherwise the
  // campfire event still runs, with null.
  UQD_GurrowIdentityRuntimeData* Runtime =
      Component && Component->IsOwnerCurrentAvatar() ? Component->GetIdentityRuntimeData() : nullptr;
  Valin->RestoreCampfireState(Runtime);
}

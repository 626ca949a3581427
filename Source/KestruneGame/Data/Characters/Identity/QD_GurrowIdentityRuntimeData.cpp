/*
 * Changes one identity's state under the library actor's authority and reports each change through
 * delegates. Server setters check authority, write the replicated property and then broadcast or
 * apply the result; on clients the rep notifies do the same for values that arrive. The avatar
 * pointer is not replicated, so the server and each client set their own through SetCurrentAvatar,
 * which also dresses the character. Placement changes first release whatever embodies the
 * identity. The bed is a persistent reference resolved on demand, with a stamp that the server
 * checks as well.
 */
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentityRuntimeData.h"

#include "KestruneGame/Character/Customization/QD_CharacterCustomizationComponent.h"
#include "Framework/SkeletalMeshComponent.h"
#include "KestruneGame/Data/Characters/Identity/QD_BaseGurrowIdentityData.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowAvatarRepresentation.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentityLibraryState.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentitySubsystem.h"
#include "Object/Reflection.h"
#include "QD_ReferenceSubsystem.h"
#include "QD_SpawnPointComponent.h"
#include "World/Actor.h"
#include "World/GameplayStatics.h"
#include "World/SceneComponent.h"
#include "World/World.h"

QD_IMPLEMENT_ENUM(EQD_GurrowIdentityType, KestruneGame) {
  E.Value("RandomizedGurrow", 0);
  E.Value("AuthoredGurrow", 1);
  E.Value("Druvel", 2);
  E.Value("Player", 3);
  E.Value("Invalid", 4);
}
QD_IMPLEMENT_ENUM(EQD_GurrowIdentityLibraryPhase, KestruneGame) {
  E.Value("Uninitialized", 0);
  E.Value("Loading", 1);
  E.Value("Ready", 2);
}
QD_IMPLEMENT_ENUM(EQD_GurrowWorldPlacement, KestruneGame) {
  E.Value("CampsiteSystem", 0);
  E.Value("NoAvatar", 1);
  E.Value("Player", 2);
}
QD_IMPLEMENT_ENUM(EQD_GurrowInitialWorldPlacement, KestruneGame) {
  E.Value("CampsiteSystem", 0);
  E.Value("NoAvatar", 1);
}
QD_IMPLEMENT_STRUCT(FQD_GurrowIdentityDescription, KestruneGame) {
  QD_PROPERTY(R, IdentityType, CPF_SaveGame | CPF_BlueprintVisible);
  QD_PROPERTY(R, IdentityName, CPF_SaveGame | CPF_BlueprintVisible);
}
QD_IMPLEMENT_STRUCT(FQD_GurrowWorldPlacementState, KestruneGame) {
  QD_PROPERTY(R, Placement, CPF_SaveGame);
}
QD_IMPLEMENT_STRUCT(FQD_IdentityWorldLocation, KestruneGame) {
  QD_PROPERTY(R, Transform, CPF_SaveGame | CPF_BlueprintVisible);
  QD_PROPERTY(R, Map, CPF_SaveGame | CPF_BlueprintVisible);
}
QD_IMPLEMENT_STRUCT(FQD_IdentitySavedLocation, KestruneGame) {
  QD_PROPERTY(R, Value, CPF_SaveGame);
}
QD_IMPLEMENT_STRUCT(FQD_IdentityLibraryReadiness, KestruneGame) {
  // Reflected only so that it can travel; it is never saved.
  QD_PROPERTY(R, IdentityCount);
  QD_PROPERTY(R, bIsSet);
}

QD_IMPLEMENT_CLASS(UQD_GurrowIdentityRuntimeData, KestruneGame) {
  using C = UQD_GurrowIdentityRuntimeData;
  constexpr EPropertyFlags Saved = CPF_SaveGame | CPF_BlueprintVisible;
  QD_PROPERTY(R, IdentityDescription, Saved).RepNotify(&C::OnRep_IdentityDescription);
  QD_PROPERTY(R, WorldPlacementState, Saved).RepNotify(&C::OnRep_WorldPlacementState);
  QD_PROPERTY(R, GurrowDisplayName, Saved).RepNotify(&C::OnRep_DisplayName);
  QD_PROPERTY(R, GurrowCustomization, Saved).RepNotify(&C::OnRep_Customization);
  QD_PROPERTY(R, OnAvatarChanged, CPF_BlueprintAssignable);
  QD_PROPERTY(R, OnDisplayNameChanged, CPF_BlueprintAssignable);
  QD_PROPERTY(R, OnWorldPlacementStateChanged, CPF_BlueprintAssignable);
  QD_PROPERTY(R, OnCurrentBedChanged, CPF_BlueprintAssignable);
  QD_PROPERTY(R, OnAvatarRepresentationChanged, CPF_BlueprintAssignable);
  // Location and personal flags replicate without a notify, so a client gets no event when they
  // change and has to read them when needed.
  QD_PROPERTY(R, SavedWorldLocation, Saved).Replicated();
  QD_PROPERTY(R, PersonalFlags, Saved).Replicated();
  QD_PROPERTY(R, BaseGurrowIdentityData, CPF_Transient);
  // Neither saved nor replicated: each machine fills in its own avatar, clients by way of
  // AttachClientAvatar.
  QD_PROPERTY(R, CurrentAvatar, CPF_Transient);
  // Replicated but not marked for saving. The matching CurrentBedStamp is not reflected at all, so
  // it does not travel with the reference.
  QD_PROPERTY(R, CurrentBedReference, CPF_BlueprintVisible).RepNotify(&C::OnRep_CurrentBed);
  QD_PROPERTY(R, ActiveAvatarRepresentation, CPF_Transient);

  const EFunctionFlags Pure = FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure;
  const EFunctionFlags Callable = FUNC_Native | FUNC_BlueprintCallable;
  QD_FUNCTION(R, GetIdentityDescription, Pure);
  QD_FUNCTION(R, IsPlayerIdentity, Pure);
  QD_FUNCTION(R, GetWorldPlacementState, Pure);
  QD_FUNCTION(R, GetBaseGurrowIdentityData, Pure);
  QD_FUNCTION(R, GetCurrentAvatar, Pure);
  QD_FUNCTION(R, GetSavedWorldLocation, Pure);
  QD_FUNCTION(R, GetPersonalFlags, Pure);
  QD_FUNCTION(R, GetAvatarRepresentation, Pure);
  QD_FUNCTION(R, GetCurrentBedSpawnPoint, Pure);
  QD_FUNCTION(R, TryBeginAvatarRepresentation, Callable, {"Provider", "ExpectedPlacement", "SpawnTransform"});
  QD_FUNCTION(R, TryBeginExistingAvatarRepresentation, Callable, {"Provider", "ExpectedPlacement", "Avatar"});
  QD_FUNCTION(R, CaptureWorldLocation, Callable, {"Character"});
  QD_FUNCTION(R, TryRecordPersonalEvent, Callable, {"Event"});
  QD_FUNCTION(R, TrySetCustomization, Callable, {"Customization"});
  QD_FUNCTION(R, TrySetDisplayName, Callable, {"DisplayName"});
  QD_FUNCTION(R, TrySetCampsiteSystemPlacementState, Callable);
  QD_FUNCTION(R, TrySetNoAvatarPlacementState, Callable);
  QD_FUNCTION(R, OnRep_IdentityDescription);
  QD_FUNCTION(R, OnRep_WorldPlacementState, FUNC_Native, {"PreviousPlacementState"});
  QD_FUNCTION(R, OnRep_DisplayName);
  QD_FUNCTION(R, OnRep_Customization);
  QD_FUNCTION(R, OnRep_CurrentBed);
}

namespace {
EQD_GurrowWorldPlacement StoredPlacement(const FQD_GurrowWorldPlacementState& State) {
  // Only 0 reads as CampsiteSystem; every other stored number, 2 included, reads as NoAvatar.
  // Player is never read from storage but derived from the identity type.
  return State.Placement == 0 ? EQD_GurrowWorldPlacement::CampsiteSystem : EQD_GurrowWorldPlacement::NoAvatar;
}
}  // namespace

bool UQD_GurrowIdentityRuntimeData::HasIdentityAuthority() const {
  const AActor* Owner = GetOwningActor();
  // An owner that is already being destroyed no longer counts, so the Try operations refuse during
  // the library's teardown.
  return IsValid(Owner) && !Owner->IsActorBeingDestroyed() && Owner->HasAuthority();
}

EQD_GurrowWorldPlacement UQD_GurrowIdentityRuntimeData::GetWorldPlacementState() const {
  return IsPlayerIdentity() ? EQD_GurrowWorldPlacement::Player : StoredPlacement(WorldPlacementState);
}

void UQD_GurrowIdentityRuntimeData::CaptureWorldLocation(AActor* Character) {
  // A character that has been replaced as avatar can no longer overwrite the location of its
  // successor.
  if (!IsValid(Character) || Character != CurrentAvatar.Get() || !Character->HasAuthority()) return;
  const USceneComponent* Root = Character->GetRootComponent();
  const FTransform Transform = Root ? Root->GetComponentTransform() : FTransform::Identity;
  const FName Map(UGameplayStatics::GetCurrentLevelName(Character, /*bRemovePrefixString=*/true));
  // An unusable map name or transform leaves the last good location in place. Map and transform
  // are replaced together below, so they always belong to the same capture.
  if (Map.IsNone() || Transform.ContainsNaN() || !Transform.IsRotationNormalized()) return;
  SavedWorldLocation.Value = FQD_IdentityWorldLocation{Transform, Map};
}

bool UQD_GurrowIdentityRuntimeData::TryRecordPersonalEvent(FName Event) {
  if (!HasIdentityAuthority() || Event.IsNone()) return false;
  // The flags behave as a set in order of first recording: the first call for an event returns
  // true, a repeat returns false and adds nothing.
  if (Contains(PersonalFlags, Event)) return false;
  PersonalFlags.push_back(Event);
  return true;
}

bool UQD_GurrowIdentityRuntimeData::TrySetCustomization(const FQD_CharacterCustomizationDescriptor& Customization) {
  if (!HasIdentityAuthority() || !Customization.IsValid()) return false;
  GurrowCustomization = Customization;
  // Assigning the property runs no notify on the server, so the avatar is updated here; clients do
  // it in OnRep_Customization.
  ApplyCustomization();
  return true;
}

void UQD_GurrowIdentityRuntimeData::ApplyCustomization() const {
  AActor* Avatar = CurrentAvatar.Get();
  // Either half may be missing: a customization can arrive before the avatar, or the avatar first.
  // Both SetCurrentAvatar and the customization paths call this, so whichever comes last completes
  // the work.
  if (!GurrowCustomization.IsValid() || !IsValid(Avatar)) return;
  if (auto* Component = Avatar->FindComponentByClass<UQD_CharacterCustomizationComponent>()) {
    Component->SetBaseCustomizationDescriptor(GurrowCustomization, /*GenerateNewDescriptor=*/true);
  }
}

bool UQD_GurrowIdentityRuntimeData::TrySetDisplayName(const FText& DisplayName) {
  if (!HasIdentityAuthority()) return false;
  // An equal text still counts as success but causes no write and no broadcast.
  if (!DisplayName.EqualTo(GurrowDisplayName)) {
    GurrowDisplayName = DisplayName;
    OnDisplayNameChanged.Broadcast();
  }
  return true;
}

bool UQD_GurrowIdentityRuntimeData::TrySetPlacement(EQD_GurrowWorldPlacement Target) {
  if (!HasIdentityAuthority() || IsPlayerIdentity()) return false;
  const EQD_GurrowWorldPlacement Previous = StoredPlacement(WorldPlacementState);
  // Asking for the current placement succeeds without touching the avatar, so repeated calls do
  // not destroy it.
  if (Previous == Target) return true;
  // The release runs while the old placement is still stored, and listeners are told only after
  // the new one is written. Going from CampsiteSystem to NoAvatar releases the avatar, changes the
  // stored 0 to 1 and then broadcasts that pair.
  ReleaseActiveRepresentation(/*bDestroyAvatar=*/true);
  WorldPlacementState.Placement = static_cast<uint8>(Target);
  OnWorldPlacementStateChanged.Broadcast(this, Previous, Target);
  return true;
}

void UQD_GurrowIdentityRuntimeData::SetCurrentAvatar(AActor* Avatar) {
  AActor* Previous = CurrentAvatar.Get();
  CurrentAvatar = Avatar;
  // Applied before the broadcast, so listeners meet an avatar that already has its customization.
  // It also runs when the same avatar is set again, although no event follows then.
  ApplyCustomization();
  if (Previous != Avatar) OnAvatarChanged.Broadcast(this, Previous, Avatar);
}

bool UQD_GurrowIdentityRuntimeData::ClearAvatarIfCurrent(AActor* Actor) {
  // Protects a newer avatar from a late call for an older one: once B has replaced A, clearing A
  // returns false and B stays.
  if (!Actor || CurrentAvatar.Get() != Actor) return false;
  CurrentAvatar = nullptr;
  OnAvatarChanged.Broadcast(this, Actor, nullptr);
  return true;
}

bool UQD_GurrowIdentityRuntimeData::AttachClientAvatar(AActor* Actor) {
  const AActor* Owner = GetOwningActor();
  // Refused where the library has authority, since the server chooses the avatar itself, and for
  // an actor from another world.
  if (!Owner || Owner->HasAuthority() || !IsValid(Actor) || Actor->GetWorld() != GetWorld()) return false;
  SetCurrentAvatar(Actor);
  return true;
}

void UQD_GurrowIdentityRuntimeData::OnRep_IdentityDescription() {
  auto* Library = Cast<AQD_GurrowIdentityLibraryState>(GetOuter());
  if (!IsValid(Library)) return;
  if (UQD_GurrowIdentitySubsystem* Subsystem = UQD_GurrowIdentitySubsystem::Get(Library->GetWorld())) {
    // The description may arrive after the library actor has registered, so the library is handed
    // over again for the subsystem to see the filled-in identity.
    Subsystem->SetLibraryState(Library);
  }
}

void UQD_GurrowIdentityRuntimeData::OnRep_WorldPlacementState(const FQD_GurrowWorldPlacementState& PreviousPlacementState) {
  // The stored placement means nothing for a player, whose placement is always Player, so its
  // changes are not announced.
  if (IsPlayerIdentity()) return;
  OnWorldPlacementStateChanged.Broadcast(this, StoredPlacement(PreviousPlacementState), StoredPlacement(WorldPlacementState));
}

void UQD_GurrowIdentityRuntimeData::OnRep_DisplayName() { OnDisplayNameChanged.Broadcast(); }

void UQD_GurrowIdentityRuntimeData::OnRep_Customization() { ApplyCustomization(); }

void UQD_GurrowIdentityRuntimeData::OnRep_CurrentBed() { OnCurrentBedChanged.Broadcast(this); }

UQD_GurrowAvatarRepresentation* UQD_GurrowIdentityRuntimeData::GetAvatarRepresentation() const {
  UQD_GurrowAvatarRepresentation* Representation = ActiveAvatarRepresentation.Get();
  return IsValid(Representation) ? Representation : nullptr;
}

UQD_SpawnPointComponent* UQD_GurrowIdentityRuntimeData::GetCurrentBedSpawnPoint() const {
  if (CurrentBedReference.IsEmpty()) return nullptr;
  const UQD_ReferenceSubsystem* References = UQD_ReferenceSubsystem::Get(this);
  if (!References) return nullptr;
  const FQD_ReferenceResolution Resolution =
      References->Resolve(CurrentBedReference, UQD_SpawnPointComponent::StaticClass());
  auto* Bed = Cast<UQD_SpawnPointComponent>(Resolution.Object);
  if (!IsValid(Bed)) return nullptr;
  const UWorld* World = GetWorld();
  // A client never receives the stamp, so the resolved reference has to be enough there.
  if (World && World->IsNetMode(NM_Client)) return Bed;
  // With a stamp of 7, a bed now registered as generation 8 yields null, as does a reference
  // without a stamp.
  return CurrentBedStamp && *CurrentBedStamp == Resolution.Generation ? Bed : nullptr;
}

void UQD_GurrowIdentityRuntimeData::ClearCurrentBed() {
  if (CurrentBedReference.IsEmpty() && !CurrentBedStamp) return;
  CurrentBedReference = FQD_PersistentReference();
  CurrentBedStamp.reset();
  OnCurrentBedChanged.Broadcast(this);
}

void UQD_GurrowIdentityRuntimeData::SetCurrentBed(const FQD_PersistentReference& Bed, int64 Stamp) {
  // Both parts must match to skip the update: the same reference with a new stamp is a fresh
  // confirmation and is broadcast.
  if (CurrentBedReference == Bed && CurrentBedStamp && *CurrentBedStamp == Stamp) return;
  CurrentBedReference = Bed;
  CurrentBedStamp = Stamp;
  OnCurrentBedChanged.Broadcast(this);
}

bool UQD_GurrowIdentityRuntimeData::ReleaseActiveRepresentation(bool bDestroyAvatar) {
  UQD_GurrowAvatarRepresentation* Representation = GetAvatarRepresentation();
  if (!Representation) {
    // An avatar without a representation (a player's pawn adopted directly) still goes.
    AActor* Avatar = CurrentAvatar.Get();
    // Without a representation there is nothing to release short of destroying, so a call with
    // bDestroyAvatar false leaves the avatar attached and returns false.
    if (!bDestroyAvatar || !IsValid(Avatar)) return false;
    // Cleared before Destroy, so listeners of OnAvatarChanged still receive a live actor and the
    // identity no longer points at it while it is torn down.
    ClearAvatarIfCurrent(Avatar);
    Avatar->Destroy();
    return true;
  }
  Representation->Release(bDestroyAvatar);
  return true;
}

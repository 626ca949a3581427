/*
 * Links an actor to the identity it embodies. On the server a representation calls
 * SetIdentityRuntime and then FinishAttach; on a client the replicated IdentityRuntime arrives in
 * OnRep_IdentityRuntime, which attaches at once or waits for the subsystem's events. Both ways end
 * in FinishAttach, which initialises the avatar, tells listeners and runs a PostNetInit that was
 * held back. EndPlay undoes the link.
 */
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentityComponent.h"

#include "KestruneGame/Character/QD_CharacterBase.h"
#include "KestruneGame/Data/Characters/Identity/QD_BaseGurrowIdentityData.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowAvatarRepresentation.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentityRuntimeData.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentitySubsystem.h"
#include "Object/Reflection.h"
#include "World/Actor.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_GurrowIdentityComponent, KestruneGame) {
  using C = UQD_GurrowIdentityComponent;
  QD_PROPERTY(R, OnIdentityRuntimeChanged, CPF_BlueprintAssignable);
  QD_PROPERTY(R, bRequiresIdentityForSpawn, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, CharacterIdentity, CPF_Edit | CPF_BlueprintVisible).Replicated();
  // The notify receives the previous value, which the client needs to detach the owner from its
  // former identity.
  QD_PROPERTY(R, IdentityRuntime, CPF_BlueprintVisible).RepNotify(&C::OnRep_IdentityRuntime);
  QD_PROPERTY(R, AvatarRepresentation, CPF_Transient);
  const EFunctionFlags Pure = FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure;
  QD_FUNCTION(R, GetAttachedIdentityRuntimeData, Pure);
  QD_FUNCTION(R, GetIdentityRuntimeData, Pure);
  QD_FUNCTION(R, GetIdentityDescription, Pure);
  QD_FUNCTION(R, SetIdentity, FUNC_Native | FUNC_BlueprintCallable, {"InCharacterIdentity"});
  QD_FUNCTION(R, OnRep_IdentityRuntime, FUNC_Native, {"PreviousIdentityRuntime"});
  QD_FUNCTION(R, OnIdentityLibraryReady);
  QD_FUNCTION(R, OnIdentityRuntimeInitializedEvent, FUNC_Native,
             {"InitializedIdentityRuntime"});
  QD_FUNCTION(R, ReceiveIdentityUpdated, FUNC_Native | FUNC_BlueprintEvent);
}

UQD_GurrowIdentityComponent::UQD_GurrowIdentityComponent() {
  PrimaryComponentTick.bCanEverTick = false;
  SetIsReplicatedByDefault(true);
}

bool UQD_GurrowIdentityComponent::IsOwnerCurrentAvatar() const {
  const AActor* Owner = GetOwner();
  const UQD_GurrowIdentityRuntimeData* Identity = IdentityRuntime.Get();
  // The link counts only when both sides agree: the component points to the identity and the
  // identity names this owner as its current avatar.
  return IsValid(Owner) && IsValid(Identity) && Identity->GetCurrentAvatar() == Owner;
}

UQD_GurrowIdentityRuntimeData* UQD_GurrowIdentityComponent::GetAttachedIdentityRuntimeData() const {
  return IsOwnerCurrentAvatar() ? IdentityRuntime.Get() : nullptr;
}

FQD_GurrowIdentityDescription UQD_GurrowIdentityComponent::GetIdentityDescription() const {
  const UQD_GurrowIdentityRuntimeData* Identity = GetAttachedIdentityRuntimeData();
  // Until the owner is attached, the component's own CharacterIdentity answers instead.
  return Identity ? Identity->GetIdentityDescription() : CharacterIdentity;
}

FText UQD_GurrowIdentityComponent::GetIdentityDisplayName() const {
  const UQD_GurrowIdentityRuntimeData* Identity = GetAttachedIdentityRuntimeData();
  return Identity ? Identity->GetDisplayName() : FText::GetEmpty();
}

bool UQD_GurrowIdentityComponent::SetIdentityRuntime(UQD_GurrowIdentityRuntimeData* Identity,
                                                     UQD_GurrowAvatarRepresentation* Representation) {
  AActor* Owner = GetOwner();
  if (!IsValid(Identity) || !IsValid(Owner) || !Owner->HasAuthority() || Identity->GetWorld() != GetWorld()) return false;
  // A component never changes from one living identity to another. Setting the same one again is
  // allowed and takes over the new representation.
  if (const UQD_GurrowIdentityRuntimeData* Current = IdentityRuntime.Get(); IsValid(Current) && Current != Identity) {
    return false;
  }
  IdentityRuntime = Identity;
  AvatarRepresentation = Representation;
  // This copy is replicated and still answers GetIdentityDescription once the owner is no longer
  // the current avatar.
  CharacterIdentity = Identity->GetIdentityDescription();
  return true;
}

void UQD_GurrowIdentityComponent::FinishAttach() {
  UQD_GurrowIdentityRuntimeData* Identity = IdentityRuntime.Get();
  if (!IsOwnerCurrentAvatar()) return;
  // Before play has begun this is left to BeginPlay, which initialises an avatar that was attached
  // earlier.
  if (HasBegunPlay()) {
    auto* Character = Cast<AQD_CharacterBase>(GetOwner());
    if (UQD_BaseGurrowIdentityData* Data = Identity->GetBaseGurrowIdentityData(); Data && Character) {
      Data->InitializeAvatar(Character);
    }
  }
  // Initialisation, the script event and the broadcast can each detach the owner, so the link is
  // tested again after every one of them.
  if (!IsOwnerCurrentAvatar()) return;
  ReceiveIdentityUpdated();
  if (!IsOwnerCurrentAvatar()) return;
  OnIdentityRuntimeChanged.Broadcast(Identity);
  if (!IsOwnerCurrentAvatar() || !bPostNetInitDeferred) return;
  AActor* Owner = GetOwner();
  // The saved state comes back before PostNetInit runs, and the flag is cleared first so that a
  // nested attach cannot run it a second time.
  Owner->SetActorHiddenInGame(bSavedHidden);
  Owner->SetActorEnableCollision(bSavedCollisionEnabled);
  bPostNetInitDeferred = false;
  Owner->PostNetInit();
}

bool UQD_GurrowIdentityComponent::DeferPostNetInit() {
  // True tells the caller to hold PostNetInit back; FinishAttach then makes the call.
  if (!bRequiresIdentityForSpawn || IsOwnerCurrentAvatar()) return false;
  // A repeated call must not save the state again: it would record the actor as hidden and without
  // collision, and FinishAttach would then restore exactly that.
  if (bPostNetInitDeferred) return true;
  AActor* Owner = GetOwner();
  if (!Owner) return false;
  bSavedHidden = Owner->IsHidden();
  bSavedCollisionEnabled = Owner->GetActorEnableCollision();
  bPostNetInitDeferred = true;
  Owner->SetActorHiddenInGame(true);
  Owner->SetActorEnableCollision(false);
  return true;
}

void UQD_GurrowIdentityComponent::OnOwnerPostInitializeComponents() {
  Super::OnOwnerPostInitializeComponents();
  AActor* Owner = GetOwner();
  // On the server the identity must already name the owner by this point, or the actor is
  // destroyed. Clients are left out because their identity arrives later by replication.
  if (bRequiresIdentityForSpawn && IsValid(Owner) && Owner->HasAuthority() && !Owner->IsActorBeingDestroyed() &&
      !IsOwnerCurrentAvatar()) {
    Owner->Destroy();
  }
}

void UQD_GurrowIdentityComponent::BeginPlay() {
  Super::BeginPlay();
  // An owner attached only later gets its initialisation from FinishAttach, which by then sees
  // that play has begun.
  if (!IsOwnerCurrentAvatar()) return;
  auto* Character = Cast<AQD_CharacterBase>(GetOwner());
  if (UQD_BaseGurrowIdentityData* Data = IdentityRuntime->GetBaseGurrowIdentityData(); Data && Character) {
    Data->InitializeAvatar(Character);
  }
}

void UQD_GurrowIdentityComponent::EndPlay(const EEndPlayReason::Type EndPlayReason) {
  // An actor leaving play must not have its held-back PostNetInit run any more.
  bPostNetInitDeferred = false;
  if (UQD_GurrowIdentityRuntimeData* Identity = IdentityRuntime.Get(); IsValid(Identity)) {
    const AActor* Owner = GetOwner();
    UQD_GurrowAvatarRepresentation* Representation = AvatarRepresentation.Get();
    // Clients, and owners without a representation, only clear themselves from the identity. On
    // the server the representation is released, which also informs its listeners.
    if (!Owner || !Owner->HasAuthority() || !IsValid(Representation)) {
      Identity->ClearAvatarIfCurrent(GetOwner());
    } else {
      Identity->ReleaseRepresentationFor(Representation, GetOwner());
    }
  }
  UnbindSubsystemEvents();
  Super::EndPlay(EndPlayReason);
}

// ---- Client attachment ----------------------------------------------------------------------

void UQD_GurrowIdentityComponent::UnbindSubsystemEvents() {
  // Removing a handler that was not bound does nothing, so both can go without knowing which one
  // was waiting.
  if (UQD_GurrowIdentitySubsystem* Subsystem = UQD_GurrowIdentitySubsystem::Get(GetWorld())) {
    Subsystem->OnIdentityLibraryReady.RemoveDynamic(this, &UQD_GurrowIdentityComponent::OnIdentityLibraryReady);
    Subsystem->OnIdentityInitialized.RemoveDynamic(this, &UQD_GurrowIdentityComponent::OnIdentityRuntimeInitializedEvent);
  }
}

void UQD_GurrowIdentityComponent::BindInitialized() {
  if (UQD_GurrowIdentitySubsystem* Subsystem = UQD_GurrowIdentitySubsystem::Get(GetWorld())) {
    // Added as unique, so repeated waits still lead to a single call per event.
    Subsystem->OnIdentityInitialized.AddUniqueDynamic(this, &UQD_GurrowIdentityComponent::OnIdentityRuntimeInitializedEvent);
  }
}

void UQD_GurrowIdentityComponent::OnRep_IdentityRuntime(const TObjectPtr<UQD_GurrowIdentityRuntimeData>& PreviousIdentityRuntime) {
  const UWorld* World = GetWorld();
  if (!World || !World->IsGameWorld()) return;
  // Any wait still open belongs to the previous identity.
  UnbindSubsystemEvents();
  if (UQD_GurrowIdentityRuntimeData* Previous = PreviousIdentityRuntime.Get(); IsValid(Previous)) {
    Previous->ClearAvatarIfCurrent(GetOwner());
  }
  if (!IsValid(IdentityRuntime.Get())) return;
  UQD_GurrowIdentitySubsystem* Subsystem = UQD_GurrowIdentitySubsystem::Get(World);
  if (!Subsystem) return;
  if (Subsystem->IsReady()) {
    // Even a ready library may not list this identity yet; the component then waits for its
    // initialised event.
    if (!TryAttach()) BindInitialized();
  } else {
    Subsystem->OnIdentityLibraryReady.AddUniqueDynamic(this, &UQD_GurrowIdentityComponent::OnIdentityLibraryReady);
  }
}

void UQD_GurrowIdentityComponent::OnIdentityLibraryReady() {
  if (UQD_GurrowIdentitySubsystem* Subsystem = UQD_GurrowIdentitySubsystem::Get(GetWorld())) {
    // The wait for the library ends here; if attaching fails now, the wait for the single identity
    // takes its place.
    Subsystem->OnIdentityLibraryReady.RemoveDynamic(this, &UQD_GurrowIdentityComponent::OnIdentityLibraryReady);
  }
  if (!TryAttach()) BindInitialized();
}

bool UQD_GurrowIdentityComponent::OnIdentityRuntimeInitialized(UQD_GurrowIdentityRuntimeData* InitializedIdentityRuntime) {
  // The event is raised for other identities as well; those leave the binding in place.
  if (InitializedIdentityRuntime != IdentityRuntime.Get()) return false;
  if (UQD_GurrowIdentitySubsystem* Subsystem = UQD_GurrowIdentitySubsystem::Get(GetWorld())) {
    Subsystem->OnIdentityInitialized.RemoveDynamic(this, &UQD_GurrowIdentityComponent::OnIdentityRuntimeInitializedEvent);
  }
  return TryAttach();
}

void UQD_GurrowIdentityComponent::OnIdentityRuntimeInitializedEvent(UQD_GurrowIdentityRuntimeData* InitializedIdentityRuntime) {
  // The event handler has no use for the result, so it is dropped here.
  OnIdentityRuntimeInitialized(InitializedIdentityRuntime);
}

bool UQD_GurrowIdentityComponent::TryAttach() {
  // Already attached counts as success, without running FinishAttach again.
  if (IsOwnerCurrentAvatar()) return true;
  UQD_GurrowIdentityRuntimeData* Identity = IdentityRuntime.Get();
  AActor* Owner = GetOwner();
  const UQD_GurrowIdentitySubsystem* Subsystem = UQD_GurrowIdentitySubsystem::Get(GetWorld());
  // Only clients attach this way, as an owner with authority is bound through its representation.
  // The library must also resolve the description to this very object.
  if (!IsValid(Identity) || !IsValid(Owner) || Owner->HasAuthority() || Identity->GetWorld() != GetWorld() || !Subsystem ||
      !Subsystem->IsReady() || Subsystem->FindGurrowIdentity(Identity->GetIdentityDescription()) != Identity) {
    return false;
  }
  CharacterIdentity = Identity->GetIdentityDescription();
  // The identity has to accept the owner first, because FinishAttach returns early for an owner
  // that is not the current avatar.
  if (!Identity->AttachClientAvatar(Owner)) return false;
  FinishAttach();
  return true;
}

/*
 * Keeps the server's player controller, its player identity and its current pawn tied together.
 * Save, library, identity, representation and pawn events all end in RequestAttachmentRefresh,
 * which folds them into one RefreshAttachment on the next tick. That refresh walks from library to
 * identity to pawn to representation and stops at the first step that is not ready, leaving the
 * tick off. Only a full pass turns the tick on, which then records the pawn's location until the
 * next refresh or pawn change. On clients no events are bound and just the replicated identity is
 * announced.
 */
#include "KestruneGame/Data/Characters/Identity/QD_PlayerIdentityComponent.h"

#include "KestruneGame/Character/Customization/QD_CharacterCustomizationComponent.h"
#include "Framework/SkeletalMeshComponent.h"
#include "KestruneGame/Character/QD_CharacterBase.h"
#include "Framework/PlayerState.h"
#include "KestruneGame/Data/Characters/Identity/QD_CharacterIdentityHolder.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowAvatarRepresentation.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentityComponent.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentityRuntimeData.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentitySubsystem.h"
#include "Framework/Pawn.h"
#include "Framework/PlayerController.h"
#include "Object/Reflection.h"
#include "QD_SaveSubsystem.h"
#include "Tags/GameplayTag.h"
#include "World/GameplayStatics.h"
#include "World/World.h"

// Names and numbers repeat the enum in the header, so the two lists have to change together.
QD_IMPLEMENT_ENUM(EQD_PlayerAttachmentResult, KestruneGame) {
  E.Value("Attached", 0);
  E.Value("NotAuthority", 1);
  E.Value("WaitingForLibrary", 2);
  E.Value("WaitingForIdentity", 3);
  E.Value("WaitingForPlayerPawn", 4);
  E.Value("AvatarInUse", 5);
  E.Value("Rejected", 6);
  E.Value("Deferred", 7);
}

QD_IMPLEMENT_STRUCT(FQD_PlayerCustomizationRequest, KestruneGame) {
  QD_PROPERTY(R, Descriptor);
  QD_PROPERTY(R, DisplayName);
}

QD_IMPLEMENT_CLASS(UQD_PlayerIdentityComponent, KestruneGame) {
  using C = UQD_PlayerIdentityComponent;
  QD_PROPERTY(R, OnRuntimeIdentityChanged, CPF_BlueprintAssignable);
  QD_PROPERTY(R, RuntimeIdentityClass, CPF_Edit);
  QD_PROPERTY(R, RuntimeIdentity, CPF_Transient).RepNotify(&C::OnRep_RuntimeIdentity);
  // Transient, so a request that has not been applied yet is not saved with the object.
  QD_PROPERTY(R, PendingCustomization, CPF_Transient);
  const EFunctionFlags Callable = FUNC_Native | FUNC_BlueprintCallable;
  QD_FUNCTION(R, GetRuntimeIdentity, Callable | FUNC_BlueprintPure);
  QD_FUNCTION(R, RefreshAttachment, Callable);
  QD_FUNCTION(R, RequestAttachmentRefresh, Callable);
  QD_FUNCTION(R, TryAttachCurrentPawn, Callable);
  QD_FUNCTION(R, CommitCustomization, Callable, {"Descriptor", "DisplayName"});
  // Dynamic delegates call their handlers by reflected name, so a function bound with
  // AddUniqueDynamic has to stay registered here.
  QD_FUNCTION(R, OnIdentityInitialized, FUNC_Native, {"Identity"});
  QD_FUNCTION(R, OnPawnChanged, FUNC_Native, {"PreviousPawn", "NewPawn"});
  QD_FUNCTION(R, OnRepresentationChanged, FUNC_Native, {"Identity", "Previous", "Current"});
  QD_FUNCTION(R, OnRep_RuntimeIdentity);
}

namespace {
// The tag is looked up at the first call and kept, so it must be registered before a refresh first
// gets as far as the pawn check.
const FGameplayTag& PlayerDruvelTag() {
  static const FGameplayTag Tag = FGameplayTag::RequestGameplayTag("Character.Druvel.Player", false);
  return Tag;
}
}  // namespace

UQD_PlayerIdentityComponent::UQD_PlayerIdentityComponent() {
  SetIsReplicatedByDefault(true);
  PrimaryComponentTick.bCanEverTick = true;
  PrimaryComponentTick.bStartWithTickEnabled = false;
  // Four location captures a second while attached; EndPlay and OnPawnChanged take one more, so up
  // to a quarter second of movement is not lost.
  PrimaryComponentTick.TickInterval = 0.25f;
  RuntimeIdentityClass = UQD_GurrowIdentityRuntimeData::StaticClass();
}

// Null stands for "not the server" or "not on a live player controller"; the server-side methods
// use it as their gate.
APlayerController* UQD_PlayerIdentityComponent::GetAuthorityController() const {
  auto* Controller = Cast<APlayerController>(GetOwner());
  return IsValid(Controller) && Controller->HasAuthority() ? Controller : nullptr;
}

void UQD_PlayerIdentityComponent::BeginPlay() {
  Super::BeginPlay();
  APlayerController* Controller = GetAuthorityController();
  if (!Controller) return;
  if (UQD_SaveSubsystem* Saves = UQD_SaveSubsystem::Get()) {
    // The event comes for every player's save, hence the comparison with this controller's own
    // state. A lambda cannot be removed by function name, so the handle is kept for UnbindAll.
    SaveEventHandle = Saves->OnPlayerSaveReady.AddWeakLambda(this, [this](APlayerState* State) {
      const APlayerController* Owner = GetAuthorityController();
      if (Owner && State && Owner->GetPlayerState() == State) RequestAttachmentRefresh();
    });
  }
  PawnChangedHandle = Controller->OnPossessedPawnChanged.AddUObject(this, &UQD_PlayerIdentityComponent::OnPawnChanged);
  if (UQD_GurrowIdentitySubsystem* Identities = UQD_GurrowIdentitySubsystem::Get(GetWorld())) {
    Identities->OnIdentityLibraryReady.AddUniqueDynamic(this, &UQD_PlayerIdentityComponent::RequestAttachmentRefresh);
    Identities->OnIdentityLibraryRestoredFromSave.AddUniqueDynamic(this, &UQD_PlayerIdentityComponent::RequestAttachmentRefresh);
    Identities->OnIdentityInitialized.AddUniqueDynamic(this, &UQD_PlayerIdentityComponent::OnIdentityInitialized);
  }
  // The library, the save or the pawn may have been ready before the bindings above existed, and
  // their events will not come again, so one refresh is requested regardless.
  RequestAttachmentRefresh();
}

void UQD_PlayerIdentityComponent::EndPlay(const EEndPlayReason::Type EndPlayReason) {
  // The last capture comes first, while the controller may still have its pawn and the identity is
  // still reachable.
  CaptureControllerPawn();
  UnbindAll();
  SetComponentTickEnabled(false);
  if (UWorld* World = GetWorld()) World->GetTimerManager().ClearTimer(RefreshTimerHandle);
  Super::EndPlay(EndPlayReason);
}

// Also fits a component whose BeginPlay stopped at the authority check: unset handles are skipped,
// and removing a dynamic binding that was never added does nothing.
void UQD_PlayerIdentityComponent::UnbindAll() {
  if (UQD_SaveSubsystem* Saves = UQD_SaveSubsystem::Get(); Saves && SaveEventHandle.IsValid()) {
    Saves->OnPlayerSaveReady.Remove(SaveEventHandle);
  }
  SaveEventHandle.Reset();
  if (auto* Controller = Cast<APlayerController>(GetOwner()); Controller && PawnChangedHandle.IsValid()) {
    Controller->OnPossessedPawnChanged.Remove(PawnChangedHandle);
  }
  PawnChangedHandle.Reset();
  if (UQD_GurrowIdentityRuntimeData* Identity = RuntimeIdentity.Get(); IsValid(Identity)) {
    Identity->OnAvatarRepresentationChanged.RemoveDynamic(this, &UQD_PlayerIdentityComponent::OnRepresentationChanged);
  }
  if (UQD_GurrowIdentitySubsystem* Identities = UQD_GurrowIdentitySubsystem::Get(GetWorld())) {
    Identities->OnIdentityLibraryReady.RemoveDynamic(this, &UQD_PlayerIdentityComponent::RequestAttachmentRefresh);
    Identities->OnIdentityLibraryRestoredFromSave.RemoveDynamic(this, &UQD_PlayerIdentityComponent::RequestAttachmentRefresh);
    Identities->OnIdentityInitialized.RemoveDynamic(this, &UQD_PlayerIdentityComponent::OnIdentityInitialized);
  }
}

void UQD_PlayerIdentityComponent::TickComponent(float DeltaTime, ELevelTick TickType,
                                                FActorComponentTickFunction* ThisTickFunction) {
  Super::TickComponent(DeltaTime, TickType, ThisTickFunction);
  CaptureControllerPawn();
}

void UQD_PlayerIdentityComponent::CaptureControllerPawn() {
  const APlayerController* Controller = GetAuthorityController();
  if (!Controller) return;
  // A leaving player's state may be gone before the controller ends play; the identity the
  // last refresh set still knows where the Druvel stood.
  UQD_GurrowIdentityRuntimeData* Identity = GetRuntimeIdentity();
  if (!Identity) Identity = IsValid(RuntimeIdentity.Get()) ? RuntimeIdentity.Get() : nullptr;
  if (Identity) Identity->CaptureWorldLocation(Controller->GetPawn());
}

// On the server the subsystem is asked each time, so the answer can differ from the
// RuntimeIdentity field: set before the first refresh has stored it, or null once the player state
// is gone.
UQD_GurrowIdentityRuntimeData* UQD_PlayerIdentityComponent::GetRuntimeIdentity() const {
  if (const APlayerController* Controller = GetAuthorityController()) {
    const UQD_GurrowIdentitySubsystem* Identities = UQD_GurrowIdentitySubsystem::Get(GetWorld());
    return Identities ? Identities->FindPlayerIdentity(Controller->GetPlayerState()) : nullptr;
  }
  UQD_GurrowIdentityRuntimeData* Identity = RuntimeIdentity.Get();
  return IsValid(Identity) ? Identity : nullptr;
}

void UQD_PlayerIdentityComponent::RequestAttachmentRefresh() {
  UWorld* World = GetWorld();
  if (!HasBegunPlay() || !GetAuthorityController() || !World || World->bIsTearingDown) return;
  FTimerManager& Timers = World->GetTimerManager();
  // If three events arrive in one frame, the first sets the timer and the other two return here,
  // so one refresh runs.
  if (Timers.IsTimerActive(RefreshTimerHandle)) return;
  RefreshTimerHandle = Timers.SetTimerForNextTick(this, &UQD_PlayerIdentityComponent::RunScheduledRefresh);
}

void UQD_PlayerIdentityComponent::RunScheduledRefresh() {
  // Cleared before the refresh, so that a request made during it, as in the Deferred cases, does
  // not take this timer for a pending one and get dropped.
  RefreshTimerHandle.Invalidate();
  RefreshAttachment();
}

void UQD_PlayerIdentityComponent::RequestAttachmentRefreshForPlayerState(const APlayerState* PlayerState) {
  const APlayerController* Controller = IsValid(PlayerState) ? PlayerState->GetPlayerController() : nullptr;
  if (auto* Component = Controller ? Controller->FindComponentByClass<UQD_PlayerIdentityComponent>() : nullptr) {
    Component->RequestAttachmentRefresh();
  }
}

// Moves the representation listener from the old identity to the new one and announces the change
// once; the same identity again does nothing. Null is allowed and clears the field. The field is
// written before the broadcast, so listeners that read it see the new value.
void UQD_PlayerIdentityComponent::SetRuntimeIdentity(UQD_GurrowIdentityRuntimeData* Identity) {
  if (RuntimeIdentity.Get() == Identity) return;
  if (UQD_GurrowIdentityRuntimeData* Previous = RuntimeIdentity.Get(); IsValid(Previous)) {
    Previous->OnAvatarRepresentationChanged.RemoveDynamic(this, &UQD_PlayerIdentityComponent::OnRepresentationChanged);
  }
  if (IsValid(Identity)) {
    Identity->OnAvatarRepresentationChanged.AddUniqueDynamic(this, &UQD_PlayerIdentityComponent::OnRepresentationChanged);
  }
  RuntimeIdentity = Identity;
  OnRuntimeIdentityChanged.Broadcast(Identity);
}

// Replication writes the field without going through SetRuntimeIdentity, so the client's broadcast
// has to be made here.
void UQD_PlayerIdentityComponent::OnRep_RuntimeIdentity() { OnRuntimeIdentityChanged.Broadcast(RuntimeIdentity.Get()); }

EQD_PlayerAttachmentResult UQD_PlayerIdentityComponent::RefreshAttachment() {
  APlayerController* Controller = GetAuthorityController();
  if (!Controller) return EQD_PlayerAttachmentResult::NotAuthority;
  // Setting the identity or adopting the pawn can run listeners that call back into this method.
  // The nested call does no work of its own but leaves a refresh for the next tick.
  if (bRefreshing) {
    RequestAttachmentRefresh();
    return EQD_PlayerAttachmentResult::Deferred;
  }
  bRefreshing = true;
  // Clears the flag on every return path below; if it stayed set, later refreshes would all be
  // deferred.
  struct FClearRefreshing {
    bool& bFlag;
    ~FClearRefreshing() { bFlag = false; }
  } ClearRefreshing{bRefreshing};
  // Off until this pass succeeds, so the tick does not record a pawn that is not attached.
  SetComponentTickEnabled(false);

  UQD_GurrowIdentitySubsystem* Identities = UQD_GurrowIdentitySubsystem::Get(GetWorld());
  if (!Identities || !Identities->IsReady()) return EQD_PlayerAttachmentResult::WaitingForLibrary;

  APlayerState* State = Controller->GetPlayerState();
  UQD_GurrowIdentityRuntimeData* Identity = Identities->GetOrCreatePlayer(State, RuntimeIdentityClass.Get());
  // The player state gets the identity before SetRuntimeIdentity broadcasts, so listeners find
  // both in agreement. A null identity is passed on as well, which clears a stale one before
  // WaitingForIdentity is returned.
  if (auto* Holder = dynamic_cast<IQD_CharacterIdentityHolder*>(State);
      Holder && State->HasAuthority() && Holder->GetCharacterIdentity() != Identity) {
    Holder->SetCharacterIdentity(Identity);
  }
  SetRuntimeIdentity(Identity);
  if (!Identity) return EQD_PlayerAttachmentResult::WaitingForIdentity;

  auto* Pawn = Cast<AQD_CharacterBase>(Controller->GetPawn());
  if (!IsValid(Pawn) || Pawn->IsActorBeingDestroyed() || Pawn->GetCharacterTag() != PlayerDruvelTag()) {
    return EQD_PlayerAttachmentResult::WaitingForPlayerPawn;
  }

  // The saved location counts only for the session's first Druvel of this player.
  std::optional<FTransform> SavedTransform;
  if (!bHasAttached) {
    // The transform is copied out before the adoption and the capture further down, so neither can
    // alter it. A location saved on another map is ignored; the true argument strips the level
    // name's prefix so that plain map names are compared.
    if (const auto Saved = Identity->GetSavedWorldLocation();
        Saved && Saved->Map == FName(UGameplayStatics::GetCurrentLevelName(Controller, true))) {
      SavedTransform = Saved->Transform;
    }
  }

  // The pawn becomes the identity's avatar through a representation that adopts it.
  UQD_GurrowAvatarRepresentation* Representation =
      Identity->TryBeginExistingAvatarRepresentation(Controller, EQD_GurrowWorldPlacement::Player, Pawn);
  if (!Representation) {
    // Neither result schedules a retry. When the representation in the way changes,
    // OnRepresentationChanged requests the next refresh.
    return Identity->GetAvatarRepresentation() ? EQD_PlayerAttachmentResult::AvatarInUse : EQD_PlayerAttachmentResult::Rejected;
  }
  // Listeners of the adoption may have moved the controller on to another pawn.
  if (Controller->GetPawn() != Pawn || Representation->GetAvatar() != Pawn || Identity->GetCurrentAvatar() != Pawn) {
    // Leaving before bHasAttached is set keeps the saved location available for the pawn that the
    // next refresh finds.
    RequestAttachmentRefresh();
    return EQD_PlayerAttachmentResult::Deferred;
  }

  // The move comes before the capture below, so the restored place is recorded and not the spawn
  // point.
  if (SavedTransform && Pawn->HasAuthority()) Pawn->SetActorTransform(*SavedTransform);
  bHasAttached = true;
  // A pending request wins over what the identity has. Without one, an identity that has no
  // customization takes the pawn's base look, and an existing customization is left alone. A
  // request that fails stays pending and does not undo the attachment.
  if (PendingCustomization.Descriptor.IsValid()) {
    ApplyPendingCustomization(Identity);
  } else if (!Identity->GurrowCustomization.IsValid()) {
    if (const auto* Customization = Pawn->FindComponentByClass<UQD_CharacterCustomizationComponent>()) {
      FQD_CharacterCustomizationDescriptor Base;
      Customization->CopyBaseCustomizationDescriptor(Base);
      Identity->TrySetCustomization(Base);
    }
  }
  Identity->CaptureWorldLocation(Pawn);
  SetComponentTickEnabled(true);
  return EQD_PlayerAttachmentResult::Attached;
}

// True means applied or, with no identity yet, kept for later. False means refused, or kept
// because the identity did not accept it. An invalid descriptor is refused because validity is
// what marks a request as pending; a second commit before the attachment replaces the first.
bool UQD_PlayerIdentityComponent::CommitCustomization(const FQD_CharacterCustomizationDescriptor& Descriptor,
                                                      const FText& DisplayName) {
  if (!GetAuthorityController() || !Descriptor.IsValid()) return false;
  PendingCustomization.Descriptor = Descriptor;
  PendingCustomization.DisplayName = DisplayName;
  UQD_GurrowIdentityRuntimeData* Identity = GetRuntimeIdentity();
  if (!Identity) return true;
  return ApplyPendingCustomization(Identity);
}

bool UQD_PlayerIdentityComponent::ApplyPendingCustomization(UQD_GurrowIdentityRuntimeData* Identity) {
  FQD_PlayerCustomizationRequest Request = std::move(PendingCustomization);
  // A moved-from descriptor need not be invalid, so the reset makes sure that nothing counts as
  // pending while the setters run their listeners.
  PendingCustomization = FQD_PlayerCustomizationRequest();
  // The name is tried only after the customization was accepted. If the name fails, the whole
  // request is kept and both are set again next time.
  if (IsValid(Identity) && Identity->TrySetCustomization(Request.Descriptor) && Identity->TrySetDisplayName(Request.DisplayName)) {
    return true;
  }
  // A request committed meanwhile (by a listener of the identity) is newer and stays.
  if (!PendingCustomization.Descriptor.IsValid()) PendingCustomization = std::move(Request);
  return false;
}

void UQD_PlayerIdentityComponent::OnRepresentationChanged(UQD_GurrowIdentityRuntimeData* Identity,
                                                          UQD_GurrowAvatarRepresentation* Previous,
                                                          UQD_GurrowAvatarRepresentation* Current) {
  // A change raised during a refresh is ignored, since an adoption that raises it would otherwise
  // schedule another refresh each time.
  if (!bRefreshing) RequestAttachmentRefresh();
}

void UQD_PlayerIdentityComponent::OnIdentityInitialized(UQD_GurrowIdentityRuntimeData* Identity) {
  if (Identity && Identity == GetRuntimeIdentity()) RequestAttachmentRefresh();
}

void UQD_PlayerIdentityComponent::OnPawnChanged(APawn* PreviousPawn, APawn* NewPawn) {
  // Captured here because the tick reads the controller's current pawn and can no longer reach the
  // previous one.
  if (UQD_GurrowIdentityRuntimeData* Identity = GetRuntimeIdentity()) Identity->CaptureWorldLocation(PreviousPawn);
  SetComponentTickEnabled(false);
  RequestAttachmentRefresh();
}

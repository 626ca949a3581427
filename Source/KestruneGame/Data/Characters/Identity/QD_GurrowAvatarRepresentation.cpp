/*
 * Carries an identity's avatar from request to release on the server. BeginRepresentation makes a
 * pending record, which then either asks the spawning subsystem for a character or takes over a
 * player's present pawn. Both ways meet in BindAvatar, which links identity, component and actor,
 * and then in CompleteWithAvatar, which makes the record ready. Failures end in Release. Delegates
 * and completions run in between and may release the record themselves, so the state is read again
 * after them.
 */
#include "KestruneGame/Data/Characters/Identity/QD_GurrowAvatarRepresentation.h"

#include "Framework/PlayerController.h"
#include "Framework/PlayerState.h"
#include "KestruneGame/Character/CharacterPrimaryDataAsset.h"
#include "KestruneGame/Character/QD_CharacterBase.h"
#include "KestruneGame/Character/QD_CharacterSpawningSubsystem.h"
#include "KestruneGame/Data/Characters/Identity/QD_BaseGurrowIdentityData.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentityComponent.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentityLibraryState.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentityRuntimeData.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentitySubsystem.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_GurrowAvatarRepresentation, KestruneGame) {
  QD_PROPERTY(R, OnAvatarReady, CPF_BlueprintAssignable);
  QD_PROPERTY(R, OnReleased, CPF_BlueprintAssignable);
  QD_PROPERTY(R, IdentityRuntime, CPF_Transient);
  QD_PROPERTY(R, Provider, CPF_Transient);
  QD_PROPERTY(R, Avatar, CPF_Transient);
  const EFunctionFlags Pure = FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure;
  QD_FUNCTION(R, GetAvatar, Pure);
  QD_FUNCTION(R, GetExpectedPlacement, Pure);
  QD_FUNCTION(R, GetIdentityRuntime, Pure);
  QD_FUNCTION(R, GetProvider, Pure);
  QD_FUNCTION(R, IsPending, Pure);
  QD_FUNCTION(R, IsReleased, Pure);
  QD_FUNCTION(R, Release, FUNC_Native | FUNC_BlueprintCallable, {"bDestroyAvatar"});
}

namespace {
// An actor whose destruction has begun may still count as a valid object, so both tests are
// needed.
bool IsLiveActor(const AActor* Actor) { return IsValid(Actor) && !Actor->IsActorBeingDestroyed(); }
}  // namespace

// ---- Representation ----------------------------------------------------------------------------

void UQD_GurrowAvatarRepresentation::Release(bool bDestroyAvatar) {
  if (State == EQD_AvatarRepresentationState::Released) return;
  // Set before anything else, because cancelling, broadcasting and destroying can all lead back
  // into Release; the nested call then returns at once.
  State = EQD_AvatarRepresentationState::Released;
  UQD_GurrowIdentityRuntimeData* Identity = IdentityRuntime.Get();
  if (SpawnRequestHandle != -1) {
    // The handle is cleared before the cancel call, so nothing called from there sees a request
    // still open. The request was made in the identity's name, so the identity also cancels it,
    // with this object standing in once the identity is gone.
    const int32 Handle = SpawnRequestHandle;
    SpawnRequestHandle = -1;
    UQD_CharacterSpawningSubsystem::CancelCharacterSpawnRequest(Handle, IsValid(Identity) ? static_cast<UObject*>(Identity) : this);
  }
  // Listeners below already see a representation without an avatar; the local copy is kept for
  // unlinking and destroying the actor.
  AActor* Released = Avatar.Get();
  Avatar = nullptr;
  // Only the identity's active representation may unlink it. A record that has been replaced
  // leaves its successor's avatar and bed alone.
  if (IsValid(Identity) && Identity->ActiveAvatarRepresentation.Get() == this) {
    Identity->ActiveAvatarRepresentation = nullptr;
    Identity->ClearCurrentBed();
    Identity->OnAvatarRepresentationChanged.Broadcast(Identity, this, nullptr);
    if (Released) Identity->ClearAvatarIfCurrent(Released);
  }
  if (bDestroyAvatar && IsLiveActor(Released)) Released->Destroy();
  // The completion is dropped without being called; whoever waits for the outcome hears of the end
  // through OnReleased.
  PendingCompletion = nullptr;
  OnReleased.Broadcast(this);
}

bool UQD_GurrowAvatarRepresentation::RequestAvatarSpawn(const FTransform& SpawnTransform) {
  UQD_GurrowIdentityRuntimeData* Identity = IdentityRuntime.Get();
  const UQD_BaseGurrowIdentityData* Data = IsValid(Identity) ? Identity->GetBaseGurrowIdentityData() : nullptr;
  // Each representation can have one open request, and only while pending. A refusal here changes
  // nothing, so the caller has to release the record.
  if (!IsPending() || SpawnRequestHandle != -1 || SpawnTransform.ContainsNaN() || !IsValid(Data) || !IsValid(Provider.Get())) {
    return false;
  }
  UClass* AvatarClass = Data->GetAvatarClass();
  if (!AvatarClass || !AvatarClass->IsChildOf(AQD_CharacterBase::StaticClass())) return false;
  // The character data comes from the class default object, so it is known before any actor
  // exists.
  const auto* Defaults = Cast<AQD_CharacterBase>(AvatarClass->GetDefaultObject());
  UCharacterPrimaryDataAsset* CharacterData = Defaults ? Defaults->GetCharacterDataAsset() : nullptr;
  if (!CharacterData) return false;

  FCharacterSpawnRequest Request;
  FQD_ExplicitCharacterSpawn Explicit;
  Explicit.ActorClass = AvatarClass;
  Explicit.CharacterData = CharacterData;
  Request.ExplicitCharacter = Explicit;
  Request.CharacterCustomization = Identity->GurrowCustomization;
  Request.CharacterSpawnTarget.TargetType = ECharacterSpawnTargetType::Location;
  Request.CharacterSpawnTarget.TargetLocation = SpawnTransform.GetLocation();
  Request.CharacterSpawnTarget.TargetRotation = SpawnTransform.Rotator();
  Request.UseRotationForSpawning = true;
  Request.SpawnSameFrame = false;
  Request.DeferredSpawning = false;
  // The request can outlive this object, so the callbacks hold it weakly.
  TWeakObjectPtr<UQD_GurrowAvatarRepresentation> WeakThis(this);
  // Acceptance does the binding. It has to come before OnCharacterSpawned, since OnAvatarSpawned
  // keeps only a character that is already the bound avatar.
  Request.CanAcceptSpawnedCharacter.BindLambda([WeakThis](ACharacter* Character) {
    UQD_GurrowAvatarRepresentation* Self = WeakThis.Get();
    return Self && Self->BindAvatar(Character);
  });
  Request.OnCharacterSpawned.BindLambda([WeakThis](FGameplayTag, ACharacter* Character, int32) {
    if (UQD_GurrowAvatarRepresentation* Self = WeakThis.Get()) {
      Self->OnAvatarSpawned(Character);
    } else if (IsLiveActor(Character)) {
      Character->Destroy();
    }
  });
  Request.OnCharacterSpawnFailed.BindLambda([WeakThis](int32) {
    if (UQD_GurrowAvatarRepresentation* Self = WeakThis.Get()) Self->OnSpawnFailed();
  });
  const FQD_CharacterSpawnHandle Handle = UQD_CharacterSpawningSubsystem::RequestCharacterSpawn(Request, Identity);
  if (!Handle.IsValid()) return false;
  // The request may already have finished (or failed) within the call.
  if (IsPending() && !Avatar.Get()) SpawnRequestHandle = Handle.HandleId;
  // A spawn that finished within the call has left SpawnRequestHandle at -1, so a later Release
  // has nothing to cancel. Pending and ready both count as success here.
  return !IsReleased();
}

void UQD_GurrowAvatarRepresentation::OnAvatarSpawned(ACharacter* Character) {
  // The request is over, so a Release further down must not try to cancel it.
  SpawnRequestHandle = -1;
  if (!IsReleased() && IsLiveActor(Character) && Character == Avatar.Get()) {
    CompleteWithAvatar(Character);
    return;
  }
  // A character that arrives after the release, or that is not the bound avatar, belongs to no
  // identity and is removed.
  if (IsLiveActor(Character)) Character->Destroy();
  if (!IsReleased()) Release(false);
}

void UQD_GurrowAvatarRepresentation::OnSpawnFailed() {
  // A failure reported once the record is ready or released has no effect.
  if (!IsPending()) return;
  SpawnRequestHandle = -1;
  Release(false);
}

bool UQD_GurrowAvatarRepresentation::BindAvatar(AActor* InAvatar) {
  UQD_GurrowIdentityRuntimeData* Identity = IdentityRuntime.Get();
  // A second avatar, or a call in any state but pending, ends the representation instead of
  // replacing what it holds.
  if (!IsPending() || !IsValid(Identity) || Avatar.Get()) {
    Release(false);
    return false;
  }
  // Stored before the checks, so that a Release from here on knows which actor to unlink from the
  // identity.
  Avatar = InAvatar;
  AActor* Current = Identity->GetCurrentAvatar();
  auto* Component = IsValid(InAvatar) ? InAvatar->FindComponentByClass<UQD_GurrowIdentityComponent>() : nullptr;
  // The placement is compared again because it may have changed while the spawn was under way.
  // SetIdentityRuntime stands last in the chain because it writes to the component: if an earlier
  // test fails, the component stays untouched.
  const bool bFits = Identity->ActiveAvatarRepresentation.Get() == this &&
                     ExpectedPlacement == Identity->GetWorldPlacementState() && IsValid(Provider.Get()) && IsLiveActor(InAvatar) &&
                     InAvatar->GetWorld() == Identity->GetWorld() && InAvatar->HasAuthority() &&
                     (!IsValid(Current) || Current == InAvatar) && Component && Component->SetIdentityRuntime(Identity, this);
  if (!bFits) {
    Release(false);
    return false;
  }
  // The identity must name the actor first, as FinishAttach does nothing for an owner that is not
  // the current avatar. Either call may release the record, so the state is tested between them
  // and again for the result.
  Identity->SetCurrentAvatar(InAvatar);
  if (IsPending()) Component->FinishAttach();
  return IsPending() && IsLiveActor(InAvatar);
}

void UQD_GurrowAvatarRepresentation::CompleteWithAvatar(AActor* InAvatar) {
  // Moved out first, so it runs at most once and stays alive while it runs, even if it calls
  // Release, which clears the member.
  FCompletion Completion = std::move(PendingCompletion);
  PendingCompletion = nullptr;
  if (Completion) Completion(this, InAvatar);
  // The completion runs while the record is still pending and may release it; a released record
  // must not turn ready.
  if (!IsPending()) return;
  if (IsLiveActor(InAvatar) && InAvatar == Avatar.Get()) {
    State = EQD_AvatarRepresentationState::Ready;
    OnAvatarReady.Broadcast(this, InAvatar);
  } else {
    Release(false);
  }
}

// ---- Identity side ------------------------------------------------------------------------------

UQD_GurrowAvatarRepresentation* UQD_GurrowIdentityRuntimeData::BeginRepresentation(UObject* Provider,
                                                                                   EQD_GurrowWorldPlacement ExpectedPlacement,
                                                                                   FRepresentationCompletion Completion) {
  // A record whose provider is gone would block the identity at the later check for an active one,
  // so it is released along with its avatar.
  if (UQD_GurrowAvatarRepresentation* Active = GetAvatarRepresentation(); Active && !IsValid(Active->GetProvider())) {
    Active->Release(/*bDestroyAvatar=*/true);
  }
  UWorld* World = GetWorld();
  const UQD_GurrowIdentitySubsystem* Subsystem = UQD_GurrowIdentitySubsystem::Get(World);
  // The library must list this very object under its own description, and the caller's idea of the
  // placement must match the present one.
  if (!World || !Subsystem || !Subsystem->IsReady() || Subsystem->FindGurrowIdentity(IdentityDescription) != this ||
      !HasIdentityAuthority() || !IsValid(Provider) || Provider->GetWorld() != World ||
      ExpectedPlacement == EQD_GurrowWorldPlacement::NoAvatar || ExpectedPlacement != GetWorldPlacementState()) {
    return nullptr;
  }
  if (IsPlayerIdentity() && !Cast<APlayerController>(Provider)) return nullptr;
  if (GetAvatarRepresentation()) return nullptr;
  auto* Representation = NewObject<UQD_GurrowAvatarRepresentation>(this);
  Representation->State = EQD_AvatarRepresentationState::Pending;
  Representation->IdentityRuntime = this;
  Representation->Provider = Provider;
  Representation->ExpectedPlacement = ExpectedPlacement;
  Representation->PendingCompletion = std::move(Completion);
  // The record is filled in completely before the identity points to it and listeners are told.
  ActiveAvatarRepresentation = Representation;
  OnAvatarRepresentationChanged.Broadcast(this, nullptr, Representation);
  return Representation;
}

UQD_GurrowAvatarRepresentation* UQD_GurrowIdentityRuntimeData::TryBeginAvatarRepresentation(
    UObject* Provider, EQD_GurrowWorldPlacement ExpectedPlacement, const FTransform& SpawnTransform) {
  UQD_GurrowAvatarRepresentation* Representation = BeginRepresentation(Provider, ExpectedPlacement, nullptr);
  if (!Representation) return nullptr;
  // Release is harmless if the request has already released the record on its own.
  if (!Representation->RequestAvatarSpawn(SpawnTransform)) {
    Representation->Release(false);
    return nullptr;
  }
  return Representation;
}

UQD_GurrowAvatarRepresentation* UQD_GurrowIdentityRuntimeData::TryBeginExistingAvatarRepresentation(
    UObject* Provider, EQD_GurrowWorldPlacement ExpectedPlacement, AActor* InAvatar) {
  auto* Controller = Cast<APlayerController>(Provider);
  auto* Character = Cast<AQD_CharacterBase>(InAvatar);
  const UQD_GurrowIdentitySubsystem* Subsystem = UQD_GurrowIdentitySubsystem::Get(GetWorld());
  // Only the pawn that the controller possesses now can be adopted, and only for the identity that
  // belongs to that controller's player state.
  if (!IsPlayerIdentity() || !IsValid(Controller) || !IsLiveActor(Character) ||
      Controller->GetPawn() != static_cast<AActor*>(Character) || !Subsystem ||
      Subsystem->FindPlayerIdentity(Controller->GetPlayerState()) != this) {
    return nullptr;
  }
  if (UQD_GurrowAvatarRepresentation* Active = GetAvatarRepresentation()) {
    if (IsValid(Active->GetProvider()) && IsLiveActor(Active->GetAvatar())) {
      // Repeating the same call returns the ready record unchanged. Any difference gives null and
      // leaves the active record in place.
      const bool bSame = Active->GetProvider() == Provider && Active->GetAvatar() == InAvatar &&
                         Active->GetExpectedPlacement() == ExpectedPlacement && !Active->IsPending();
      return bSame ? Active : nullptr;
    }
    // This also reaches a record still waiting for its spawn: it has no avatar yet, so it is
    // released and its request cancelled.
    Active->Release(false);
  }
  UQD_GurrowAvatarRepresentation* Representation = BeginRepresentation(Provider, ExpectedPlacement, nullptr);
  if (!Representation) return nullptr;
  // No request is involved, so binding and completion both happen within this call and the result
  // is either a ready record or null.
  if (Representation->BindAvatar(InAvatar)) Representation->CompleteWithAvatar(InAvatar);
  if (Representation->IsReleased() || !Representation->IsReady()) {
    Representation->Release(false);
    return nullptr;
  }
  return Representation;
}

void UQD_GurrowIdentityRuntimeData::ReleaseRepresentationFor(UQD_GurrowAvatarRepresentation* Representation, AActor* Actor) {
  // The actor must still be the current avatar, so an older actor leaving play cannot end the
  // representation of a newer one. It is not destroyed here, since the component calls this while
  // its owner is already ending play.
  if (IsValid(Representation) && GetAvatarRepresentation() == Representation && Actor && CurrentAvatar.Get() == Actor) {
    Representation->Release(false);
  }
}

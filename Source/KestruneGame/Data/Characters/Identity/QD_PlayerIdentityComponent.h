#pragma once
// UQD_PlayerIdentityComponent: binds a player to their player identity. It lives on the
// player controller; on the server it creates or finds the player's identity once the identity
// library is ready, gives it to the player state, makes the player's Druvel the identity's
// avatar, moves a first Druvel of the session to the identity's saved location, and keeps that
// location up to date while the Druvel lives. The owning client receives the identity.
//
// Every refresh reports why it did not attach; the waiting results are left by the events that
// request a new refresh (library ready or restored, identity initialised, pawn changed).

#include "Core/CoreMinimal.h"
#include "Core/Text.h"
#include "KestruneGame/Character/Customization/QD_CharacterCustomizationDescriptor.h"
#include "Object/Class.h"
#include "Object/Delegates.h"
#include "Object/SubclassOf.h"
#include "World/ActorComponent.h"
#include "World/TimerManager.h"

class APawn;
class APlayerController;
class APlayerState;
class UQD_GurrowAvatarRepresentation;
class UQD_GurrowIdentityRuntimeData;

enum class EQD_PlayerAttachmentResult : uint8 {
  Attached = 0,
  NotAuthority = 1,
  WaitingForLibrary = 2,
  WaitingForIdentity = 3,
  WaitingForPlayerPawn = 4,
  AvatarInUse = 5,
  Rejected = 6,
  Deferred = 7,
};
QD_DECLARE_ENUM(EQD_PlayerAttachmentResult)

// A customization the player committed, applied to the identity once the player is attached.
struct FQD_PlayerCustomizationRequest {
  QD_STRUCT(FQD_PlayerCustomizationRequest)
  FQD_CharacterCustomizationDescriptor Descriptor;
  FText DisplayName;
};

DECLARE_DYNAMIC_MULTICAST_DELEGATE_OneParam(FQD_OnRuntimeIdentityChanged, UQD_GurrowIdentityRuntimeData*, Identity);

class UQD_PlayerIdentityComponent : public UActorComponent {
  QD_CLASS(UQD_PlayerIdentityComponent, UActorComponent)

  UQD_PlayerIdentityComponent();

  void BeginPlay() override;
  void EndPlay(const EEndPlayReason::Type EndPlayReason) override;
  void TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction* ThisTickFunction) override;

  // Server: the controller's identity (the subsystem's); elsewhere the replicated one.
  UQD_GurrowIdentityRuntimeData* GetRuntimeIdentity() const;
  EQD_PlayerAttachmentResult RefreshAttachment();
  // Schedules RefreshAttachment for the next frame (server, once begun play).
  void RequestAttachmentRefresh();
  bool TryAttachCurrentPawn() { return RefreshAttachment() == EQD_PlayerAttachmentResult::Attached; }
  // The player state's controller refreshes its attachment; nothing without one.
  static void RequestAttachmentRefreshForPlayerState(const APlayerState* PlayerState);
  // A pawn of this controller has been attached once; saved locations no longer move it.
  bool HasAttached() const { return bHasAttached; }
  // Server: keeps a valid customization for the identity; applied at once when the identity
  // exists, else at the first attachment.
  bool CommitCustomization(const FQD_CharacterCustomizationDescriptor& Descriptor, const FText& DisplayName);

  void OnIdentityInitialized(UQD_GurrowIdentityRuntimeData* Identity);
  void OnPawnChanged(APawn* PreviousPawn, APawn* NewPawn);
  void OnRepresentationChanged(UQD_GurrowIdentityRuntimeData* Identity, UQD_GurrowAvatarRepresentation* Previous,
                               UQD_GurrowAvatarRepresentation* Current);
  void OnRep_RuntimeIdentity();

  FQD_OnRuntimeIdentityChanged OnRuntimeIdentityChanged;
  // The runtime data class of new player identities.
  TSubclassOf<UQD_GurrowIdentityRuntimeData> RuntimeIdentityClass;
  TObjectPtr<UQD_GurrowIdentityRuntimeData> RuntimeIdentity;
  FQD_PlayerCustomizationRequest PendingCustomization;

 private:
  APlayerController* GetAuthorityController() const;
  void SetRuntimeIdentity(UQD_GurrowIdentityRuntimeData* Identity);
  void RunScheduledRefresh();
  void CaptureControllerPawn();
  void UnbindAll();
  bool ApplyPendingCustomization(UQD_GurrowIdentityRuntimeData* Identity);

  bool bHasAttached = false;
  bool bRefreshing = false;
  FTimerHandle RefreshTimerHandle;
  FDelegateHandle SaveEventHandle;
  FDelegateHandle PawnChangedHandle;
};

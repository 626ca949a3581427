#pragma once
// UQD_GurrowIdentityRuntimeData: one identity at run time, a creature's or a player's. A
// replicated, saved sub-object of the identity library actor that holds the identity's
// description, placement, display name, customization, personal flags and last known world
// location, and points at the character that currently embodies it (its avatar).
//
// "Authority" below means the owning library actor is live and has the network authority;
// every Try operation returns false without effect otherwise.

#include <functional>

#include "KestruneGame/Character/Customization/QD_CharacterCustomizationDescriptor.h"
#include "Core/CoreMinimal.h"
#include "KestruneGame/Data/Characters/Identity/QD_BaseGurrowIdentityData.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentityTypes.h"
#include "Object/Delegates.h"
#include "QD_PersistentReference.h"
#include "QD_SpawnPointOwner.h"

class AActor;
class AQD_CharacterBase;
class UQD_GurrowAvatarRepresentation;
class UQD_GurrowIdentityRuntimeData;
class UQD_SpawnPointComponent;

DECLARE_DYNAMIC_MULTICAST_DELEGATE(FQD_OnGurrowDisplayNameChanged);
DECLARE_DYNAMIC_MULTICAST_DELEGATE_ThreeParams(FQD_OnGurrowAvatarChanged, UQD_GurrowIdentityRuntimeData*, IdentityRuntime,
                                               AActor*, PreviousAvatar, AActor*, NewAvatar);
DECLARE_DYNAMIC_MULTICAST_DELEGATE_ThreeParams(FQD_OnGurrowWorldPlacementStateChanged,
                                               UQD_GurrowIdentityRuntimeData*, IdentityRuntime,
                                               EQD_GurrowWorldPlacement, PreviousPlacement,
                                               EQD_GurrowWorldPlacement, NewPlacement);
DECLARE_DYNAMIC_MULTICAST_DELEGATE_OneParam(FQD_OnGurrowCurrentBedChanged, UQD_GurrowIdentityRuntimeData*, IdentityRuntime);
DECLARE_DYNAMIC_MULTICAST_DELEGATE_ThreeParams(FQD_OnGurrowAvatarRepresentationChanged,
                                               UQD_GurrowIdentityRuntimeData*, IdentityRuntime,
                                               UQD_GurrowAvatarRepresentation*, PreviousRepresentation,
                                               UQD_GurrowAvatarRepresentation*, NewRepresentation);

class UQD_GurrowIdentityRuntimeData : public UQD_SpawnPointOwner {
  QD_CLASS(UQD_GurrowIdentityRuntimeData, UQD_SpawnPointOwner)

  // ---- Queries ----
  FQD_GurrowIdentityDescription GetIdentityDescription() const { return IdentityDescription; }
  bool IsPlayerIdentity() const { return IdentityDescription.IdentityType == EQD_GurrowIdentityType::Player; }
  EQD_GurrowWorldPlacement GetWorldPlacementState() const;
  UQD_BaseGurrowIdentityData* GetBaseGurrowIdentityData() const { return BaseGurrowIdentityData.Get(); }
  AActor* GetCurrentAvatar() const { return CurrentAvatar.Get(); }
  std::optional<FQD_IdentityWorldLocation> GetSavedWorldLocation() const { return SavedWorldLocation.Value; }
  TArray<FName> GetPersonalFlags() const { return PersonalFlags; }
  const FText& GetDisplayName() const { return GurrowDisplayName; }
  UQD_GurrowAvatarRepresentation* GetAvatarRepresentation() const;
  // The bed through the reference registry; the server also needs the stamp taken when the bed
  // was confirmed, since a rebound reference names another registration.
  UQD_SpawnPointComponent* GetCurrentBedSpawnPoint() const;
  const std::optional<int64>& GetCurrentBedStamp() const { return CurrentBedStamp; }

  // ---- Operations ----
  // Keeps where the character stands, when it is this identity's avatar and has the authority.
  void CaptureWorldLocation(AActor* Character);
  bool TryRecordPersonalEvent(FName Event);
  bool TrySetCustomization(const FQD_CharacterCustomizationDescriptor& Customization);
  bool TrySetDisplayName(const FText& DisplayName);
  bool TrySetCampsiteSystemPlacementState() { return TrySetPlacement(EQD_GurrowWorldPlacement::CampsiteSystem); }
  bool TrySetNoAvatarPlacementState() { return TrySetPlacement(EQD_GurrowWorldPlacement::NoAvatar); }

  // Native: the character that embodies the identity from now on (none clears it); broadcasts
  // OnAvatarChanged when it changed and applies the customization to a new avatar.
  void SetCurrentAvatar(AActor* Avatar);
  // Clears the current avatar when it is Actor; whether it was.
  bool ClearAvatarIfCurrent(AActor* Actor);
  // Client: the replicated character of this identity becomes its avatar.
  bool AttachClientAvatar(AActor* Actor);
  // Applies the customization to the current avatar, when both are usable.
  void ApplyCustomization() const;
  // The library actor (the outer) is live and has the network authority.
  bool HasIdentityAuthority() const;
  void ClearCurrentBed();
  // The bed follows a confirmed offer; broadcasts when the GUID or stamp differs.
  void SetCurrentBed(const FQD_PersistentReference& Bed, int64 Stamp);

  // ---- Avatar representations ----
  // Server: spawns a new avatar for the provider; null when refused.
  UQD_GurrowAvatarRepresentation* TryBeginAvatarRepresentation(UObject* Provider, EQD_GurrowWorldPlacement ExpectedPlacement,
                                                               const FTransform& SpawnTransform);
  // Server: a player's pawn becomes the avatar of the player's identity.
  UQD_GurrowAvatarRepresentation* TryBeginExistingAvatarRepresentation(UObject* Provider,
                                                                       EQD_GurrowWorldPlacement ExpectedPlacement,
                                                                       AActor* Avatar);
  using FRepresentationCompletion = std::function<void(UQD_GurrowAvatarRepresentation*, AActor*)>;
  UQD_GurrowAvatarRepresentation* BeginRepresentation(UObject* Provider, EQD_GurrowWorldPlacement ExpectedPlacement,
                                                      FRepresentationCompletion Completion);
  // Releases Representation without destroying when it is the active one and Actor the avatar.
  void ReleaseRepresentationFor(UQD_GurrowAvatarRepresentation* Representation, AActor* Actor);
  // Releases the active representation, destroying its avatar; true when there was one.
  bool ReleaseActiveRepresentation(bool bDestroyAvatar);

  // ---- Replication handlers ----
  void OnRep_IdentityDescription();
  void OnRep_WorldPlacementState(const FQD_GurrowWorldPlacementState& PreviousPlacementState);
  void OnRep_DisplayName();
  void OnRep_Customization();
  void OnRep_CurrentBed();

  // ---- Reflected state ----
  FQD_GurrowIdentityDescription IdentityDescription;
  FQD_GurrowWorldPlacementState WorldPlacementState;
  FText GurrowDisplayName;
  FQD_CharacterCustomizationDescriptor GurrowCustomization;
  FQD_OnGurrowAvatarChanged OnAvatarChanged;
  FQD_OnGurrowDisplayNameChanged OnDisplayNameChanged;
  FQD_OnGurrowWorldPlacementStateChanged OnWorldPlacementStateChanged;
  FQD_OnGurrowCurrentBedChanged OnCurrentBedChanged;
  FQD_OnGurrowAvatarRepresentationChanged OnAvatarRepresentationChanged;
  FQD_IdentitySavedLocation SavedWorldLocation;
  TArray<FName> PersonalFlags;
  TWeakObjectPtr<UQD_BaseGurrowIdentityData> BaseGurrowIdentityData;
  TWeakObjectPtr<AActor> CurrentAvatar;
  FQD_PersistentReference CurrentBedReference;
  TObjectPtr<UQD_GurrowAvatarRepresentation> ActiveAvatarRepresentation;

 private:
  friend class UQD_GurrowAvatarRepresentation;
  std::optional<int64> CurrentBedStamp;
  bool TrySetPlacement(EQD_GurrowWorldPlacement Target);
};

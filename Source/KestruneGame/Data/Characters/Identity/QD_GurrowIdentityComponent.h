#pragma once
// UQD_GurrowIdentityComponent: sits on every character that can embody an identity. It holds
// the identity the character embodies and replicates it; the server sets it when the character
// becomes the identity's avatar, and each client attaches its replica once the identity library
// is ready and knows the identity. A character whose class requires an identity stays hidden
// and without collision on clients until then, and is destroyed on the server when it was
// spawned without one.

#include "KestruneGame/Character/QD_CharacterActorComponent.h"
#include "Core/CoreMinimal.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentityTypes.h"
#include "Object/Delegates.h"

class UQD_GurrowAvatarRepresentation;
class UQD_GurrowIdentityRuntimeData;

DECLARE_DYNAMIC_MULTICAST_DELEGATE_OneParam(FQD_OnIdentityRuntimeChanged, UQD_GurrowIdentityRuntimeData*, RuntimeIdentity);

class UQD_GurrowIdentityComponent : public UQD_CharacterActorComponent {
  QD_CLASS(UQD_GurrowIdentityComponent, UQD_CharacterActorComponent)

  UQD_GurrowIdentityComponent();

  void BeginPlay() override;
  void EndPlay(const EEndPlayReason::Type EndPlayReason) override;
  void OnOwnerPostInitializeComponents() override;

  // The identity when the owner is its current avatar, else null.
  UQD_GurrowIdentityRuntimeData* GetAttachedIdentityRuntimeData() const;
  UQD_GurrowIdentityRuntimeData* GetIdentityRuntimeData() const { return GetAttachedIdentityRuntimeData(); }
  // The attached identity's description, else CharacterIdentity.
  FQD_GurrowIdentityDescription GetIdentityDescription() const;
  void SetIdentity(const FQD_GurrowIdentityDescription& InCharacterIdentity) { CharacterIdentity = InCharacterIdentity; }
  // The attached identity's display name; empty without one.
  FText GetIdentityDisplayName() const;

  bool IsOwnerCurrentAvatar() const;
  // Server: the owner embodies Identity from now on (the same identity may be set again).
  bool SetIdentityRuntime(UQD_GurrowIdentityRuntimeData* Identity, UQD_GurrowAvatarRepresentation* Representation = nullptr);
  // Client: attaches the replica to its identity once the library knows it.
  bool TryAttach();
  // Runs once the owner is the identity's avatar: the data's avatar set-up, the events, and on a
  // client the owner's held-back network initialisation.
  void FinishAttach();
  // Called by the character's PostNetInit on clients: true holds the initialisation back.
  bool DeferPostNetInit();
  bool HasDeferredPostNetInit() const { return bPostNetInitDeferred; }

  void OnRep_IdentityRuntime(const TObjectPtr<UQD_GurrowIdentityRuntimeData>& PreviousIdentityRuntime);
  void OnIdentityLibraryReady();
  bool OnIdentityRuntimeInitialized(UQD_GurrowIdentityRuntimeData* InitializedIdentityRuntime);
  // Script event.
  virtual void ReceiveIdentityUpdated() {}

  FQD_OnIdentityRuntimeChanged OnIdentityRuntimeChanged;
  // A character of this class must not exist without an identity.
  bool bRequiresIdentityForSpawn = false;
  FQD_GurrowIdentityDescription CharacterIdentity;
  TObjectPtr<UQD_GurrowIdentityRuntimeData> IdentityRuntime;
  // Server only: the representation that made the owner the identity's avatar.
  TWeakObjectPtr<UQD_GurrowAvatarRepresentation> AvatarRepresentation;

 private:
  void OnIdentityRuntimeInitializedEvent(UQD_GurrowIdentityRuntimeData* InitializedIdentityRuntime);
  void UnbindSubsystemEvents();
  void BindInitialized();

  bool bPostNetInitDeferred = false;
  bool bSavedHidden = false;
  bool bSavedCollisionEnabled = true;
};

#pragma once
// The game's ability system component: it grants what its data asset names once, on the
// authority, and reactivates its on-spawn abilities when a client is ready.

#include "Abilities/AbilitySystemComponent.h"
#include "KestruneGame/Core/QD_ActorComponent.h"
#include "KestruneGame/GAS/AbilitySystemComponentDataAsset.h"

class UKestruneAbilitySystemComponent : public UAbilitySystemComponent, public IQD_ActorComponentInterface {
  QD_CLASS(UKestruneAbilitySystemComponent, UAbilitySystemComponent)

  UKestruneAbilitySystemComponent();

  // True only the first time, on the authority.
  bool InitializeFromDataAssetOnce();
  void ReactivateOnSpawnAbilities() { ++ReactivationCount; }
  bool HasInitializedFromDataAsset() const { return bInitializedFromDataAsset; }

  // Grants the abilities, effects and attribute sets of the data asset's ability sets and adds
  // its default block tags; once, on the authority. False when nothing was granted.
  bool GrantDefaultAbilitySets();
  // Finds the owner's ability data asset once and keeps it; whether there is one.
  bool CacheAbilitySystemDataAsset();
  // The game component interface: its settings asset is the ability data asset.
  bool CacheDataAsset() override { return CacheAbilitySystemDataAsset(); }
  void OnOwnerPreInitializeComponents() override {}
  void OnOwnerPostInitializeComponents() override {}
  UAbilitySystemComponentDataAsset* GetAbilitySystemDataAsset() const { return AbilitySystemDataAsset.Get(); }
  const FGameplayTagContainer& GetDefaultBlockTags() const { return DefaultBlockTags; }
  bool HasGrantedDefaultAbilitySets() const { return bDefaultAbilitySetsGranted; }
  int32 GetReactivationCount() const { return ReactivationCount; }

  // ---- Ability input ----
  // Input bound to abilities arrives as tags between frames: a press queues the specs whose
  // dynamic tags hold exactly that tag as pressed and held, a release as released.
  void HandleInputTagPressed(const FGameplayTag& InputTag);
  void HandleInputTagReleased(const FGameplayTag& InputTag);
  // The frame's pass over the queued input, driven once per input frame by the player
  // controller: activates, forwards presses and releases, and empties the frame's queues.
  void ProcessAbilityInput(float DeltaTime, bool bGamePaused);
  void ClearAbilityInput();
  void AbilitySpecInputPressed(FGameplayAbilitySpec& Spec) override;
  void AbilitySpecInputReleased(FGameplayAbilitySpec& Spec) override;
  const FGameplayTagContainer& GetHeldInputTags() const { return HeldInputTags; }

 private:
  bool bInitializedFromDataAsset = false;
  bool bDefaultAbilitySetsGranted = false;
  TObjectPtr<UAbilitySystemComponentDataAsset> AbilitySystemDataAsset;
  FGameplayTagContainer DefaultBlockTags;
  int32 ReactivationCount = 0;

  TArray<FGameplayAbilitySpecHandle> HeldInputHandles;
  TArray<FGameplayAbilitySpecHandle> PressedInputHandles;
  TArray<FGameplayAbilitySpecHandle> ReleasedInputHandles;
  TArray<FGameplayAbilitySpecHandle> HandlesToActivate;
  FGameplayTagContainer HeldInputTags;
  // Tags pressed during the frame; kept to those still held at the end of each pass.
  FGameplayTagContainer FrameInputTags;
};

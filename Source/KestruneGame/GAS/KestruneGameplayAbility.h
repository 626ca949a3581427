/*
 * Declares the ability base, the costs it can carry and the input action type it is bound through.
 * Costs are objects with a check step and a pay step, each with a native and a script half, which
 * the ability calls in turn. Engine callbacks for input, giving and removal are passed on to empty
 * virtual events that subclasses or scripts fill in. Tick settings and input bindings are stored
 * here, while the target-data members record the one binding that is active at a time.
 */
#pragma once
// UKestruneGameplayAbility: the game's ability base. Its activation policy says how input
// starts it; it has script events for pressed, held and released input, timed ticking, extra
// instanced costs, input bindings per input tag, target-data plumbing between client and
// server, and access to the inventory item that granted it.

#include <optional>

#include "Abilities/AbilitySystemComponent.h"
#include "Abilities/GameplayAbility.h"
#include "Core/Text.h"
#include "Input/InputAction.h"
#include "Object/Class.h"
#include "Tags/GameplayTagContainer.h"

class APawn;
class UQD_InventoryItemInstance;
class UKestruneGameplayAbility;

// Within the ability class OnSpawn alone has an effect, in OnControllerChanged_Response; the
// policy is otherwise handed out by GetActivationPolicy. The order matters, because the reflection
// entries number these by hand from 0 to 3.
enum class EKestruneAbilityActivationPolicy : uint8 { OnInputTriggered, WhileInputActive, OnSpawn, OnGive };
QD_DECLARE_ENUM(EKestruneAbilityActivationPolicy)

// An input action that names the input tag an ability's input is bound under.
class UQD_AbilityInputAction : public UInputAction {
  QD_CLASS(UQD_AbilityInputAction, UInputAction)
 public:
  // IsInputBound uses this tag as the key into InputBindings, so changing it after binding makes
  // the lookup miss.
  FGameplayTag InputTag;
};

// An extra cost an ability pays besides its cost effect.
class UQD_AbilityCost : public UObject {
  QD_CLASS(UQD_AbilityCost, UObject)
 public:
  // Should leave everything unchanged, since passing does not mean that the ability goes on to
  // pay. The base version passes, so a subclass that pays without a test needs no override.
  virtual bool CheckCost(const UKestruneGameplayAbility* Ability, const FGameplayAbilitySpecHandle& Handle,
                         const FGameplayAbilityActorInfo* ActorInfo, FGameplayTagContainer* OptionalRelevantTags) const {
    return true;
  }
  // Unlike the check it is not const, so a cost may keep state of its own. The result is not
  // reported back: a payment that cannot be made goes unnoticed by the ability.
  virtual void ApplyCost(const UKestruneGameplayAbility* Ability, const FGameplayAbilitySpecHandle& Handle,
                         const FGameplayAbilityActorInfo* ActorInfo, const FGameplayAbilityActivationInfo& ActivationInfo) {}
  // Script events.
  virtual bool ReceiveCheckCost(const UKestruneGameplayAbility* Ability, const FGameplayAbilitySpecHandle& Handle,
                                const FGameplayAbilityActorInfo& ActorInfo) const {
    return true;
  }
  // Runs right after the native ApplyCost, and is skipped with it when an on-hit cost finds no
  // hit.
  virtual void ReceiveApplyCost(const UKestruneGameplayAbility* Ability, const FGameplayAbilitySpecHandle& Handle,
                                const FGameplayAbilityActorInfo& ActorInfo) {}

  // Read when paying, not when checking. The hit test answers false without authority, so a cost
  // with this flag is paid on the server alone.
  bool bOnlyApplyCostOnHit = false;
};

// Pays with stat tag stacks of the item that granted the ability.
class UQD_AbilityCost_ItemTagStack : public UQD_AbilityCost {
  QD_CLASS(UQD_AbilityCost_ItemTagStack, UQD_AbilityCost)
 public:
  UQD_AbilityCost_ItemTagStack();
  bool CheckCost(const UKestruneGameplayAbility* Ability, const FGameplayAbilitySpecHandle& Handle,
                 const FGameplayAbilityActorInfo* ActorInfo, FGameplayTagContainer* OptionalRelevantTags) const override;
  void ApplyCost(const UKestruneGameplayAbility* Ability, const FGameplayAbilitySpecHandle& Handle,
                 const FGameplayAbilityActorInfo* ActorInfo, const FGameplayAbilityActivationInfo& ActivationInfo) override;
  // Stacks needed and removed at the ability's level, truncated toward zero.
  int32 GetNeededStacks(const UKestruneGameplayAbility* Ability) const;

  // Evaluated at the ability's level each time stacks are checked or removed, so it can grow with
  // the level.
  FScalableFloat Quantity = 1.f;
  FGameplayTag Tag;
  // Put into the caller's container when the check fails. The constructor sets the general cost
  // failure tag; an invalid tag adds nothing.
  FGameplayTag FailureTag;
};

// Passes the game's own ability type and fires after the base class has finished ending, whereas
// BindToEndAbility listens to the base class's OnGameplayAbilityEnded.
DECLARE_MULTICAST_DELEGATE_OneParam(FOnPostGameplayAbilityEnded, UKestruneGameplayAbility*);

class UKestruneGameplayAbility : public UGameplayAbility {
  QD_CLASS(UKestruneGameplayAbility, UGameplayAbility)

 public:
  EKestruneAbilityActivationPolicy GetActivationPolicy() const { return ActivationPolicy; }

  // ---- Engine overrides ----
  bool CheckCost(const FGameplayAbilitySpecHandle& Handle, const FGameplayAbilityActorInfo& ActorInfo,
                 FGameplayTagContainer* OptionalRelevantTags = nullptr) const override;
  void ApplyCost(const FGameplayAbilitySpecHandle& Handle, const FGameplayAbilityActorInfo& ActorInfo,
                 const FGameplayAbilityActivationInfo& ActivationInfo) const override;
  // The arguments stop here, as the script event takes none; an override of OnInputPressed has to
  // read the current activation from the ability itself.
  void InputPressed(const FGameplayAbilitySpecHandle& Handle, const FGameplayAbilityActorInfo& ActorInfo,
                    const FGameplayAbilityActivationInfo& ActivationInfo) override {
    OnInputPressed();
  }
  void InputReleased(const FGameplayAbilitySpecHandle& Handle, const FGameplayAbilityActorInfo& ActorInfo,
                     const FGameplayAbilityActivationInfo& ActivationInfo) override {
    OnInputReleased();
  }
  void OnGiveAbility(const FGameplayAbilityActorInfo* ActorInfo, const FGameplayAbilitySpec& Spec) override;
  void OnRemoveAbility(const FGameplayAbilityActorInfo* ActorInfo, const FGameplayAbilitySpec& Spec) override {
    ReceiveOnRemoveAbility(Spec);
  }
  // Also drops the target-data binding, so an override that skips this version leaves the delegate
  // bound.
  void EndAbility(const FGameplayAbilitySpecHandle& Handle, const FGameplayAbilityActorInfo& ActorInfo,
                  const FGameplayAbilityActivationInfo& ActivationInfo, bool bReplicateEndAbility,
                  bool bWasCancelled) override;

  // ---- New virtuals ----
  // Whether a trigger with this tag would activate the ability (script-overridable).
  virtual bool GetWouldActivateTrigger(const FGameplayTag& Tag) const { return GetWouldActivateTrigger_Implementation(Tag); }
  // False by default, so FindInputAction passes over an ability as the receiver of another's
  // trigger until a subclass says otherwise.
  virtual bool GetWouldActivateTrigger_Implementation(const FGameplayTag& Tag) const { return false; }
  // Each input frame the ability's input stays held while it is active.
  virtual void InputHeld(const FGameplayAbilitySpecHandle& Handle, const FGameplayAbilityActorInfo& ActorInfo,
                         const FGameplayAbilityActivationInfo& ActivationInfo) {
    OnInputHeld();
  }

  // ---- Script events ----
  virtual void OnInputPressed() {}
  virtual void OnInputReleased() {}
  virtual void OnInputHeld() {}
  // InputPressed, InputReleased and InputHeld raise the three plain events above and not these tag
  // variants.
  virtual void OnInputPressedByTags(const FGameplayTagContainer& InInputTagContainer) {}
  virtual void OnInputReleasedByTags(const FGameplayTagContainer& InInputTagContainer) {}
  virtual void OnInputHeldByTags(const FGameplayTagContainer& InInputTagContainer) {}
  virtual void ReceiveOnGiveAbility(const FGameplayAbilityActorInfo& ActorInfo, const FGameplayAbilitySpec& Spec) {}
  virtual void ReceiveOnRemoveAbility(const FGameplayAbilitySpec& Spec) {}
  // Raised last in OnTargetDataReady, when the data has already been forwarded and consumed.
  virtual void ReceiveOnTargetDataReady(const FGameplayAbilityTargetDataHandle& Data, FGameplayTag Tag) {}
  virtual void ReceiveTickAbility(float DeltaTime) {}

  // ---- Reflected functions ----
  void AddAbilityTrigger(FGameplayTag Tag, EGameplayAbilityTriggerSource SourceType);
  bool HasAbilityTrigger(FGameplayTag Tag, EGameplayAbilityTriggerSource SourceType) const;
  // This and the functions below add to the tag containers of the object they are called on, and
  // offer no way to take a tag out again.
  void AddActivationBlockedTag(FGameplayTag Tag) { ActivationBlockedTags.AddTag(Tag); }
  void AddActivationOwnedTag(FGameplayTag Tag) { ActivationOwnedTags.AddTag(Tag); }
  void AddActivationRequiredTag(FGameplayTag Tag) { ActivationRequiredTags.AddTag(Tag); }
  void AddCancelAbilitiesWithTag(FGameplayTag Tag) { CancelAbilitiesWithTag.AddTag(Tag); }
  void AddSourceBlockedTag(FGameplayTag Tag) { SourceBlockedTags.AddTag(Tag); }
  void AddSourceRequiredTag(FGameplayTag Tag) { SourceRequiredTags.AddTag(Tag); }
  void AddTargetBlockedTag(FGameplayTag Tag) { TargetBlockedTags.AddTag(Tag); }
  void AddTargetRequiredTag(FGameplayTag Tag) { TargetRequiredTags.AddTag(Tag); }
  // Returns a copy, so tags added to the result do not reach the ability.
  FGameplayTagContainer GetAbilityTagsContainer() const { return AbilityTags; }
  // Empty when the ability has no current spec, so callers must test the result before use.
  std::optional<FGameplayAbilitySpec> GetAbilitySpec() const;
  // Reduces the activation's prediction key to its plain number, which scripts can store and
  // compare.
  int32 GetCurrentPredictionKey() const { return GetCurrentActivationInfo().GetActivationPredictionKey().Current; }
  const FText GetDisplayName() const { return DisplayName; }
  bool GetIsActive() const { return IsActive(); }
  float GetTickInterval() const { return TickInterval; }
  uint8 K2_GetInstancingPolicy() const { return static_cast<uint8>(GetInstancingPolicy()); }
  uint8 K2_GetNetExecutionPolicy() const { return static_cast<uint8>(GetNetExecutionPolicy()); }
  uint8 K2_GetReplicationPolicy() const { return static_cast<uint8>(GetReplicationPolicy()); }
  // Gives back no handle, so the caller cannot undo the binding.
  void BindToEndAbility(UObject* Object, FName FunctionName);
  // Call it while the ability is active: it binds under the current spec handle and activation
  // key, and a later call replaces the earlier binding.
  void BindToAbilityTargetDelegate();
  void SendTargetDataToServer(const FGameplayAbilityTargetDataHandle& InData, const FGameplayTag InEventTag);
  // Controllers are actors here (the platform has no controller base of its own).
  void OnControllerChanged_Response(APawn* Pawn, AActor* OldController, AActor* NewController);
  // Null when nothing matches. The result comes from tags, bindings and triggers, not from the
  // AbilityInputAction field.
  UInputAction* FindInputAction() const;
  bool IsInputBound(const UInputAction* InInputAction) const;
  UQD_InventoryItemInstance* TryGetAssociatedItem() const;
  float GetStatTagStackCount(FGameplayTag Tag) const;
  void AddStatTagStack(FGameplayTag Tag, float StackCount);
  void RemoveStatTagStack(FGameplayTag Tag, float StackCount);

  // Target data arrived (locally, or from the client on the server).
  void OnTargetDataReady(const FGameplayAbilityTargetDataHandle& InData, FGameplayTag ApplicationTag);

  // ---- Ticking and input bindings (kept by the component) ----
  struct FInputBinding {
    // Weak, so a binding does not keep the action loaded and may resolve to null.
    TWeakObjectPtr<UInputAction> Action;
    int32 Handle = 0;
  };
  // Hands out the real map, so what the caller adds or removes is seen at once by IsInputBound and
  // FindInputAction.
  TMap<FGameplayTag, TArray<FInputBinding>>& GetInputBindings() { return InputBindings; }
  const TMap<FGameplayTag, TArray<FInputBinding>>& GetInputBindings() const { return InputBindings; }
  float NextTickTime = 0.f;

  FOnPostGameplayAbilityEnded OnPostGameplayAbilityEnded;
  float TickInterval = 0.f;
  TObjectPtr<UQD_AbilityInputAction> AbilityInputAction;
  EKestruneAbilityActivationPolicy ActivationPolicy = EKestruneAbilityActivationPolicy::OnInputTriggered;
  // Order counts: costs are checked and paid from first to last, and the first that fails decides
  // which failure tag is reported.
  TArray<TObjectPtr<UQD_AbilityCost>> AdditionalCosts;
  bool ShouldTick = false;
  bool ShouldTickWhileInactive = false;
  FText DisplayName;
  FGameplayTag ShownUITag;

  void AddReferencedObjects(FReferenceCollector& Collector) override;

 private:
  // Visited is shared by the whole recursion and grows as abilities are asked; callers outside use
  // FindInputAction, which supplies an empty one.
  UInputAction* FindInputActionGuarded(TArray<const UKestruneGameplayAbility*>& Visited) const;
  bool DidActivationHit(const FGameplayAbilitySpecHandle& Handle, const FGameplayAbilityActorInfo& ActorInfo,
                        const FGameplayAbilityActivationInfo& ActivationInfo) const;

  // Keyed by input tag. One tag can hold several bindings, and FindInputAction takes the first
  // whose action still exists.
  TMap<FGameplayTag, TArray<FInputBinding>> InputBindings;
  // Valid exactly while a target-data binding is recorded; both the rebind and EndAbility test it
  // before removing anything.
  FDelegateHandle TargetDataDelegateHandle;
  // This and the key below are meaningful while the delegate handle is valid. They must be set
  // together and not changed while bound, or the removal would look in the wrong delegate.
  FGameplayAbilitySpecHandle TargetDataBoundHandle;
  FPredictionKey TargetDataBoundKey;
};

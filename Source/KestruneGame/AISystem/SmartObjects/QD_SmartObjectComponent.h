#pragma once
// Smart objects with activities. A definition's slots list behaviour definitions; those of class
// UQD_SmartObjectActivityDefinition are activities. For every pair of slot and activity the
// server's component creates one activity context, which replicates to clients as a sub-object
// of the component; both sides index the contexts by slot. The activity task looks its context
// up here. The game's smart-object subsystem exists on servers and standalone games only.

#include "AI/SmartObjectComponent.h"
#include "AI/SmartObjectSubsystem.h"
#include "AI/StateTree.h"
#include "Object/SoftObjectPath.h"

class UQD_ActivityContext;

class UQD_SmartObjectActivityDefinition : public USmartObjectBehaviorDefinition {
  QD_CLASS(UQD_SmartObjectActivityDefinition, USmartObjectBehaviorDefinition)

  // The world of the outer chain (the definition's asset has none, so the caller's world is
  // asked through the object that holds it); none when no outer has one.
  UWorld* GetWorld() const override;

  const FGameplayTag& GetActivityTag() const { return ActivityTag; }
  const FStateTreeReference& GetStateTree() const { return StateTree; }
  const FSmartObjectUserCapsuleParams& GetSmartObjectUserCapsuleParams() const { return SmartObjectUserCapsuleParams; }
  TSubclassOf<USmartObjectSlotValidationFilter> GetSmartObjectSlotValidationFilter() const { return SmartObjectSlotValidationFilter; }

  // A new context whose outer is InOwner; subclasses make their own.
  virtual UQD_ActivityContext* OnCreateActivityContext(UObject* InOwner);
  // Script event without a native caller.
  virtual bool VerifySetup(const TSoftClassPtr<AActor>& InClassActorPtr) const { return false; }

  FGameplayTag ActivityTag;
  FStateTreeReference StateTree;
  FSmartObjectUserCapsuleParams SmartObjectUserCapsuleParams;
  TSubclassOf<USmartObjectSlotValidationFilter> SmartObjectSlotValidationFilter;
};

class UQD_SmartObjectDefinition : public USmartObjectDefinition {
  QD_CLASS(UQD_SmartObjectDefinition, USmartObjectDefinition)
};

class UQD_SmartObjectSubsystem : public USmartObjectSubsystem {
  QD_CLASS(UQD_SmartObjectSubsystem, USmartObjectSubsystem)
  bool ShouldCreateSubsystem(UObject* Outer) const override;
};

class UQD_SmartObjectComponent : public USmartObjectComponent {
  QD_CLASS(UQD_SmartObjectComponent, USmartObjectComponent)

  UQD_SmartObjectComponent();

  void BeginPlay() override;
  void EndPlay(const EEndPlayReason::Type EndPlayReason) override;

  UQD_ActivityContext* GetActivityContext(const FSmartObjectSlotHandle& SlotHandle,
                                          const UQD_SmartObjectActivityDefinition* SmartObjectTaskDefinition) const;
  TArray<UQD_ActivityContext*> GetActivityContextsByTag(const FGameplayTag& InActivityTag) const;
  TArray<UQD_SmartObjectActivityDefinition*> GetActivityDefinitions() const;
  TArray<UQD_SmartObjectActivityDefinition*> GetActivityDefinitionsBySlotHandle(const FSmartObjectSlotHandle& SlotHandle) const;
  TArray<UQD_SmartObjectActivityDefinition*> GetActivityDefinitionsByTag(const FGameplayTag& InActivityTag) const;
  bool GetActivityDefinitionsByTagAndSlotHandle(TArray<UQD_SmartObjectActivityDefinition*>& OutArray,
                                                const FSmartObjectSlotHandle& SlotHandle,
                                                const FGameplayTagContainer& InTagContainer) const;
  TArray<UQD_ActivityContext*> GetAllActivityContexts() const;
  bool GetSmartObjectSlotHandles(TArray<FSmartObjectSlotHandle>& OutHandles) const;
  int32 GetTotalSlots() const { return Num(ActivityContextsBySlot); }

  // Hands a definition to a component placed without one (after begin play it registers).
  void RegisterSmartObjectDefinitionToSubsystem(USmartObjectDefinition* InDefinition);
  void OnRep_ActivityContexts();

  // Script events, raised by the activity task.
  virtual void ActivityContextClaimed(UQD_ActivityContext* InActivityContext) {}
  virtual void ActivityContextUnclaimed(UQD_ActivityContext* InActivityContext) {}

  TSubclassOf<USmartObjectSlotValidationFilter> ValidationFilter;
  FSmartObjectUserCapsuleParams UserCapsuleParams;
  TArray<TObjectPtr<UQD_ActivityContext>> ActivityContexts;

 protected:
  friend class UQD_UseActivityDefinitionStateTree;
  FSmartObjectClaimHandle MarkSlotAsClaimed(FSmartObjectSlotHandle Slot, AActor* UserActor);
  bool MarkSlotAsFree(FSmartObjectClaimHandle ClaimHandle);
  virtual bool GetIsOwnerActive() const { return false; }
  // Registration, on the server only; creates the contexts on the first success.
  void RegisterToSubsystem() override;

 private:
  void CreateActivityContexts();
  UQD_ActivityContext* CreateActivityContext(UQD_SmartObjectActivityDefinition* Definition, const FSmartObjectSlotHandle& Slot);
  void RebuildActivityContextsBySlot();

  TMap<FSmartObjectSlotHandle, TArray<TWeakObjectPtr<UQD_ActivityContext>>> ActivityContextsBySlot;
  bool bRegisteredToSubsystem = false;
};

#pragma once
// Gameplay interactions: a user runs a state tree on a claimed smart-object slot. The schema
// names what such trees are given ("Actor", the user; "SmartObjectActor", the object's owner;
// the claim, the entrance and the abort context as structs), the slot's user data records who
// is in the slot, and the abort context says why a run was stopped from outside.

#include "AI/SmartObjectTypes.h"
#include "AI/StateTree.h"

enum class EGameplayInteractionAbortReason : uint8 { Unset = 0, ExternalAbort = 1, InternalAbort = 2 };

struct FGameplayInteractionAbortContext {
  QD_STRUCT(FGameplayInteractionAbortContext)
  EGameplayInteractionAbortReason Reason = EGameplayInteractionAbortReason::Unset;
};

// The slot's run-time state item that holds its current user.
struct FGameplayInteractionSlotUserData : FSmartObjectSlotStateData {
  QD_STRUCT_DERIVED(FGameplayInteractionSlotUserData, FSmartObjectSlotStateData)
  TWeakObjectPtr<AActor> UserActor;
};

class UGameplayInteractionStateTreeSchema : public UStateTreeSchema {
  QD_CLASS(UGameplayInteractionStateTreeSchema, UStateTreeSchema)
  UGameplayInteractionStateTreeSchema();
  UClass* GetContextActorClass() const { return ContextActorClass.Get(); }
  UClass* GetSmartObjectActorClass() const { return SmartObjectActorClass.Get(); }

 protected:
  TSubclassOf<AActor> ContextActorClass;
  TSubclassOf<AActor> SmartObjectActorClass;
};

// Resolves external data of a tree for Actor: world subsystems of its world, the actor itself
// or one of its components, by class.
bool CollectInteractionExternalData(const AActor* Actor, const TArray<FStateTreeExternalDataDesc>& Descs,
                                    TArray<UObject*>& OutData);

#pragma once
// The game's ability target data: a climb hold, an interactable, an inventory stack and a
// ranged shot, each carried in a handle entry. Every kind writes and reads its own network
// form (the fields in a fixed order, raw, through the connection's package map for objects)
// and reports a short or malformed read as a failure.

#include "Abilities/GameplayAbilityTargetTypes.h"
#include "Core/Math/Transform.h"
#include "KestruneGame/Inventory/QD_InventoryComponent.h"

class FBitArchive;
class FNetPackageMap;
class AActor;
class UPhysicalMaterial;
class UStaticMesh;

struct FQD_ClimbData {
  QD_STRUCT(FQD_ClimbData)
  FVector ClimbPosition = FVector::ZeroVector;
  FVector ClimbNormal = FVector::ZeroVector;
  float ClimbDifficulty = 0.f;
  TObjectPtr<UPhysicalMaterial> PhysicalMaterial;
};

struct FQD_InteractableComponentTargetData {
  QD_STRUCT(FQD_InteractableComponentTargetData)
  TObjectPtr<UStaticMesh> StaticMesh;
  FVector Location = FVector::ZeroVector;
};

struct FQD_InteractableTargetData {
  QD_STRUCT(FQD_InteractableTargetData)
  TObjectPtr<AActor> InteractableActor;
  FQD_InteractableComponentTargetData InteractableComponentTargetData;
};

// Target data of ranged fire: where the shot aims and how it flies.
struct alignas(16) FQD_RangedFireTargetData {
  QD_STRUCT(FQD_RangedFireTargetData)
  FTransform TargetedAim;
  float ProjectileLaunchSpeed = 0.f;
  float ZeroDropTime = 0.f;
  float ChargeAmount = 0.f;
};

struct FGameplayAbilityTargetData_ClimbData : public FGameplayAbilityTargetData {
  QD_STRUCT_DERIVED(FGameplayAbilityTargetData_ClimbData, FGameplayAbilityTargetData)
  FQD_ClimbData Data;
  bool NetSerialize(FBitArchive& Ar, FNetPackageMap* Map, bool& bOutSuccess);
};

struct FGameplayAbilityTargetData_InteractableData : public FGameplayAbilityTargetData {
  QD_STRUCT_DERIVED(FGameplayAbilityTargetData_InteractableData, FGameplayAbilityTargetData)
  FQD_InteractableTargetData Data;
  bool NetSerialize(FBitArchive& Ar, FNetPackageMap* Map, bool& bOutSuccess);
};

struct FGameplayAbilityTargetData_InventoryItemTarget : public FGameplayAbilityTargetData {
  QD_STRUCT_DERIVED(FGameplayAbilityTargetData_InventoryItemTarget, FGameplayAbilityTargetData)
  FQD_InventoryItemTargetData Data;
  FString ToString() const override { return FString("FGameplayAbilityTargetData_InventoryItemEntry"); }
  bool NetSerialize(FBitArchive& Ar, FNetPackageMap* Map, bool& bOutSuccess);
  // The stack must lie in an inventory of the component's own actor (owner or avatar), and the
  // count within what that inventory holds of the instance.
  bool IsAcceptableFromPeer(const UAbilitySystemComponent& Receiver) const override;
  // The same rule for an instigator actor (what abilities check before acting on a stack).
  static bool IsStackOwnedBy(const FQD_InventoryItemTargetData& Data, const AActor* Instigator, const AActor* Avatar);
};

struct FGameplayAbilityTargetData_RangedFireTarget : public FGameplayAbilityTargetData {
  QD_STRUCT_DERIVED(FGameplayAbilityTargetData_RangedFireTarget, FGameplayAbilityTargetData)
  FQD_RangedFireTargetData Data;
  FString ToString() const override;
  bool NetSerialize(FBitArchive& Ar, FNetPackageMap* Map, bool& bOutSuccess);
};

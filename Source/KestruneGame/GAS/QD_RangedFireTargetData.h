#pragma once
// Target data of ranged fire: where the shot aims and how it flies.

#include "Abilities/GameplayAbilityTargetTypes.h"
#include "Core/Math/Transform.h"

struct FQD_RangedFireTargetData {
  QD_STRUCT(FQD_RangedFireTargetData)

  FTransform TargetedAim;
  float ProjectileLaunchSpeed = 0.f;
  float ZeroDropTime = 0.f;
  float ChargeAmount = 0.f;
};

struct FGameplayAbilityTargetData_RangedFireTarget : public FGameplayAbilityTargetData {
  QD_STRUCT_DERIVED(FGameplayAbilityTargetData_RangedFireTarget, FGameplayAbilityTargetData)

  FQD_RangedFireTargetData Data;

  FString ToString() const override;
};

/*
 * Registers the ranged-fire values and the target data that wraps them with reflection, and turns
 * the wrapped values into readable text.
 */
#include "KestruneGame/GAS/QD_RangedFireTargetData.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_STRUCT(FQD_RangedFireTargetData, KestruneGame) {
  QD_PROPERTY(R, TargetedAim, CPF_BlueprintVisible);
  QD_PROPERTY(R, ProjectileLaunchSpeed, CPF_BlueprintVisible);
  QD_PROPERTY(R, ZeroDropTime, CPF_BlueprintVisible);
  QD_PROPERTY(R, ChargeAmount, CPF_BlueprintVisible);
}

QD_IMPLEMENT_STRUCT(FGameplayAbilityTargetData_RangedFireTarget, KestruneGame) {
  QD_PROPERTY(R, Data);
}

// The labels differ from the fields: TargetTransform shows TargetedAim and FireChargeAmount shows
// ChargeAmount. The arguments must stay in the order of the format string.
FString FGameplayAbilityTargetData_RangedFireTarget::ToString() const {
  return FString::Printf(
      "FQD_RangedFireTargetData:\n  TargetTransform: %s\n  ZeroDropTime: %.3f\n  ProjectileLaunchSpeed: %.3f\n"
      "  FireChargeAmount: %.3f",
      *Data.TargetedAim.ToString(), Data.ZeroDropTime, Data.ProjectileLaunchSpeed, Data.ChargeAmount);
}

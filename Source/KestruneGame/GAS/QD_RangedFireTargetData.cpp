#include "KestruneGame/GAS/QD_RangedFireTargetData.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_STRUCT(FQD_RangedFireTargetData, KestruneGame) {
  R.Property("TargetedAim", &FQD_RangedFireTargetData::TargetedAim, CPF_BlueprintVisible);
  R.Property("ProjectileLaunchSpeed", &FQD_RangedFireTargetData::ProjectileLaunchSpeed, CPF_BlueprintVisible);
  R.Property("ZeroDropTime", &FQD_RangedFireTargetData::ZeroDropTime, CPF_BlueprintVisible);
  R.Property("ChargeAmount", &FQD_RangedFireTargetData::ChargeAmount, CPF_BlueprintVisible);
}

QD_IMPLEMENT_STRUCT(FGameplayAbilityTargetData_RangedFireTarget, KestruneGame) {
  R.Property("Data", &FGameplayAbilityTargetData_RangedFireTarget::Data);
}

FString FGameplayAbilityTargetData_RangedFireTarget::ToString() const {
  return FString::Printf(
      "FQD_RangedFireTargetData:\n  TargetTransform: %s\n  ZeroDropTime: %.3f\n  ProjectileLaunchSpeed: %.3f\n"
      "  FireChargeAmount: %.3f",
      *Data.TargetedAim.ToString(), Data.ZeroDropTime, Data.ProjectileLaunchSpeed, Data.ChargeAmount);
}

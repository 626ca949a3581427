#include "Abilities/GameplayAbilityTargetTypes.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_STRUCT(FGameplayAbilityTargetData, GameplayAbilities) {}
QD_IMPLEMENT_STRUCT(FGameplayAbilityTargetDataHandle, GameplayAbilities) {
  QD_PROPERTY(R, Data);
}

const FGameplayAbilityTargetData* FGameplayAbilityTargetDataHandle::Get(int32 Index) const {
  if (Index < 0 || Index >= Num()) return nullptr;
  return Data[static_cast<size_t>(Index)].GetPtr<FGameplayAbilityTargetData>();
}

void FGameplayAbilityTargetDataHandle::RemoveInvalid() {
  std::erase_if(Data, [](const FInstancedStruct& Entry) { return Entry.GetPtr<FGameplayAbilityTargetData>() == nullptr; });
}

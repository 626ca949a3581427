/*
 * Registers the target data kinds and their handle with reflection, and gives the handle its
 * bounds-checked read and its filter, which both rest on the same GetPtr test for the entry's
 * kind.
 */
#include "Abilities/GameplayAbilityTargetTypes.h"

#include "Object/Reflection.h"
#include "World/Actor.h"

QD_IMPLEMENT_STRUCT(FGameplayAbilityTargetData, GameplayAbilities) {}
QD_IMPLEMENT_ENUM(EGameplayAbilityTargetingLocationType, GameplayAbilities) {
  E.Value("LiteralTransform", 0);
  E.Value("ActorTransform", 1);
}
QD_IMPLEMENT_STRUCT(FGameplayAbilityTargetingLocationInfo, GameplayAbilities) {
  QD_PROPERTY(R, LocationType);
  QD_PROPERTY(R, LiteralTransform);
  QD_PROPERTY(R, SourceActor);
}
QD_IMPLEMENT_STRUCT(FGameplayAbilityTargetData_LocationInfo, GameplayAbilities) {
  QD_PROPERTY(R, SourceLocation);
  QD_PROPERTY(R, TargetLocation);
}
QD_IMPLEMENT_STRUCT(FGameplayAbilityTargetDataHandle, GameplayAbilities) {
  QD_PROPERTY(R, Data);
}

const FGameplayAbilityTargetData* FGameplayAbilityTargetDataHandle::Get(int32 Index) const {
  if (Index < 0 || Index >= Num()) return nullptr;
  return Data[static_cast<size_t>(Index)].GetPtr<FGameplayAbilityTargetData>();
}

// Later entries move down, so an index taken before the call may name another entry after it: once
// entry 0 is dropped, old entry 1 is read at 0.
void FGameplayAbilityTargetDataHandle::RemoveInvalid() {
  std::erase_if(Data, [](const FInstancedStruct& Entry) { return Entry.GetPtr<FGameplayAbilityTargetData>() == nullptr; });
}

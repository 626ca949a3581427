#include "KestruneGame/GAS/KestruneGameplayAbility.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_ENUM(EKestruneAbilityActivationPolicy, KestruneGame) {
  E.Value("OnInputTriggered", 0);
  E.Value("WhileInputActive", 1);
  E.Value("OnSpawn", 2);
  E.Value("OnGive", 3);
}

QD_IMPLEMENT_CLASS(UKestruneGameplayAbility, KestruneGame) {
  QD_PROPERTY(R, ActivationPolicy);
}

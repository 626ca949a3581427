/*
 * The constructor narrows the context actor to AQD_CharacterBase and adds one context entry, whose
 * name must match the one UQD_StateTreeComponent::SetContextRequirements fills in.
 */
#include "KestruneGame/AISystem/QD_StateTreeSchema.h"

#include "KestruneGame/Character/QD_CharacterBase.h"
#include "KestruneGame/GAS/KestruneAbilitySystemComponent.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UQD_StateTreeSchema, KestruneGame) {}

UQD_StateTreeSchema::UQD_StateTreeSchema() {
  SetContextActorClass(AQD_CharacterBase::StaticClass());
  ContextDataDescs.push_back({FName("AbilitySystemComponent"), UKestruneAbilitySystemComponent::StaticClass(),
                              EStateTreeExternalDataRequirement::Required});
}

/*
 * Changes one gameplay attribute, picked by its property name, on the ability system of the
 * player's pawn. Both commands hand their arguments to one shared helper and differ in the
 * modifier operation alone. The helper walks from the extension to its cheat manager, the
 * controller, the pawn and the ability system, and stops at the first link that is gone. Nothing
 * is kept between calls.
 */
#include "KestruneGame/Cheats/GASCheatManagerExtension.h"

#include "Abilities/AbilitySystemComponent.h"
#include "Abilities/AttributeSet.h"
#include "Abilities/GameplayEffect.h"
#include "Framework/Pawn.h"
#include "Framework/PlayerController.h"
#include "KestruneGame/Core/KestruneLogChannels.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UGASCheatManagerExtension, KestruneGame) {
  const EFunctionFlags Cheat = FUNC_Exec | FUNC_Const | FUNC_BlueprintCallable | FUNC_BlueprintAuthorityOnly;
  QD_FUNCTION(R, AddAttribute, Cheat, {"AttributeName", "NewValue"});
  QD_FUNCTION(R, SetAttribute, Cheat, {"AttributeName", "NewValue"});
}

namespace {
// An actor whose destruction has begun can still pass IsValid for a while, so both tests are
// needed.
bool IsLiveActor(const AActor* Actor) { return IsValid(Actor) && !Actor->IsActorBeingDestroyed(); }

// With a base value of 100 and NewValue 25, Additive leads to 125 and Override to 25.
void ModifyAttribute(const UGASCheatManagerExtension& Extension, const FString& AttributeName, float NewValue,
                     EGameplayModOp Operation) {
  const UCheatManager* CheatManager = Extension.GetCheatManager();
  APlayerController* Controller = CheatManager ? CheatManager->GetPlayerController() : nullptr;
  if (!IsLiveActor(Controller)) return;
  APawn* Pawn = Controller->GetPawn();
  if (!IsLiveActor(Pawn)) {
    UE_LOG(LogKestruneAbilitySystem, Warning, "No Pawn found for PlayerController %s", *Controller->GetName());
    return;
  }
  UAbilitySystemComponent* Abilities = GetAbilitySystemComponentFromActor(Pawn);
  if (!IsValid(Abilities) || Abilities->IsBeingDestroyed()) {
    UE_LOG(LogKestruneAbilitySystem, Warning, "No AbilitySystemComponent found on Pawn %s", *Pawn->GetName());
    return;
  }
  const FName Name(AttributeName);
  for (const TObjectPtr<UAttributeSet>& Set : Abilities->GetSpawnedAttributes()) {
    if (!IsValid(Set.Get())) continue;
    FProperty* Property = Set->GetClass()->FindPropertyByName(Name);
    const auto* Struct = CastField<FStructProperty>(Property);
    // The property must be a struct derived from FGameplayAttributeData. A plain float, or a name
    // this set does not have, moves the search on to the next set.
    if (!Struct || !Struct->Struct || !Struct->Struct->IsChildOf(FGameplayAttributeData::StaticStruct())) continue;
    Abilities->ApplyModToAttribute(FGameplayAttribute(Property), Operation, NewValue);
    return;
  }
}
}  // namespace

void UGASCheatManagerExtension::AddAttribute(const FString& AttributeName, float NewValue) const {
  ModifyAttribute(*this, AttributeName, NewValue, EGameplayModOp::Additive);
}

void UGASCheatManagerExtension::SetAttribute(const FString& AttributeName, float NewValue) const {
  ModifyAttribute(*this, AttributeName, NewValue, EGameplayModOp::Override);
}

/*
 * Registers the game's effect classes and holds the two pieces of logic that go with them. A buff
 * effect is built with a component that, on application, follows the effect's context from the
 * source ability system to its pawn and player state, then emits the granted tags on the callback
 * bus. Separately, Validate inspects an effect's settings without applying it and returns the
 * first rule broken.
 */
#include "KestruneGame/GAS/KestruneGameplayEffect.h"

#include "Abilities/AbilitySystemComponent.h"
#include "Framework/Pawn.h"
#include "Framework/PlayerState.h"
#include "KestruneGame/Core/KestruneGameplayTags.h"
#include "KestruneGame/Core/KestruneLogChannels.h"
#include "Object/Reflection.h"
#include "QD_CallbackSubsystem.h"
#include "Object/InstancedStruct.h"


namespace {
const EFunctionFlags Callable = FUNC_Native | FUNC_BlueprintCallable;
// For functions that scripts call without an instance, such as Validate.
const EFunctionFlags StaticCallable = FUNC_Native | FUNC_Static | FUNC_BlueprintCallable;
}  // namespace

QD_IMPLEMENT_CLASS(UKestruneGameplayEffect, KestruneGame) {
  QD_FUNCTION(R, AddGEComponent, Callable, {"GameplayEffectComponent"});
  QD_FUNCTION(R, GetExecutions, Callable);
}
QD_IMPLEMENT_CLASS(UQD_TriggerCallbackGrantedTags, KestruneGame) {}
QD_IMPLEMENT_CLASS(UQD_BuffGameplayEffect, KestruneGame) {}
QD_IMPLEMENT_CLASS(UKestruneTargetTagsGameplayEffectComponent, KestruneGame) {
  QD_FUNCTION(R, UpdateAndApplyTargetTags, Callable, {"TagContainerMods"});
}
QD_IMPLEMENT_STRUCT(FTriggerPayload_Tags_Granted, KestruneGame) {
  QD_PROPERTY(R, GrantedTags, CPF_Edit | CPF_BlueprintVisible);
}
// Names and numbers repeat the header's enum by hand, so a change in one place needs the same
// change in the other; Stacking, for instance, is 3 in both.
QD_IMPLEMENT_ENUM(EQD_TimedAttributeEffectIssue, KestruneGame) {
  E.Value("None", 0);
  E.Value("MissingScriptParent", 1);
  E.Value("InvalidDuration", 2);
  E.Value("Stacking", 3);
  E.Value("PeriodicOrExecutionEffect", 4);
  E.Value("InvalidAttribute", 5);
  E.Value("BlueprintMechanicsOverride", 6);
}
QD_IMPLEMENT_CLASS(UQD_TimedAttributeEffectContract, KestruneGame) {
  QD_FUNCTION(R, Validate, StaticCallable, {"Effect"});
}

UQD_BuffGameplayEffect::UQD_BuffGameplayEffect() {
  // Default subobjects can only be created in a constructor. The component joins the same list
  // that AddGEComponent appends to, so adding another of this class there leaves two reporters on
  // the effect.
  GEComponents.push_back(CreateDefaultSubobject<UQD_TriggerCallbackGrantedTags>("UQD_TriggerCallbackGrantedTags"));
}

// The report concerns the source, and Target is not read: a buff that one player puts on another
// is reported under the player who applied it. Each missing link in the chain ends the method
// before anything is emitted.
void UQD_TriggerCallbackGrantedTags::OnGameplayEffectApplied(UAbilitySystemComponent& Target, const FGameplayEffectSpec& Spec,
                                                             const FPredictionKey& PredictionKey) const {
  static const char* const Function = "UQD_TriggerCallbackGrantedTags::OnGameplayEffectApplied";
  const UAbilitySystemComponent* Source = Spec.GetContext().GetInstigatorAbilitySystemComponent();
  if (!IsValid(Source)) {
    UE_LOG(LogKestruneAbilitySystem, Warning, "%s: The SourceASC was null", Function);
    return;
  }
  const AActor* Owner = Source->GetOwner();
  if (!IsValid(Owner)) {
    UE_LOG(LogKestruneAbilitySystem, Warning, "%s: The owner actor of the ASC was null", Function);
    return;
  }
  // The ability system must sit on the pawn itself. One owned by another kind of actor, such as a
  // player state, ends here with a warning.
  const auto* Pawn = Cast<APawn>(Owner);
  if (!Pawn) {
    UE_LOG(LogKestruneAbilitySystem, Warning, "%s: The OwnerActor was not a Pawn", Function);
    return;
  }
  // Creatures do not report.
  APlayerState* State = Pawn->GetPlayerState();
  if (!IsValid(State)) return;
  UQD_CallbackSubsystem* Bus = UQD_CallbackSubsystem::Get(Pawn);
  if (!Bus) {
    UE_LOG(LogKestruneAbilitySystem, Warning, "%s: The CallbackSubsystem was null", Function);
    return;
  }
  FGameplayTagContainer Granted;
  Spec.GetAllGrantedTags(Granted);
  // Listeners therefore never get an empty container from here. Having no tags is logged as
  // Verbose, not as a warning like the broken links above.
  if (Granted.IsEmpty()) {
    UE_LOG(LogKestruneGameplayEffect, Verbose, "%s, %s: There were no granted tags in this gameplay effect", Function,
           *Spec.ToSimpleString());
    return;
  }
  FTriggerPayload_Tags_Granted Payload;
  // The player state tells listeners whose report this is, as the bus is shared.
  Payload.PlayerContext = State;
  Payload.GrantedTags = Granted;
  Bus->EmitCallback(KestruneGameplayTags::TAG_Triggers_Tags_Granted, FInstancedStruct::Make(Payload));
}

// Checks run in a fixed order and stop at the first hit: an effect that both stacks and has a
// period yields Stacking, and the period shows up only once stacking is gone. A null effect counts
// as InvalidDuration.
EQD_TimedAttributeEffectIssue UQD_TimedAttributeEffectContract::Validate(const UGameplayEffect* Effect) {
  if (!IsValid(Effect)) return EQD_TimedAttributeEffectIssue::InvalidDuration;
  // Looked up once, on the first call, and kept from then on, so the tag must be registered before
  // anything calls Validate. The false argument makes a missing tag come back invalid instead of
  // raising an error.
  static const FGameplayTag DurationTag = FGameplayTag::RequestGameplayTag("Magnitudes.Effect.Duration", false);
  const FGameplayEffectModifierMagnitude& Duration = Effect->DurationMagnitude;
  if (Effect->DurationPolicy != EGameplayEffectDurationType::HasDuration ||
      Duration.GetMagnitudeCalculationType() != EGameplayEffectMagnitudeCalculation::SetByCaller ||
      !DurationTag.IsValid() || Duration.SetByCallerMagnitude.DataTag != DurationTag) {
    return EQD_TimedAttributeEffectIssue::InvalidDuration;
  }
  if (Effect->StackingType != EGameplayEffectStackingType::None) return EQD_TimedAttributeEffectIssue::Stacking;
  if (!Effect->Executions.empty() || Effect->Period.GetValueAtLevel(1.f) != 0.f) {
    return EQD_TimedAttributeEffectIssue::PeriodicOrExecutionEffect;
  }
  // An effect with no modifiers passes; one invalid attribute among several is enough to fail.
  for (const FGameplayModifierInfo& Mod : Effect->Modifiers) {
    if (!Mod.Attribute.IsValid()) return EQD_TimedAttributeEffectIssue::InvalidAttribute;
  }
  return EQD_TimedAttributeEffectIssue::None;
}
// These classes add no reflected members. In the header, the attack and character tag effects set
// an infinite duration, so they last until something removes them; the others keep the inherited
// policy.
QD_IMPLEMENT_CLASS(UQD_GE_ModifyStamina, KestruneGame) {}
QD_IMPLEMENT_CLASS(UQD_GE_AttackInProgress, KestruneGame) {}
QD_IMPLEMENT_CLASS(UQD_GE_DealPostureDamage, KestruneGame) {}
QD_IMPLEMENT_CLASS(UQD_GE_DealKnockback, KestruneGame) {}
QD_IMPLEMENT_CLASS(UQD_GE_DealHitForceFeedback, KestruneGame) {}
QD_IMPLEMENT_CLASS(UQD_GE_CharacterTag, KestruneGame) {}

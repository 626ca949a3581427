/*
 * Builds and edits gameplay effects from code. One group of functions changes an existing effect:
 * each checks the effect, finds or adds the component that holds the setting, and writes to it.
 * Functions named Add extend what is configured, while those named Set, together with
 * TargetTagsRequirements and AdditionalEffectsGameplayEffectComponent, overwrite it. The other
 * group touches no effect and returns plain values that nest: a captured attribute goes into an
 * attribute-based float, that into a modifier magnitude, and that into a modifier info.
 */
#include "KestruneGame/GAS/QD_GameplayEffectLibrary.h"

#include "KestruneGame/Core/KestruneLogChannels.h"
#include "Object/Reflection.h"

namespace {
// Component names handed to FindOrAddComponent. Functions that edit the same settings must pass
// the same class and name, as the Add and Set pairs below do.
const FName RequirementsName("TargetTagsRequirements");
const FName AssetTagsName("TagsThisEffectHas");
const FName TargetTagsName("Tags");
const FName GrantedTagsName("GrantedTags");
// The block-tags, granted-tags and asset-tags components are separate, so editing one leaves the
// others' tags alone.
const FName BlockAbilityTagsName("BlockAbilityTagsGameplayEffectComponent");
const FName AdditionalEffectsName("AdditionalEffects");

// Guard used at the start of each function that edits an effect. It also turns away effects that
// are being destroyed, logging the same text, and the caller then returns without changing
// anything.
bool CheckEffect(const UGameplayEffect* Effect, const char* Function) {
  if (IsValid(Effect)) return true;
  UE_LOG(LogKestruneAbilitySystem, Warning, "UQD_GameplayEffectLibrary::%s: GameplayEffect was null", Function);
  return false;
}

// Dereferences the effect unchecked, so call it only after CheckEffect has passed. The requirement
// functions share the one component it returns, which is why their tags accumulate side by side.
UTargetTagRequirementsGameplayEffectComponent* Requirements(UGameplayEffect* Effect) {
  return Effect->FindOrAddComponent<UTargetTagRequirementsGameplayEffectComponent>(RequirementsName);
}

// Appends tags not yet in the copy's added (and removed) tags, then hands the copy back.
FInheritedTagContainer Appended(FInheritedTagContainer Copy, const FGameplayTagContainer& AppendToAdded,
                                const FGameplayTagContainer& AppendToRemoved) {
  // Works on its own copy, so the component's configuration stays untouched until the result is
  // applied. The exact test ignores parent and child relations: if Added holds A.B.C, appending
  // A.B still adds it.
  for (const FGameplayTag& Tag : AppendToAdded.GetGameplayTagArray()) {
    if (!Copy.Added.HasTagExact(Tag)) Copy.AddTag(Tag);
  }
  // Runs after the additions, so a tag given in both lists has RemoveTag as its last call.
  for (const FGameplayTag& Tag : AppendToRemoved.GetGameplayTagArray()) {
    if (!Copy.Removed.HasTagExact(Tag)) Copy.RemoveTag(Tag);
  }
  return Copy;
}

// Starts from an empty container, so earlier configuration is dropped. Two empty inputs therefore
// clear the component's own additions and removals.
FInheritedTagContainer Replaced(const FGameplayTagContainer& Added, const FGameplayTagContainer& Removed) {
  FInheritedTagContainer Fresh;
  for (const FGameplayTag& Tag : Added.GetGameplayTagArray()) Fresh.AddTag(Tag);
  for (const FGameplayTag& Tag : Removed.GetGameplayTagArray()) Fresh.RemoveTag(Tag);
  return Fresh;
}

// Callable from Blueprint and script; used for the functions that edit an effect.
const EFunctionFlags Mutator = FUNC_Native | FUNC_Static | FUNC_BlueprintCallable;
// Reflected, not offered to scripts.
const EFunctionFlags Builder = FUNC_Native | FUNC_Static;
}  // namespace

// The names in braces label the parameters by position, so they must stay in the order of each
// signature when one changes.
QD_IMPLEMENT_CLASS(UQD_GameplayEffectLibrary, KestruneGame) {
  QD_FUNCTION(R, AddApplicationMustHaveTag, Mutator, {"GameplayEffect", "MustHaveTag"});
  QD_FUNCTION(R, AddApplicationMustNotHaveTag, Mutator, {"GameplayEffect", "MustNotHaveTag"});
  QD_FUNCTION(R, AddOngoingMustHaveTag, Mutator, {"GameplayEffect", "MustHaveTag"});
  QD_FUNCTION(R, AddOngoingMustNotHaveTag, Mutator, {"GameplayEffect", "MustNotHaveTag"});
  QD_FUNCTION(R, AddRemovalMustHaveTag, Mutator, {"GameplayEffect", "MustHaveTag"});
  QD_FUNCTION(R, AddRemovalMustNotHaveTag, Mutator, {"GameplayEffect", "MustNotHaveTag"});
  QD_FUNCTION(R, TargetTagsRequirements, Mutator,
              {"GameplayEffect", "ApplicationTagReq_MustHave", "ApplicationTagReq_MustNotHave", "OngoingTagReq_MustHave",
               "OngoingTagReq_MustNotHave", "RemovalTagReq_MustHave", "RemovalTagReq_MustNotHave"});
  QD_FUNCTION(R, AddTagsThisEffectHas, Mutator, {"GameplayEffect", "AppendToAdded", "AppendToRemoved"});
  QD_FUNCTION(R, SetTagsThisEffectHas, Mutator, {"GameplayEffect", "Added", "Removed"});
  QD_FUNCTION(R, AddGrantedTargetTags, Mutator, {"GameplayEffect", "AppendToAdded", "AppendToRemoved"});
  QD_FUNCTION(R, SetGrantedTargetTags, Mutator, {"GameplayEffect", "Added", "Removed"});
  QD_FUNCTION(R, AddBlockAbilitiesWithTag, Mutator, {"GameplayEffect", "AbilitiesTagToBlock"});
  QD_FUNCTION(R, AdditionalEffectsGameplayEffectComponent, Mutator,
              {"GameplayEffect", "bOnApplicationCopyDataFromOriginalSpec", "OnApplicationGameplayEffects", "OnCompleteAlways",
               "OnCompleteNormal", "OnCompletePrematurely"});
  QD_FUNCTION(R, GrantedTagsCallbackComponent, Mutator, {"GameplayEffect"});
  // The builders that take or give an attribute are native only: attributes are not reflected.
  QD_FUNCTION(R, ScalableFloatValue, Builder, {"Value"});
  QD_FUNCTION(R, SetByCallerFloat, Builder, {"Tag"});
  QD_FUNCTION(R, ModifierMagnitudeScalableFloat, Builder, {"Value"});
  QD_FUNCTION(R, ModifierMagnitudeAttributeBasedFloat, Builder, {"Value"});
  QD_FUNCTION(R, ModifierMagnitudeCustomCalculationBasedFloat, Builder, {"Value"});
  QD_FUNCTION(R, ModifierMagnitudeSetByCallerFloat, Builder, {"Value"});
  QD_FUNCTION(R, IsValidGameplayEffectHandle, Builder, {"Handle"});
}
// Registers the class without functions: its CaptureGameplayAttribute takes an attribute, so it
// can be reached from native code only.
QD_IMPLEMENT_CLASS(UQD_ModMagnitudeCalculationLibrary, KestruneGame) {
}

// The effect applies only if the target has the tags in RequireTags. Each call adds one tag beside
// those already there, so calls with A and then B demand both.
void UQD_GameplayEffectLibrary::AddApplicationMustHaveTag(UGameplayEffect* GameplayEffect, FGameplayTag MustHaveTag) {
  if (CheckEffect(GameplayEffect, "AddApplicationMustHaveTag")) Requirements(GameplayEffect)->ApplicationTagRequirements.RequireTags.AddTag(MustHaveTag);
}
// A single tag in IgnoreTags that the target carries is enough to refuse application.
void UQD_GameplayEffectLibrary::AddApplicationMustNotHaveTag(UGameplayEffect* GameplayEffect, FGameplayTag MustNotHaveTag) {
  if (CheckEffect(GameplayEffect, "AddApplicationMustNotHaveTag")) Requirements(GameplayEffect)->ApplicationTagRequirements.IgnoreTags.AddTag(MustNotHaveTag);
}
// Ongoing requirements are tested after application. When they are not met the effect stays on the
// target but is switched off, and it comes back on once they are met again.
void UQD_GameplayEffectLibrary::AddOngoingMustHaveTag(UGameplayEffect* GameplayEffect, FGameplayTag MustHaveTag) {
  if (CheckEffect(GameplayEffect, "AddOngoingMustHaveTag")) Requirements(GameplayEffect)->OngoingTagRequirements.RequireTags.AddTag(MustHaveTag);
}
// The effect is inhibited while the target has this tag, without being removed.
void UQD_GameplayEffectLibrary::AddOngoingMustNotHaveTag(UGameplayEffect* GameplayEffect, FGameplayTag MustNotHaveTag) {
  if (CheckEffect(GameplayEffect, "AddOngoingMustNotHaveTag")) Requirements(GameplayEffect)->OngoingTagRequirements.IgnoreTags.AddTag(MustNotHaveTag);
}
// Here a match works against the effect: once the removal requirements are met, it is taken off
// the target.
void UQD_GameplayEffectLibrary::AddRemovalMustHaveTag(UGameplayEffect* GameplayEffect, FGameplayTag MustHaveTag) {
  if (CheckEffect(GameplayEffect, "AddRemovalMustHaveTag")) Requirements(GameplayEffect)->RemovalTagRequirements.RequireTags.AddTag(MustHaveTag);
}
// Holds removal off while the target has the tag, since the removal requirements then do not
// match.
void UQD_GameplayEffectLibrary::AddRemovalMustNotHaveTag(UGameplayEffect* GameplayEffect, FGameplayTag MustNotHaveTag) {
  if (CheckEffect(GameplayEffect, "AddRemovalMustNotHaveTag")) Requirements(GameplayEffect)->RemovalTagRequirements.IgnoreTags.AddTag(MustNotHaveTag);
}

// Overwrites the six containers in one go, unlike the single-tag functions above. An empty
// argument clears its list: after AddOngoingMustHaveTag with A, a call with an empty
// OngoingTagReq_MustHave drops A. Call it first and the single-tag functions afterwards if both
// are used.
void UQD_GameplayEffectLibrary::TargetTagsRequirements(UGameplayEffect* GameplayEffect, FGameplayTagContainer ApplicationTagReq_MustHave,
                                                       FGameplayTagContainer ApplicationTagReq_MustNotHave,
                                                       FGameplayTagContainer OngoingTagReq_MustHave,
                                                       FGameplayTagContainer OngoingTagReq_MustNotHave,
                                                       FGameplayTagContainer RemovalTagReq_MustHave,
                                                       FGameplayTagContainer RemovalTagReq_MustNotHave) {
  if (!CheckEffect(GameplayEffect, "TargetTagsRequirements")) return;
  UTargetTagRequirementsGameplayEffectComponent* Component = Requirements(GameplayEffect);
  Component->ApplicationTagRequirements.RequireTags = ApplicationTagReq_MustHave;
  Component->ApplicationTagRequirements.IgnoreTags = ApplicationTagReq_MustNotHave;
  Component->OngoingTagRequirements.RequireTags = OngoingTagReq_MustHave;
  Component->OngoingTagRequirements.IgnoreTags = OngoingTagReq_MustNotHave;
  Component->RemovalTagRequirements.RequireTags = RemovalTagReq_MustHave;
  Component->RemovalTagRequirements.IgnoreTags = RemovalTagReq_MustNotHave;
}

// Asset tags describe the effect itself and are not given to the target; AddGrantedTargetTags does
// that.
void UQD_GameplayEffectLibrary::AddTagsThisEffectHas(UGameplayEffect* GameplayEffect, FGameplayTagContainer AppendToAdded,
                                                     FGameplayTagContainer AppendToRemoved) {
  if (!CheckEffect(GameplayEffect, "AddTagsThisEffectHas")) return;
  auto* Component = GameplayEffect->FindOrAddComponent<UAssetTagsGameplayEffectComponent>(AssetTagsName);
  // Reads the configuration, extends a copy and hands it back through the setter, which both
  // stores the change and updates the effect's tags. Editing the configuration in place would miss
  // that second part.
  Component->SetAndApplyAssetTagChanges(Appended(Component->GetConfiguredAssetTagChanges(), AppendToAdded, AppendToRemoved));
}

// Nothing configured earlier on this component survives the call, so tags to be kept must be
// passed again or added afterwards with AddTagsThisEffectHas.
void UQD_GameplayEffectLibrary::SetTagsThisEffectHas(UGameplayEffect* GameplayEffect, FGameplayTagContainer Added,
                                                     FGameplayTagContainer Removed) {
  if (!CheckEffect(GameplayEffect, "SetTagsThisEffectHas")) return;
  GameplayEffect->FindOrAddComponent<UAssetTagsGameplayEffectComponent>(AssetTagsName)->SetAndApplyAssetTagChanges(Replaced(Added, Removed));
}

// These tags go to the target for as long as the effect is active on it. Tags already configured
// stay, and exact duplicates are skipped.
void UQD_GameplayEffectLibrary::AddGrantedTargetTags(UGameplayEffect* GameplayEffect, FGameplayTagContainer AppendToAdded,
                                                     FGameplayTagContainer AppendToRemoved) {
  if (!CheckEffect(GameplayEffect, "AddGrantedTargetTags")) return;
  auto* Component = GameplayEffect->FindOrAddComponent<UTargetTagsGameplayEffectComponent>(TargetTagsName);
  Component->SetAndApplyTargetTagChanges(Appended(Component->GetConfiguredTargetTagChanges(), AppendToAdded, AppendToRemoved));
}

// Replaces the granted tags from both lists, including those put there by AddGrantedTargetTags.
void UQD_GameplayEffectLibrary::SetGrantedTargetTags(UGameplayEffect* GameplayEffect, FGameplayTagContainer Added,
                                                     FGameplayTagContainer Removed) {
  if (!CheckEffect(GameplayEffect, "SetGrantedTargetTags")) return;
  GameplayEffect->FindOrAddComponent<UTargetTagsGameplayEffectComponent>(TargetTagsName)->SetAndApplyTargetTagChanges(Replaced(Added, Removed));
}

// While the effect is active, its target cannot activate abilities that carry these tags. Only
// additions can be made here; configured removals are carried over unchanged.
void UQD_GameplayEffectLibrary::AddBlockAbilitiesWithTag(UGameplayEffect* GameplayEffect, FGameplayTagContainer AbilitiesTagToBlock) {
  if (!CheckEffect(GameplayEffect, "AddBlockAbilitiesWithTag")) return;
  auto* Component = GameplayEffect->FindOrAddComponent<UBlockAbilityTagsGameplayEffectComponent>(BlockAbilityTagsName);
  FInheritedTagContainer Copy = Component->GetConfiguredBlockedAbilityTagChanges();
  // AppendTags skips tags already present, so repeating a call leaves the list as it was.
  Copy.Added.AppendTags(AbilitiesTagToBlock);
  Component->SetAndApplyBlockedAbilityTagChanges(Copy);
}

// Chains other effects to this one: some when it is applied, others when it ends, split by whether
// it ran its full time or was cut short. Each call replaces the earlier lists, so an empty array
// removes that group.
void UQD_GameplayEffectLibrary::AdditionalEffectsGameplayEffectComponent(
    UGameplayEffect* GameplayEffect, bool bOnApplicationCopyDataFromOriginalSpec, TArray<FConditionalGameplayEffect> OnApplicationGameplayEffects,
    TArray<TSubclassOf<UGameplayEffect>> OnCompleteAlways, TArray<TSubclassOf<UGameplayEffect>> OnCompleteNormal,
    TArray<TSubclassOf<UGameplayEffect>> OnCompletePrematurely) {
  if (!CheckEffect(GameplayEffect, "AdditionalEffectsGameplayEffectComponent")) return;
  auto* Component = GameplayEffect->FindOrAddComponent<UAdditionalEffectsGameplayEffectComponent>(AdditionalEffectsName);
  Component->bOnApplicationCopyDataFromOriginalSpec = bOnApplicationCopyDataFromOriginalSpec;
  // The arrays came in by value and belong to this call, so they can be moved into the component
  // instead of copied.
  Component->OnApplicationGameplayEffects = std::move(OnApplicationGameplayEffects);
  Component->OnCompleteAlways = std::move(OnCompleteAlways);
  Component->OnCompleteNormal = std::move(OnCompleteNormal);
  Component->OnCompletePrematurely = std::move(OnCompletePrematurely);
}

// Only makes sure the component exists; no tags are set on it.
void UQD_GameplayEffectLibrary::GrantedTagsCallbackComponent(UGameplayEffect* GameplayEffect) {
  if (!CheckEffect(GameplayEffect, "GrantedTagsCallbackComponent")) return;
  GameplayEffect->FindOrAddComponent<UTargetTagsGameplayEffectComponent>(GrantedTagsName);
}

// A plain number with no curve attached, so the result is the same at each effect level.
FScalableFloat UQD_GameplayEffectLibrary::ScalableFloatValue(float Value) { return FScalableFloat(Value); }

// The tag is the key under which the number is looked up when the magnitude is evaluated. Whoever
// makes the spec must set a magnitude for the same tag before applying it.
FSetByCallerFloat UQD_GameplayEffectLibrary::SetByCallerFloat(FGameplayTag Tag) {
  FSetByCallerFloat Value;
  Value.DataTag = Tag;
  return Value;
}

// The engine evaluates this as Coefficient * (PreMultiplyAdditiveValue + attribute) +
// PostMultiplyAdditiveValue. With an attribute of 100, a coefficient of 0.5, 10 before and 5
// after, the magnitude is 0.5 * 110 + 5 = 60. The tag filters limit which modifiers count toward
// the attribute's value.
FAttributeBasedFloat UQD_GameplayEffectLibrary::AttributeBasedFloat(const FGameplayAttribute& Attribute,
                                                                    EGameplayEffectAttributeCaptureSource AttributeSource,
                                                                    bool bSnapshot, const FGameplayTagContainer& SourceTagFilter,
                                                                    const FGameplayTagContainer& TargetTagFilter, float Coefficient,
                                                                    float PreMultiplyAdditiveValue, float PostMultiplyAdditiveValue) {
  FAttributeBasedFloat Value;
  Value.BackingAttribute = UQD_ModMagnitudeCalculationLibrary::CaptureGameplayAttribute(Attribute, AttributeSource, bSnapshot);
  Value.SourceTagFilter = SourceTagFilter;
  Value.TargetTagFilter = TargetTagFilter;
  Value.Coefficient = Coefficient;
  Value.PreMultiplyAdditiveValue = PreMultiplyAdditiveValue;
  Value.PostMultiplyAdditiveValue = PostMultiplyAdditiveValue;
  return Value;
}

// Reads the attribute from the effect's source. Empty filters and zero additions leave coefficient
// times attribute: 40 at 0.25 gives 10.
FAttributeBasedFloat UQD_GameplayEffectLibrary::AttributeBasedFloat_Source(const FGameplayAttribute& Attribute, bool bSnapshot,
                                                                           float Coefficient) {
  return AttributeBasedFloat(Attribute, EGameplayEffectAttributeCaptureSource::Source, bSnapshot, {}, {}, Coefficient, 0.f, 0.f);
}

// Same arithmetic as the source form, but the attribute is read from the actor that receives the
// effect.
FAttributeBasedFloat UQD_GameplayEffectLibrary::AttributeBasedFloat_Target(const FGameplayAttribute& Attribute, bool bSnapshot,
                                                                           float Coefficient) {
  return AttributeBasedFloat(Attribute, EGameplayEffectAttributeCaptureSource::Target, bSnapshot, {}, {}, Coefficient, 0.f, 0.f);
}

// The calculation type selects which member the engine reads, so type and member must be set as a
// pair. The same rule holds for the three builders that follow.
FGameplayEffectModifierMagnitude UQD_GameplayEffectLibrary::ModifierMagnitudeScalableFloat(const FScalableFloat& Value) {
  FGameplayEffectModifierMagnitude Magnitude;
  Magnitude.MagnitudeCalculationType = EGameplayEffectMagnitudeCalculation::ScalableFloat;
  Magnitude.ScalableFloatMagnitude = Value;
  return Magnitude;
}

// The attribute is not read here; the capture definition inside Value tells the engine what to
// read later.
FGameplayEffectModifierMagnitude UQD_GameplayEffectLibrary::ModifierMagnitudeAttributeBasedFloat(const FAttributeBasedFloat& Value) {
  FGameplayEffectModifierMagnitude Magnitude;
  Magnitude.MagnitudeCalculationType = EGameplayEffectMagnitudeCalculation::AttributeBased;
  Magnitude.AttributeBasedMagnitude = Value;
  return Magnitude;
}

// The number comes from a calculation class, named in Value, when the effect is evaluated.
FGameplayEffectModifierMagnitude UQD_GameplayEffectLibrary::ModifierMagnitudeCustomCalculationBasedFloat(
    const FCustomCalculationBasedFloat& Value) {
  FGameplayEffectModifierMagnitude Magnitude;
  Magnitude.MagnitudeCalculationType = EGameplayEffectMagnitudeCalculation::CustomCalculationClass;
  Magnitude.CustomMagnitude = Value;
  return Magnitude;
}

// Pairs with SetByCallerFloat, whose tag decides which number on the spec is used.
FGameplayEffectModifierMagnitude UQD_GameplayEffectLibrary::ModifierMagnitudeSetByCallerFloat(const FSetByCallerFloat& Value) {
  FGameplayEffectModifierMagnitude Magnitude;
  Magnitude.MagnitudeCalculationType = EGameplayEffectMagnitudeCalculation::SetByCaller;
  Magnitude.SetByCallerMagnitude = Value;
  return Magnitude;
}

// Ties a magnitude to the attribute it changes and the operation that combines them. Tag
// requirements on the modifier keep their defaults.
FGameplayModifierInfo UQD_GameplayEffectLibrary::AttributeModifierInfo(const FGameplayAttribute& Attribute, EGameplayModOp Operation,
                                                                       const FGameplayEffectModifierMagnitude& Modifier) {
  FGameplayModifierInfo Info;
  Info.Attribute = Attribute;
  Info.ModifierOp = Operation;
  Info.ModifierMagnitude = Modifier;
  return Info;
}

// Shortcut from a calculation class straight to a modifier. With both additions at zero the result
// is the class's number times Coefficient: 20 at 1.5 gives 30.
FGameplayModifierInfo UQD_GameplayEffectLibrary::ModifyMagnitudeCustomCalculation(
    const FGameplayAttribute& Attribute, EGameplayModOp ModifierOp, TSubclassOf<UGameplayModMagnitudeCalculation> InCalculationClass,
    float Coefficient) {
  FCustomCalculationBasedFloat Custom;
  Custom.CalculationClassMagnitude = InCalculationClass;
  Custom.Coefficient = Coefficient;
  Custom.PreMultiplyAdditiveValue = 0.f;
  Custom.PostMultiplyAdditiveValue = 0.f;
  return AttributeModifierInfo(Attribute, ModifierOp, ModifierMagnitudeCustomCalculationBasedFloat(Custom));
}

// The level range scales the cue's strength: with MinLevel 1 and MaxLevel 5, an effect of level 3
// gives (3 - 1) / (5 - 1) = 0.5. The attribute names the one whose change is passed to the cue as
// its magnitude.
FGameplayEffectCue UQD_GameplayEffectLibrary::GameplayEffectCue(const FGameplayAttribute& MagnitudeAttribute, float MinLevel,
                                                                float MaxLevel, const FGameplayTagContainer& GameplayCueTags) {
  FGameplayEffectCue Cue;
  Cue.MagnitudeAttribute = MagnitudeAttribute;
  Cue.MinLevel = MinLevel;
  Cue.MaxLevel = MaxLevel;
  Cue.GameplayCueTags = GameplayCueTags;
  return Cue;
}

// Only describes a capture; no value is read at this point. With bIsSnapshot the attribute is
// frozen when the spec captures it, and without it later changes to the attribute still affect the
// magnitude.
FGameplayEffectAttributeCaptureDefinition UQD_ModMagnitudeCalculationLibrary::CaptureGameplayAttribute(
    const FGameplayAttribute& GameplayAttribute, EGameplayEffectAttributeCaptureSource InSource, bool bIsSnapshot) {
  FGameplayEffectAttributeCaptureDefinition Definition;
  Definition.AttributeToCapture = GameplayAttribute;
  Definition.AttributeSource = InSource;
  Definition.bSnapshot = bIsSnapshot;
  return Definition;
}

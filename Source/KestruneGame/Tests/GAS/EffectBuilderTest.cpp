// Effects built in code: their components, the buff that reports what it grants a player, and
// the contract of timed attribute effects.
#include <gtest/gtest.h>

#include <functional>

#include "Abilities/AbilitySystemComponent.h"
#include "Framework/GameModeBase.h"
#include "Framework/PlayerController.h"
#include "KestruneGame/Character/QD_CharacterBase.h"
#include "KestruneGame/Core/KestruneGameplayTags.h"
#include "KestruneGame/Core/KestruneLogChannels.h"
#include "KestruneGame/GAS/KestruneAbilitySystemComponent.h"
#include "KestruneGame/GAS/KestruneGameplayEffect.h"
#include "KestruneGame/GAS/QD_GameplayEffectLibrary.h"
#include "KestruneGame/Player/KestrunePlayerState.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "QD_CallbackSubsystem.h"
#include "Testing/NetTestFixture.h"
#include "World/World.h"

// Checks effects that are assembled in code instead of loaded. The plain tests call the library's
// builders and the timed-effect validator on bare objects and inspect the result. The networked
// tests apply such effects to spawned characters and watch tags, active effects, callbacks and log
// output. This game mode serves the networked tests, giving each player the player state class
// that the granted-tags report is compared with.
class AEffectBuilderTestGameMode : public AGameModeBase {
  QD_CLASS(AEffectBuilderTestGameMode, AGameModeBase)
  AEffectBuilderTestGameMode() { PlayerStateClass = AKestrunePlayerState::StaticClass(); }
};
QD_IMPLEMENT_CLASS(AEffectBuilderTestGameMode, KestruneGameTests) {}

namespace {
// Requests a tag and does not add it, so the names used in these tests must already be registered.
FGameplayTag Tag(const char* Name) { return FGameplayTag::RequestGameplayTag(Name); }
FGameplayTagContainer Tags(std::initializer_list<const char*> Names) {
  FGameplayTagContainer Out;
  for (const char* Name : Names) Out.AddTag(Tag(Name));
  return Out;
}

// The adders look for a component of the wanted class and create one only if there is none.
// Without that lookup each call would add another component, and the settings would be spread over
// several.
TEST(EffectBuilder, MutatorsEditOneComponentOfEachClass) {
  auto* Effect = NewObject<UKestruneGameplayEffect>();
  UQD_GameplayEffectLibrary::AddApplicationMustHaveTag(Effect, Tag("Character.Druvel"));
  UQD_GameplayEffectLibrary::AddOngoingMustNotHaveTag(Effect, Tag("Character.Gurrow"));
  ASSERT_EQ(Num(Effect->GEComponents), 1) << "two requirement adders make one component";
  const auto* Requirements = Effect->FindComponent<UTargetTagRequirementsGameplayEffectComponent>();
  // The name is compared exactly as the library spells it, which is not quite the class name.
  EXPECT_EQ(Requirements->GetFName(), FName("TargetTagsRequirements"));
  EXPECT_TRUE(Requirements->ApplicationTagRequirements.RequireTags.HasTagExact(Tag("Character.Druvel")));
  EXPECT_TRUE(Requirements->OngoingTagRequirements.IgnoreTags.HasTagExact(Tag("Character.Gurrow")));

  UQD_GameplayEffectLibrary::AddTagsThisEffectHas(Effect, Tags({"Character.Druvel"}), {});
  // The same tag added a second time leaves one entry, so repeated calls do no harm.
  UQD_GameplayEffectLibrary::AddTagsThisEffectHas(Effect, Tags({"Character.Druvel"}), {});
  EXPECT_EQ(Effect->FindComponent<UAssetTagsGameplayEffectComponent>()->GetConfiguredAssetTagChanges().Added.Num(), 1);
  EXPECT_EQ(Effect->GetAssetTags(), Tags({"Character.Druvel"}));

  // An existing component of a subclass is the one edited; an empty replacement clears it.
  auto* Other = NewObject<UKestruneGameplayEffect>();
  // The component is of a derived class and has its own name. The adder must match by type,
  // including subclasses, or the effect would end up with two components.
  Other->AddGEComponent(NewObject<UKestruneTargetTagsGameplayEffectComponent>(Other, FName("Mine")));
  UQD_GameplayEffectLibrary::AddGrantedTargetTags(Other, Tags({"Character.Druvel.Player"}), {});
  ASSERT_EQ(Num(Other->GEComponents), 1);
  EXPECT_EQ(Other->GetGrantedTags(), Tags({"Character.Druvel.Player"}));
  // Set replaces the whole list where Add extends it, so empty input removes the tag added above.
  UQD_GameplayEffectLibrary::SetGrantedTargetTags(Other, {}, {});
  EXPECT_TRUE(Other->GetGrantedTags().IsEmpty());

  // The granted-tags callback only makes sure the component is there.
  auto* Fresh = NewObject<UKestruneGameplayEffect>();
  UQD_GameplayEffectLibrary::GrantedTagsCallbackComponent(Fresh);
  ASSERT_NE(Fresh->FindComponent<UTargetTagsGameplayEffectComponent>(), nullptr);
  EXPECT_EQ(Fresh->FindComponent<UTargetTagsGameplayEffectComponent>()->GetFName(), FName("GrantedTags"));

  // The capture has to exist before the call. A null effect leads to a log line that names the
  // function, and the call returns.
  FLogCapture Log;
  UQD_GameplayEffectLibrary::AddBlockAbilitiesWithTag(nullptr, Tags({"Character.Druvel"}));
  EXPECT_TRUE(Log.Contains("UQD_GameplayEffectLibrary::AddBlockAbilitiesWithTag: GameplayEffect was null"));
}

TEST(EffectBuilder, ValueBuildersSetOnlyTheirKind) {
  // The value is not fixed in the effect: it is read from the spec under this tag when the
  // magnitude is calculated, which gives 4 below.
  const FGameplayEffectModifierMagnitude ByCaller =
      UQD_GameplayEffectLibrary::ModifierMagnitudeSetByCallerFloat(UQD_GameplayEffectLibrary::SetByCallerFloat(Tag("Magnitudes.Effect.Duration")));
  EXPECT_EQ(ByCaller.GetMagnitudeCalculationType(), EGameplayEffectMagnitudeCalculation::SetByCaller);
  EXPECT_EQ(ByCaller.SetByCallerMagnitude.DataTag, Tag("Magnitudes.Effect.Duration"));
  // A caller value can be keyed by tag or by name, and the builder fills in the tag alone.
  EXPECT_TRUE(ByCaller.SetByCallerMagnitude.DataName.IsNone());
  FGameplayEffectSpec Spec;
  Spec.SetSetByCallerMagnitude(Tag("Magnitudes.Effect.Duration"), 4.f);
  EXPECT_EQ(ByCaller.CalculateMagnitude(Spec, nullptr), 4.f);
  const FGameplayEffectModifierMagnitude Scaled = UQD_GameplayEffectLibrary::ModifierMagnitudeScalableFloat(2.5f);
  // A scalable value does not depend on the spec, so the 4 stored there has no influence on the
  // 2.5.
  EXPECT_EQ(Scaled.CalculateMagnitude(Spec, nullptr), 2.5f);
  // A null calculation class is accepted here. The kind is still set to custom, and the 3 is kept
  // as the coefficient.
  const FGameplayModifierInfo Custom =
      UQD_GameplayEffectLibrary::ModifyMagnitudeCustomCalculation({}, EGameplayModOp::Override, nullptr, 3.f);
  EXPECT_EQ(Custom.ModifierMagnitude.GetMagnitudeCalculationType(), EGameplayEffectMagnitudeCalculation::CustomCalculationClass);
  EXPECT_EQ(Custom.ModifierMagnitude.CustomMagnitude.Coefficient.Value, 3.f);
  EXPECT_FALSE(UQD_GameplayEffectLibrary::IsValidGameplayEffectHandle({}));
}

TEST(EffectBuilder, TheTimedAttributeContractNamesTheFirstRuleBroken) {
  // Builds an effect that meets the whole contract: it has a duration, and the length comes from
  // the caller under the duration tag. Each case then breaks one thing, so the reported issue can
  // be traced to that change.
  const auto Timed = [] {
    auto* Effect = NewObject<UKestruneGameplayEffect>();
    Effect->DurationPolicy = EGameplayEffectDurationType::HasDuration;
    Effect->DurationMagnitude = UQD_GameplayEffectLibrary::ModifierMagnitudeSetByCallerFloat(
        UQD_GameplayEffectLibrary::SetByCallerFloat(Tag("Magnitudes.Effect.Duration")));
    return Effect;
  };
  struct FCase {
    const char* Name;
    std::function<void(UKestruneGameplayEffect*)> Change;
    EQD_TimedAttributeEffectIssue Expected;
  };
  // Three different faults share InvalidDuration: the wrong policy, a length that is not set by
  // the caller, and a caller value under another tag. Executions and a period likewise share one
  // issue.
  const FCase Cases[] = {
      {"as it should be", [](UKestruneGameplayEffect*) {}, EQD_TimedAttributeEffectIssue::None},
      {"infinite", [](UKestruneGameplayEffect* E) { E->DurationPolicy = EGameplayEffectDurationType::Infinite; },
       EQD_TimedAttributeEffectIssue::InvalidDuration},
      {"a fixed duration", [](UKestruneGameplayEffect* E) { E->DurationMagnitude = 3.f; }, EQD_TimedAttributeEffectIssue::InvalidDuration},
      {"another caller tag",
       [](UKestruneGameplayEffect* E) { E->DurationMagnitude.SetByCallerMagnitude.DataTag = Tag("Character.Druvel"); },
       EQD_TimedAttributeEffectIssue::InvalidDuration},
      {"stacking", [](UKestruneGameplayEffect* E) { E->StackingType = EGameplayEffectStackingType::AggregateByTarget; },
       EQD_TimedAttributeEffectIssue::Stacking},
      {"an execution", [](UKestruneGameplayEffect* E) { E->Executions.emplace_back(); },
       EQD_TimedAttributeEffectIssue::PeriodicOrExecutionEffect},
      {"periodic", [](UKestruneGameplayEffect* E) { E->Period = 1.f; }, EQD_TimedAttributeEffectIssue::PeriodicOrExecutionEffect},
      {"a modifier on no attribute", [](UKestruneGameplayEffect* E) { E->Modifiers.emplace_back(); },
       EQD_TimedAttributeEffectIssue::InvalidAttribute},
  };
  for (const FCase& Case : Cases) {
    // A fresh effect for each case keeps one case's change from leaking into the next.
    UKestruneGameplayEffect* Effect = Timed();
    Case.Change(Effect);
    EXPECT_EQ(UQD_TimedAttributeEffectContract::Validate(Effect), Case.Expected) << Case.Name;
  }
  // Null has no issue of its own and is reported as an invalid duration.
  EXPECT_EQ(UQD_TimedAttributeEffectContract::Validate(nullptr), EQD_TimedAttributeEffectIssue::InvalidDuration);
}

// One client is connected so that the server has a player controller to possess a pawn with. A
// character that nobody possesses plays the creature.
class EffectComponentsNetTest : public FNetTest {
 protected:
  FNetTestOptions GetNetOptions() const override {
    FNetTestOptions Options;
    Options.NumClients = 1;
    Options.GameModeClass = AEffectBuilderTestGameMode::StaticClass();
    return Options;
  }
  // A buff that grants the player tag for as long as it is active.
  UQD_BuffGameplayEffect* MakeBuff(bool bGrants) {
    // With bGrants false the buff is otherwise the same but has no tags to report.
    auto* Buff = NewObject<UQD_BuffGameplayEffect>();
    Buff->DurationPolicy = EGameplayEffectDurationType::Infinite;
    if (bGrants) UQD_GameplayEffectLibrary::AddGrantedTargetTags(Buff, Tags({"Character.Druvel.Player"}), {});
    return Buff;
  }
  // The character applies the effect to itself, so instigator and target are the same component.
  // The returned handle is invalid if the effect was refused.
  FActiveGameplayEffectHandle ApplyBy(AQD_CharacterBase* Character, const UGameplayEffect* Effect) {
    UAbilitySystemComponent* ASC = Character->GetKestruneAbilitySystemComponent();
    FGameplayEffectContextHandle Context;
    Context.InstigatorAbilitySystemComponent = ASC;
    return ASC->ApplyGameplayEffectSpecToSelf(FGameplayEffectSpec(Effect, Context));
  }
};

TEST_F(EffectComponentsNetTest, ABuffOnAPlayersPawnReportsItsGrantedTagsAndACreaturesReportsNothing) {
  UWorld* Server = Net->GetServerWorld();
  auto* Player = Server->SpawnActor<AQD_CharacterBase>(FVector::ZeroVector, FRotator::ZeroRotator);
  // Possession comes before the buff, because the report is expected to carry the pawn's player
  // state.
  Net->GetServerPlayerController(0)->Possess(Player);
  auto* Creature = Server->SpawnActor<AQD_CharacterBase>(FVector(500, 0, 0), FRotator::ZeroRotator);
  UQD_CallbackSubsystem* Bus = UQD_CallbackSubsystem::Get(Player);
  ASSERT_NE(Bus, nullptr);
  TArray<FTriggerPayload_Tags_Granted> Heard;
  // Registered before any effect is applied, so the first report is not missed. The lambda checks
  // the payload type before it copies the payload out.
  ASSERT_TRUE(Bus->RegisterNativeCallback(KestruneGameplayTags::TAG_Triggers_Tags_Granted, FTriggerPayload_Tags_Granted::StaticStruct(),
                                          FQD_NativeCallbackDelegate::CreateLambda([&](UWorld*, const FInstancedStruct& Payload) {
                                            if (const auto* Granted = Payload.GetPtr<FTriggerPayload_Tags_Granted>()) Heard.push_back(*Granted);
                                          })));
  UQD_BuffGameplayEffect* Buff = MakeBuff(true);
  ASSERT_NE(Buff->FindComponent<UQD_TriggerCallbackGrantedTags>(), nullptr);
  const FActiveGameplayEffectHandle Handle = ApplyBy(Player, Buff);
  ASSERT_EQ(Num(Heard), 1);
  EXPECT_EQ(Heard[0].PlayerContext.Get(), Player->GetPlayerState());
  EXPECT_EQ(Heard[0].GrantedTags, Tags({"Character.Druvel.Player"}));
  // The granted tag holds while the effect does.
  UAbilitySystemComponent* ASC = Player->GetKestruneAbilitySystemComponent();
  EXPECT_TRUE(ASC->HasMatchingGameplayTag(Tag("Character.Druvel.Player")));
  // The tag came from the effect alone, so removing the effect takes it away.
  ASC->RemoveActiveGameplayEffect(Handle);
  EXPECT_FALSE(ASC->HasMatchingGameplayTag(Tag("Character.Druvel.Player")));

  FLogCapture Log;
  // The same buff object is used again, so the only difference from the reported case is the
  // target.
  ApplyBy(Creature, Buff);
  EXPECT_EQ(Num(Heard), 1) << "creatures do not report";
  // Verbose is needed for the message about missing tags to be logged. The level is put back right
  // after the call so that later tests are not affected.
  LogKestruneGameplayEffect.SetVerbosity(ELogVerbosity::Verbose);
  ApplyBy(Player, MakeBuff(false));
  LogKestruneGameplayEffect.ResetVerbosity();
  EXPECT_EQ(Num(Heard), 1);
  EXPECT_TRUE(Log.ContainsSubstring(": There were no granted tags in this gameplay effect"));
  // The capture also covers the creature's buff, so neither case may log a warning.
  EXPECT_FALSE(Log.ContainsSubstring("Warning"));
}

TEST_F(EffectComponentsNetTest, RequirementsRefuseATargetAndAdditionalEffectsFollowTheirEffect) {
  auto* Character = Net->GetServerWorld()->SpawnActor<AQD_CharacterBase>(FVector::ZeroVector, FRotator::ZeroRotator);
  UAbilitySystemComponent* ASC = Character->GetKestruneAbilitySystemComponent();
  auto* Guarded = NewObject<UKestruneGameplayEffect>();
  Guarded->DurationPolicy = EGameplayEffectDurationType::Infinite;
  UQD_GameplayEffectLibrary::AddApplicationMustHaveTag(Guarded, Tag("Character.Gurrow"));
  EXPECT_FALSE(ApplyBy(Character, Guarded).IsValid()) << "the target lacks the required tag";
  // A loose tag is enough to meet the requirement. The same effect object is then accepted.
  ASC->AddLooseGameplayTag(Tag("Character.Gurrow"));
  const FActiveGameplayEffectHandle Handle = ApplyBy(Character, Guarded);
  ASSERT_TRUE(Handle.IsValid());

  // Removed before its time: the premature completion effect follows, not the normal one.
  UQD_GameplayEffectLibrary::AdditionalEffectsGameplayEffectComponent(
      Guarded, false, {}, {}, {UQD_GE_AttackInProgress::StaticClass()}, {UQD_GE_CharacterTag::StaticClass()});
  const int32 Before = Num(ASC->GetActiveGameplayEffects());
  ASC->RemoveActiveGameplayEffect(Handle);
  // The count stays the same because one effect leaves and one arrives. The class check on the
  // newest entry tells this apart from a removal that did nothing.
  ASSERT_EQ(Num(ASC->GetActiveGameplayEffects()), Before);
  EXPECT_EQ(ASC->GetActiveGameplayEffects().back().Spec.Def->GetClass(), UQD_GE_CharacterTag::StaticClass());
}
}  // namespace

// Attribute aggregation by the game's rules: best modifier per effect definition and only the
// strongest modifier; the component's contribution and affordability queries; timed effects;
// tag-event callbacks bound by function name.

#include <gtest/gtest.h>

#include "CharacterTestTypes.h"
#include "KestruneGame/GAS/KestruneAbilitySystemComponent.h"
#include "KestruneGame/GAS/KestruneAttributeSet.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "Tags/GameplayTagsManager.h"
#include "Testing/NetTestFixture.h"
#include "World/World.h"

// Exercises one ability system component on a server-only character that carries two attribute
// sets with different aggregation rules. SetUp spawns the character, adds both sets and resolves
// their attributes by name. The tests then build effects with MakeEffect, put them on through
// Apply and read the aggregated value back from the component. Every attribute starts at 100, so
// an expected value is 100 plus whatever modifiers the set's rule lets through. The reflection
// macros matter here: attributes and the tag callback are both looked up by name.
class UAggregationTestBestPerDef : public UQD_BestPerEffectDefModifierAttributeSet {
  QD_CLASS(UAggregationTestBestPerDef, UQD_BestPerEffectDefModifierAttributeSet)
 public:
  FGameplayAttributeData Strength{100.f};
};
// Its rule lets a single modifier through for the whole attribute, whichever definition it comes
// from, so +10 and +15 give 115 and not 125.
class UAggregationTestOnlyBest : public UQD_OnlyBestModifierAttributeSet {
  QD_CLASS(UAggregationTestOnlyBest, UQD_OnlyBestModifierAttributeSet)
 public:
  FGameplayAttributeData Speed{100.f};
};
// Effect definitions are classes: two buffs and a debuff.
class UAggregationTestBuffA : public UGameplayEffect {
  QD_CLASS(UAggregationTestBuffA, UGameplayEffect)
};
class UAggregationTestBuffB : public UGameplayEffect {
  QD_CLASS(UAggregationTestBuffB, UGameplayEffect)
};
// Records the arguments of each callback in order, so a test can check both how often it was
// called and with what tag and count.
class UAggregationTestListener : public UObject {
  QD_CLASS(UAggregationTestListener, UObject)
 public:
  void OnTag(FGameplayTag Tag, int32 Count) { Calls.push_back({Tag, Count}); }
  TArray<std::pair<FGameplayTag, int32>> Calls;
};

// Attr finds Strength by this registered name, so renaming the field means changing the string in
// SetUp as well.
QD_IMPLEMENT_CLASS(UAggregationTestBestPerDef, KestruneGameTests) { QD_PROPERTY(R, Strength); }
QD_IMPLEMENT_CLASS(UAggregationTestOnlyBest, KestruneGameTests) { QD_PROPERTY(R, Speed); }
QD_IMPLEMENT_CLASS(UAggregationTestBuffA, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(UAggregationTestBuffB, KestruneGameTests) {}
// The registered name has to match the "OnTag" string that the tests hand to the component, since
// the binding is made by name and not by pointer.
QD_IMPLEMENT_CLASS(UAggregationTestListener, KestruneGameTests) { QD_FUNCTION(R, OnTag, FUNC_Native, {"Tag", "Count"}); }

namespace {

FGameplayAttribute Attr(UClass* Set, const char* Name) { return FGameplayAttribute(Set->FindPropertyByName(FName(Name))); }

class AttributeAggregationTest : public FNetTest {
 protected:
  // No client is needed, because all the checks read the server's component directly.
  FNetTestOptions GetNetOptions() const override {
    FNetTestOptions Options;
    Options.NumClients = 0;
    return Options;
  }
  // The base SetUp comes first because the spawn goes through Net. The character is both owner and
  // avatar of the component, and both sets are in place before a test applies an effect to their
  // attributes.
  void SetUp() override {
    FNetTest::SetUp();
    Character = Net->GetServerWorld()->SpawnActor<ATestCharacter>(FVector::ZeroVector, FRotator::ZeroRotator);
    ASC = Character->GetKestruneAbilitySystemComponent();
    ASC->InitAbilityActorInfo(Character, Character);
    ASC->AddAttributeSetSubobject(NewObject<UAggregationTestBestPerDef>(Character));
    ASC->AddAttributeSetSubobject(NewObject<UAggregationTestOnlyBest>(Character));
    Strength = Attr(UAggregationTestBestPerDef::StaticClass(), "Strength");
    Speed = Attr(UAggregationTestOnlyBest::StaticClass(), "Speed");
  }
  // A transient definition of the class with one modifier, as scripts build them.
  UGameplayEffect* MakeEffect(UClass* Class, const FGameplayAttribute& Attribute, float Magnitude,
                              EGameplayEffectDurationType Duration = EGameplayEffectDurationType::Infinite) {
    // The class passed in is what tells one definition from another, while each call still makes a
    // separate object of it.
    auto* Effect = NewObject<UGameplayEffect>(Character, Class);
    Effect->DurationPolicy = Duration;
    // This is the effect's only modifier, so tests that alter its magnitude or tags reach it as
    // Modifiers[0].
    Effect->Modifiers.push_back({Attribute, EGameplayModOp::Additive, Magnitude, {}, {}});
    return Effect;
  }
  // Applies at level 1, the level that the duration test reads back later.
  FActiveGameplayEffectHandle Apply(const UGameplayEffect* Effect) {
    return ASC->ApplyGameplayEffectToSelf(Effect, 1.f, ASC->MakeEffectContext());
  }

  ATestCharacter* Character = nullptr;
  UKestruneAbilitySystemComponent* ASC = nullptr;
  FGameplayAttribute Strength, Speed;
};

TEST_F(AttributeAggregationTest, BestPerDefinitionCountsEachDefinitionsStrongestPositiveModifier) {
  int32 Changes = 0;
  // Adds 1 only for Strength; a change to another attribute adds 0.
  ASC->OnAttributeModifiersChanged.AddLambda([&](FGameplayAttribute Attribute) { Changes += Attribute == Strength; });
  // Two copies of one definition, applied at different strengths.
  UGameplayEffect* BuffA = MakeEffect(UAggregationTestBuffA::StaticClass(), Strength, 10.f);
  const FActiveGameplayEffectHandle First = Apply(BuffA);
  UGameplayEffect* BuffAStrong = BuffA;
  // This edits the same object the first application used. The first active effect keeps the 10 it
  // was applied with, which the fourth step relies on: 100 + 10 + 5 is 115, while a magnitude read
  // live would give 120.
  BuffAStrong->Modifiers[0].ModifierMagnitude = 15.f;
  const FActiveGameplayEffectHandle Second = Apply(BuffAStrong);
  struct FStep {
    const char* What;
    std::function<void()> Do;
    float Expected;
  };
  const FStep Steps[] = {
      {"one definition, +10 and +15: the stronger counts", [] {}, 115.f},
      {"a different definition adds its own best",
       [&] { Apply(MakeEffect(UAggregationTestBuffB::StaticClass(), Strength, 5.f)); }, 120.f},
      {"a negative modifier never counts",
       [&] { Apply(MakeEffect(UGameplayEffect::StaticClass(), Strength, -10.f)); }, 120.f},
      {"with the strongest copy gone the other copy counts", [&] { ASC->RemoveActiveGameplayEffect(Second); }, 115.f},
      {"and with both gone only the other definition", [&] { ASC->RemoveActiveGameplayEffect(First); }, 105.f},
  };
  (void)First;
  // The steps build on each other and must stay in this order. The values run 100 + 15, then 100 +
  // 15 + 5, unchanged by the -10, then 100 + 10 + 5, and at last 100 + 5.
  for (const FStep& Step : Steps) {
    Step.Do();
    EXPECT_FLOAT_EQ(ASC->GetNumericAttribute(Strength), Step.Expected) << Step.What;
  }
  EXPECT_GE(Changes, 5) << "the component hears of every change";
  EXPECT_FLOAT_EQ(ASC->GetNumericAttributeBase(Strength), 100.f);
  // The -10 effect is still active at this point, yet only the +5 of the other definition is
  // listed.
  const TArray<FQD_AttributeContribution> Contributions = ASC->GetAttributeGameplayEffectContributions(Strength);
  ASSERT_EQ(Contributions.size(), 1u) << "only qualifying best modifiers are listed";
  EXPECT_FLOAT_EQ(Contributions[0].Contribution, 5.f);
}

TEST_F(AttributeAggregationTest, OnlyBestCountsTheStrongestEvenAgainstItsTagsAndNothingWhenItIsIgnored) {
  const FGameplayTag Required = UGameplayTagsManager::Get().AddNativeGameplayTag("AggregationTest.Required");
  Apply(MakeEffect(UAggregationTestBuffA::StaticClass(), Speed, 10.f));
  EXPECT_FLOAT_EQ(ASC->GetNumericAttribute(Speed), 110.f);
  UGameplayEffect* Strong = MakeEffect(UAggregationTestBuffB::StaticClass(), Speed, 15.f);
  // The character is never given this tag, so the requirement fails for as long as the test runs.
  Strong->Modifiers[0].TargetRequiredTags.AddTag(Required);
  const FActiveGameplayEffectHandle StrongHandle = Apply(Strong);
  EXPECT_FLOAT_EQ(ASC->GetNumericAttribute(Speed), 115.f) << "the strongest wins though its requirement fails";
  // The tied modifier has no tag requirement, but it comes later and does not displace the first.
  Apply(MakeEffect(UAggregationTestBuffA::StaticClass(), Speed, 15.f));
  EXPECT_FLOAT_EQ(ASC->GetNumericAttribute(Speed), 115.f) << "a tie keeps the first";

  FAggregatorEvaluateParameters Parameters;
  // The best modifier is chosen before ignored handles are dropped. Neither the tied +15 nor the
  // older +10 steps in, so the result is the bare 100 and not 115 or 110.
  Parameters.IgnoreHandles.push_back(StrongHandle);
  const FAggregator* Aggregator = ASC->GetAggregator(Speed);
  ASSERT_NE(Aggregator, nullptr);
  EXPECT_FLOAT_EQ(Aggregator->Evaluate(Parameters), 100.f) << "the ignored strongest leaves none";
}

TEST_F(AttributeAggregationTest, AffordabilityAndRemainingDurations) {
  // -10 on 9 cannot be afforded, on 10 it can.
  UGameplayEffect* Cost = MakeEffect(UGameplayEffect::StaticClass(), Strength, -10.f, EGameplayEffectDurationType::Instant);
  const FGameplayEffectSpecHandle Spec(FGameplayEffectSpec(Cost, ASC->MakeEffectContext()));
  // The cost is only queried, never applied. 9 - 10 is -1 and is refused, 10 - 10 is 0 and is
  // allowed, so reaching exactly zero is fine.
  for (const auto& [Value, bAffordable] : {std::pair{9.f, false}, std::pair{10.f, true}}) {
    ASC->SetAttributeBase(Strength, Value);
    EXPECT_EQ(ASC->CanApplyEffectSpecAttributeModifiers(Spec), bAffordable) << Value;
  }
  EXPECT_FALSE(ASC->CanApplyEffectSpecAttributeModifiers(FGameplayEffectSpecHandle()));

  UGameplayEffect* Timed = MakeEffect(UAggregationTestBuffA::StaticClass(), Strength, 1.f, EGameplayEffectDurationType::HasDuration);
  Timed->DurationMagnitude = 2.f;
  const FActiveGameplayEffectHandle Handle = Apply(Timed);
  const FActiveGameplayEffectHandle Infinite = Apply(MakeEffect(UAggregationTestBuffB::StaticClass(), Strength, 1.f));
  // A remaining time has to be finite and above zero. NaN needs its own care, because a plain
  // "less than or equal to zero" test is false for it.
  for (float Bad : {0.f, -1.f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
    EXPECT_FALSE(ASC->SetTimedEffectRemainingDuration(Handle, Bad)) << Bad;
  }
  EXPECT_FALSE(ASC->SetTimedEffectRemainingDuration(Infinite, 5.f)) << "an infinite effect has no remaining time";
  EXPECT_TRUE(ASC->SetTimedEffectRemainingDuration(Handle, 5.f));
  // 2.5 s is past the original 2 s, so the effect can only still be active because of the new 5 s.
  Net->Tick(150);  // 2.5 s
  EXPECT_TRUE(ASC->IsActiveGameplayEffect(Handle)) << "the new remaining time holds";
  // Another 3 s makes 5.5 s in total, past the new end.
  Net->Tick(180);
  EXPECT_FALSE(ASC->IsActiveGameplayEffect(Handle)) << "and then the effect ends";
  // A live effect reports its level, while an ended one gives an empty optional and not a level of
  // 0.
  EXPECT_EQ(ASC->GetActiveGameplayEffectLevel(Infinite), std::optional<float>(1.f));
  EXPECT_FALSE(ASC->GetActiveGameplayEffectLevel(Handle).has_value());
}

TEST_F(AttributeAggregationTest, ReRegisteringATagCallbackUnderAnotherTagUnbindsTheOldOne) {
  const FGameplayTag Old = UGameplayTagsManager::Get().AddNativeGameplayTag("AggregationTest.Old");
  const FGameplayTag New = UGameplayTagsManager::Get().AddNativeGameplayTag("AggregationTest.New");
  auto* Listener = NewObject<UAggregationTestListener>(Character);
  ASC->RegisterGameplayTagEventCallback(Old, EGameplayTagEventType::NewOrRemoved, Listener, "OnTag");
  ASC->RegisterGameplayTagEventCallback(Old, EGameplayTagEventType::NewOrRemoved, Listener, "OnTag");
  ASC->AddLooseGameplayTag(Old);
  ASSERT_EQ(Listener->Calls.size(), 1u) << "registered twice, bound once";
  EXPECT_EQ(Listener->Calls[0].first, Old);
  EXPECT_EQ(Listener->Calls[0].second, 1);
  // The old tag is still present on the component here, so its removal in the next step would
  // raise an event if the old binding were left.
  ASC->RegisterGameplayTagEventCallback(New, EGameplayTagEventType::NewOrRemoved, Listener, "OnTag");
  ASC->RemoveLooseGameplayTag(Old);
  EXPECT_EQ(Listener->Calls.size(), 1u) << "the old tag's binding went with the new registration";
  ASC->AddLooseGameplayTag(New);
  EXPECT_EQ(Listener->Calls.size(), 2u);
  // After this the removal of the new tag must go unheard, which keeps the count at 2.
  ASC->UnregisterGameplayTagEventCallback(New, EGameplayTagEventType::NewOrRemoved, Listener, "OnTag");
  ASC->RemoveLooseGameplayTag(New);
  EXPECT_EQ(Listener->Calls.size(), 2u);
}

}  // namespace

// The game's abilities on its ability system component: item stack costs, input bound by tag
// through input configurations and per-ability actions, the input-action search through
// triggers, and per-ability ticking.

#include <gtest/gtest.h>

#include "Core/Logging.h"
#include "CharacterTestTypes.h"
#include "KestruneGame/Core/KestruneGameplayTags.h"
#include "KestruneGame/Core/KestruneLogChannels.h"
#include "KestruneGame/GAS/KestruneAbilitySystemComponent.h"
#include "KestruneGame/GAS/KestruneGameplayAbility.h"
#include "KestruneGame/Data/KestruneInputComponent.h"
#include "KestruneGame/Data/KestruneInputConfig.h"
#include "KestruneGame/Inventory/QD_InventoryItemDefinition.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "Tags/GameplayTagsManager.h"
#include "Testing/NetTestFixture.h"
#include "World/World.h"

namespace {
// Some tests ask for the same name more than once, so they rely on a repeated registration giving
// back an equal tag.
FGameplayTag Tag(const char* Name) { return UGameplayTagsManager::Get().AddNativeGameplayTag(Name); }
}  // namespace

// Counts the calls it receives instead of acting on them. Activation neither commits nor ends the
// ability, so it stays active afterwards, and a cost is paid only when a test calls CommitAbility
// or ApplyCost itself.
class UAbilitiesTestAbility : public UKestruneGameplayAbility {
  QD_CLASS(UAbilitiesTestAbility, UKestruneGameplayAbility)
 public:
  void ActivateAbility(const FGameplayAbilitySpecHandle&, const FGameplayAbilityActorInfo&,
                       const FGameplayAbilityActivationInfo&, const FGameplayEventData*) override {
    ++Activations;
  }
  void OnInputPressed() override { ++Presses; }
  void ReceiveTickAbility(float) override { ++Ticks; }
  // Matches exactly: a parent tag in Accepts does not take in its children. The input-action
  // search asks this to learn which ability a trigger would start.
  bool GetWouldActivateTrigger_Implementation(const FGameplayTag& InTag) const override { return Accepts.HasTagExact(InTag); }
  int32 Activations = 0;
  int32 Presses = 0;
  int32 Ticks = 0;
  FGameplayTagContainer Accepts;
};
class UAbilitiesTestTicking : public UAbilitiesTestAbility {
  QD_CLASS(UAbilitiesTestTicking, UAbilitiesTestAbility)
 public:
  // Set in the constructor, so the component already sees a ticking ability when it is granted.
  UAbilitiesTestTicking() { ShouldTick = true; }
};

// Target data that hit something.
struct FAbilitiesTestHit : public FGameplayAbilityTargetData {
  QD_STRUCT_DERIVED(FAbilitiesTestHit, FGameplayAbilityTargetData)
  bool HasHitResult() const override { return bHit; }
  // True by default, so a plain FAbilitiesTestHit() counts as a hit; a miss has to clear it.
  bool bHit = true;
};

QD_IMPLEMENT_CLASS(UAbilitiesTestAbility, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(UAbilitiesTestTicking, KestruneGameTests) {}
QD_IMPLEMENT_STRUCT(FAbilitiesTestHit, KestruneGameTests) { QD_PROPERTY(R, bHit); }

namespace {

class KestruneAbilitiesTest : public FNetTest {
 protected:
  FNetTestOptions GetNetOptions() const override {
    FNetTestOptions Options;
    Options.NumClients = 1;
    return Options;
  }
  // The base set-up comes first because it provides Net. The character is both owner and avatar of
  // the component. Input is not handed to the component here: the config tests pass it as an
  // argument, and the per-ability test assigns it.
  void SetUp() override {
    FNetTest::SetUp();
    Character = Net->GetServerWorld()->SpawnActor<ATestCharacter>(FVector::ZeroVector, FRotator::ZeroRotator);
    ASC = Character->GetKestruneAbilitySystemComponent();
    ASC->InitAbilityActorInfo(Character, Character);
    Input = NewObject<UKestruneInputComponent>(Character);
  }
  // Source and input tag have to be on the spec before GiveAbility, because callers get back
  // nothing but the handle. Source becomes the object that item costs are charged to.
  FGameplayAbilitySpecHandle Give(UClass* Ability, UObject* Source = nullptr, FGameplayTag InputTag = FGameplayTag()) {
    FGameplayAbilitySpec Spec(Ability, 1, -1, Source);
    Spec.GetDynamicSpecSourceTags().AddTag(InputTag);
    return ASC->GiveAbility(Spec);
  }
  // The handle must belong to an ability that is still granted: the spec is dereferenced without a
  // check, so this cannot be used after ClearAbility.
  UAbilitiesTestAbility* Instance(FGameplayAbilitySpecHandle Handle) {
    return Cast<UAbilitiesTestAbility>(ASC->FindAbilitySpecFromHandle(Handle)->GetPrimaryInstance());
  }
  // An item the character carries, with stat stacks.
  UQD_InventoryItemInstance* MakeItem(FGameplayTag StatTag, float Stacks) {
    auto* Item = NewObject<UQD_InventoryItemInstance>(Character);
    Item->AddStatTagStack(StatTag, Stacks);
    return Item;
  }
  // The cost goes on one ability instance, not on the class, so other granted abilities stay free
  // of it. It is returned so that a test can set further options on it.
  UQD_AbilityCost_ItemTagStack* AddCost(UKestruneGameplayAbility* Ability, FGameplayTag StatTag, float Quantity) {
    auto* Cost = NewObject<UQD_AbilityCost_ItemTagStack>(Ability);
    Cost->Tag = StatTag;
    Cost->Quantity = Quantity;
    Ability->AdditionalCosts.push_back(Cost);
    return Cost;
  }

  ATestCharacter* Character = nullptr;
  UKestruneAbilitySystemComponent* ASC = nullptr;
  UKestruneInputComponent* Input = nullptr;
};

TEST_F(KestruneAbilitiesTest, ItemStackCostsNeedAndRemoveWholeStacks) {
  const FGameplayTag Wood = Tag("AbilitiesTest.Stat.Wood");
  struct FCase {
    float Quantity;
    float Stacks;
    bool bActivates;
    float StacksAfter;
  };
  // Fractions of a quantity are dropped. 2.7 needs and removes 2 stacks, so 2 stacks end at 0
  // while 1 stack is refused and left alone. 0.4 comes down to 0, so it activates even with no
  // stacks.
  for (const FCase& Case : {FCase{2.7f, 2.f, true, 0.f}, FCase{2.7f, 1.f, false, 1.f}, FCase{1.f, 5.f, true, 4.f},
                            FCase{0.4f, 0.f, true, 0.f}}) {
    SCOPED_TRACE(FString::Printf("quantity %.1f with %.0f stacks", Case.Quantity, Case.Stacks).c_str());
    UQD_InventoryItemInstance* Item = MakeItem(Wood, Case.Stacks);
    const FGameplayAbilitySpecHandle Handle = Give(UAbilitiesTestAbility::StaticClass(), Item);
    UAbilitiesTestAbility* Ability = Instance(Handle);
    AddCost(Ability, Wood, Case.Quantity);
    FGameplayTagContainer Failures;
    // The lambda holds a reference to Failures, which lives for one pass of the loop, so the
    // callbacks must be cleared before the pass ends.
    ASC->AbilityFailedCallbacks.AddLambda([&](const UGameplayAbility*, const FGameplayTagContainer& Tags) { Failures = Tags; });
    EXPECT_EQ(ASC->TryActivateAbility(Handle), Case.bActivates);
    EXPECT_EQ(Failures.HasTagExact(KestruneGameplayTags::TAG_Ability_ActivateFail_Cost), !Case.bActivates);
    // Activating only checks that the cost can be met. The test ability does not commit by itself,
    // so the stacks go down here.
    if (Case.bActivates) {
      EXPECT_TRUE(Ability->CommitAbility(Handle, ASC->GetAbilityActorInfo(), Ability->GetCurrentActivationInfo()));
    }
    EXPECT_FLOAT_EQ(Item->GetStatTagStackCount(Wood), Case.StacksAfter);
    ASC->AbilityFailedCallbacks.Clear();
    // The next case grants a new ability with its own instance; otherwise this case's cost would
    // be added to the next one's.
    ASC->ClearAbility(Handle);
  }
}

TEST_F(KestruneAbilitiesTest, ACostWithoutAnItemFailsAndSaysWhy) {
  // The source is the character, which is a valid object but not an item, so the cost has nothing
  // to take stacks from.
  const FGameplayAbilitySpecHandle Handle = Give(UAbilitiesTestAbility::StaticClass(), Character);
  AddCost(Instance(Handle), Tag("AbilitiesTest.Stat.Wood"), 1.f);
  // The capture has to exist before the activation whose message it is checked for.
  FLogCapture Log;
  EXPECT_FALSE(ASC->TryActivateAbility(Handle));
  EXPECT_TRUE(Log.ContainsSubstring("but source object is not an inventory item instance"));
  // Without an item the count reads as 0 rather than failing.
  EXPECT_EQ(Instance(Handle)->GetStatTagStackCount(Tag("AbilitiesTest.Stat.Wood")), 0.f);
}

TEST_F(KestruneAbilitiesTest, AnOnHitCostIsPaidOncePerPaymentAndOnlyWhenSomethingWasHit) {
  const FGameplayTag Ammo = Tag("AbilitiesTest.Stat.Ammo");
  UQD_InventoryItemInstance* Item = MakeItem(Ammo, 10.f);
  const FGameplayAbilitySpecHandle Handle = Give(UAbilitiesTestAbility::StaticClass(), Item);
  UAbilitiesTestAbility* Ability = Instance(Handle);
  // The option is set after the cost has been attached, which works because AddCost returns the
  // same object the ability holds.
  AddCost(Ability, Ammo, 1.f)->bOnlyApplyCostOnHit = true;
  ASSERT_TRUE(ASC->TryActivateAbility(Handle));
  FGameplayAbilityActivationInfo Activation = Ability->GetCurrentActivationInfo();
  // Target data is stored under an ability handle and a prediction key. This copy of the
  // activation info carries the same key as the data sent below, so that ApplyCost can find it.
  Activation.PredictionKeyWhenActivated = FPredictionKey{77};

  // ApplyCost is called directly, so each call stands for one payment and no second activation is
  // needed.
  Ability->ApplyCost(Handle, ASC->GetAbilityActorInfo(), Activation);
  EXPECT_FLOAT_EQ(Item->GetStatTagStackCount(Ammo), 10.f) << "no target data, no hit";
  FGameplayAbilityTargetDataHandle Missed;
  FAbilitiesTestHit Miss;
  Miss.bHit = false;
  Missed.Add(Miss);
  ASC->ServerSetReplicatedTargetData(Handle, Activation.PredictionKeyWhenActivated, Missed, FGameplayTag(), FPredictionKey());
  Ability->ApplyCost(Handle, ASC->GetAbilityActorInfo(), Activation);
  EXPECT_FLOAT_EQ(Item->GetStatTagStackCount(Ammo), 10.f) << "target data without a hit";
  FGameplayAbilityTargetDataHandle TwoHits;
  TwoHits.Add(FAbilitiesTestHit());
  TwoHits.Add(FAbilitiesTestHit());
  // Both hits travel in one handle. The count goes from 10 to 9 and not to 8, because the cost
  // asks whether anything was hit, not how often.
  ASC->ServerSetReplicatedTargetData(Handle, Activation.PredictionKeyWhenActivated, TwoHits, FGameplayTag(), FPredictionKey());
  Ability->ApplyCost(Handle, ASC->GetAbilityActorInfo(), Activation);
  EXPECT_FLOAT_EQ(Item->GetStatTagStackCount(Ammo), 9.f) << "two hits, one payment";
}

TEST_F(KestruneAbilitiesTest, InputConfigsBindOnceAndFindTheirActionsByTag) {
  const FGameplayTag Jump = Tag("AbilitiesTest.Input.Jump");
  auto* Config = NewObject<UKestruneInputConfig>(Character);
  auto* Action = NewObject<UInputAction>(Config);
  // Of the three entries only this one has both an action and a tag. The next two lack one or the
  // other and must add no binding.
  Config->AbilityInputActions.push_back({Action, Jump});
  Config->AbilityInputActions.push_back({nullptr, Jump});
  Config->AbilityInputActions.push_back({Action, FGameplayTag()});
  int32 Changes = 0;
  ASC->OnInputConfigsChanged.AddLambda([&] { ++Changes; });
  const TArray<TObjectPtr<UKestruneInputConfig>> Configs{Config};
  ASC->RegisterInputConfigs(Input, Configs);
  // Registering the same config again leaves the bindings at two, yet listeners are told each
  // time, which is why Changes reaches 2.
  ASC->RegisterInputConfigs(Input, Configs);
  EXPECT_EQ(Input->GetActionEventBindings().size(), 2u) << "pressed and released, once; bad entries skipped";
  EXPECT_EQ(Changes, 2);
  EXPECT_EQ(ASC->FindInputActionFromTag(Jump), Action);
  // The parent of a bound tag finds nothing, so a caller has to pass the full tag.
  EXPECT_EQ(ASC->FindInputActionFromTag(Tag("AbilitiesTest.Input")), nullptr) << "exact tags only";
  ASC->UnregisterInputConfigs(Input, Configs);
  // A repeated removal does no harm: afterwards no binding is left and the tag no longer leads to
  // an action.
  ASC->UnregisterInputConfigs(Input, Configs);
  EXPECT_TRUE(Input->GetActionEventBindings().empty());
  EXPECT_EQ(ASC->FindInputActionFromTag(Jump), nullptr);
}

TEST_F(KestruneAbilitiesTest, PerAbilityInputBindsOnceAndIsRemovedByTag) {
  // AddToInput takes no input component, so the one to bind on has to be set on the ability system
  // component first.
  ASC->InputComponent = Input;
  const FGameplayTag Use = Tag("AbilitiesTest.Input.Use");
  auto* First = NewObject<UQD_AbilityInputAction>(Character);
  auto* Second = NewObject<UQD_AbilityInputAction>(Character);
  // Both actions share one tag on purpose; the removal further down depends on it.
  First->InputTag = Second->InputTag = Use;
  const FGameplayAbilitySpecHandle Handle = Give(UAbilitiesTestAbility::StaticClass());
  FLogCapture Log;
  // Verbosity is raised just around the repeated call, whose message is looked for at Verbose
  // level, and then put back so other tests are not affected.
  LogKestruneAbilitySystem.SetVerbosity(ELogVerbosity::Verbose);
  ASC->AddToInput(Handle, First);
  ASC->AddToInput(Handle, First);
  LogKestruneAbilitySystem.ResetVerbosity();
  EXPECT_TRUE(Log.ContainsSubstring("was already bound on:"));
  ASC->AddToInput(Handle, Second);
  // Two actions with a press and a release each make 4. The repeated add of First contributed
  // none.
  EXPECT_EQ(Input->GetActionEventBindings().size(), 4u);
  EXPECT_TRUE(Instance(Handle)->IsInputBound(First));
  // With two actions bound, the one added first is returned.
  EXPECT_EQ(Instance(Handle)->FindInputAction(), First);

  // Bound input presses: an active triggered ability hears the press instead of starting again.
  ASC->HandleInputTagPressed(Use);
  // The press is handed in by tag and then processed. This first one starts the ability, which
  // never ends itself and so is still active for the second press.
  ASC->ProcessAbilityInput(0.f, false);
  EXPECT_EQ(Instance(Handle)->Activations, 1);
  // The second press raises Presses to 1 and leaves Activations at 1.
  ASC->HandleInputTagPressed(Use);
  ASC->ProcessAbilityInput(0.f, false);
  EXPECT_EQ(Instance(Handle)->Activations, 1);
  EXPECT_EQ(Instance(Handle)->Presses, 1);

  // Only First is named, but Second has the same tag, so all 4 bindings go.
  ASC->RemoveFromInput(Handle, First);
  EXPECT_TRUE(Input->GetActionEventBindings().empty()) << "every binding under the tag goes";
  EXPECT_FALSE(Instance(Handle)->IsInputBound(Second));
  ASC->AddToInput(Handle, nullptr);
  EXPECT_TRUE(Log.ContainsSubstring("InInputAction was nullptr when trying to add an input on"));
}

TEST_F(KestruneAbilitiesTest, FindInputActionFollowsTriggersAndEndsOnCycles) {
  const FGameplayTag Ping = Tag("AbilitiesTest.Trigger.Ping"), Pong = Tag("AbilitiesTest.Trigger.Pong");
  const FGameplayAbilitySpecHandle A = Give(UAbilitiesTestAbility::StaticClass());
  const FGameplayAbilitySpecHandle B = Give(UAbilitiesTestAbility::StaticClass());
  // A starts on Ping and accepts Pong; B starts on Pong and accepts Ping. Looking for A's input
  // leads to B, and from B back to A. Neither has an input tag, so the search must notice the loop
  // and give up.
  Instance(A)->AddAbilityTrigger(Ping, EGameplayAbilityTriggerSource::GameplayEvent);
  Instance(A)->Accepts.AddTag(Pong);
  Instance(B)->AddAbilityTrigger(Pong, EGameplayAbilityTriggerSource::GameplayEvent);
  Instance(B)->Accepts.AddTag(Ping);
  EXPECT_EQ(Instance(A)->FindInputAction(), nullptr) << "abilities accepting each other's triggers end the search";

  // An event-only ability finds the input of the ability that accepts its trigger.
  const FGameplayTag Fire = Tag("AbilitiesTest.Input.Fire");
  auto* Config = NewObject<UKestruneInputConfig>(Character);
  auto* Action = NewObject<UInputAction>(Config);
  Config->AbilityInputActions.push_back({Action, Fire});
  ASC->RegisterInputConfigs(Input, {Config});
  // The shooter accepts Ping and carries the Fire tag, which the config maps to Action. B accepts
  // Ping too and only leads back to A, so that dead end must not stop the search from reaching the
  // shooter.
  const FGameplayAbilitySpecHandle Shooter = Give(UAbilitiesTestAbility::StaticClass(), nullptr, Fire);
  Instance(Shooter)->Accepts.AddTag(Ping);
  EXPECT_EQ(Instance(A)->FindInputAction(), Action);
}

TEST_F(KestruneAbilitiesTest, TickingAbilitiesTickAtTheirIntervalAndIdleOnesCostNoTick) {
  EXPECT_FALSE(ASC->GetShouldTick()) << "nothing to tick";
  const FGameplayAbilitySpecHandle Handle = Give(UAbilitiesTestTicking::StaticClass());
  UAbilitiesTestAbility* Ability = Instance(Handle);
  // Granting is enough to switch component ticking on; the ability has not been activated.
  EXPECT_TRUE(ASC->GetShouldTick());
  Net->Tick(3);
  EXPECT_EQ(Ability->Ticks, 0) << "inactive abilities tick only when asked to";
  // The ability is never activated in this test, so all the ticks counted below depend on this
  // flag.
  Ability->ShouldTickWhileInactive = true;
  Net->Tick(3);
  EXPECT_EQ(Ability->Ticks, 3) << "interval 0: every component tick";
  Ability->TickInterval = 0.1f;
  Ability->Ticks = 0;
  Net->Tick(60);
  // 60 frames make one second, and 1 / 0.1 gives 10 ticks. The tolerance of one covers rounding at
  // the interval's edges.
  EXPECT_NEAR(Ability->Ticks, 10, 1) << "one second at 0.1 s";
}

}  // namespace

// The game's ability async actions on a character's component: what each waits for, when it
// ends, the guard against a listener that re-triggers its own event, and the library that
// binds a script function by name.

#include <gtest/gtest.h>

#include <functional>

#include "CharacterTestTypes.h"
#include "Core/Logging.h"
#include "KestruneGame/GAS/AbilityAsync/AbilityAsync_WaitAbilityAdded.h"
#include "KestruneGame/GAS/AbilityAsync/AbilityAsync_WaitAbilityInstanceActivated.h"
#include "KestruneGame/GAS/AbilityAsync/AbilityAsync_WaitAbilityInstanceFailed.h"
#include "KestruneGame/GAS/AbilityAsync/AbilityAsync_WaitActiveGameplayEffectAdded.h"
#include "KestruneGame/FunctionLibraries/KestruneGASFunctionLibrary.h"
#include "KestruneGame/GAS/AbilityAsync/AbilityAsync_WaitActiveGameplayEffectRemoved.h"
#include "KestruneGame/GAS/AbilityAsync/AbilityAsync_WaitAttributesChanged.h"
#include "KestruneGame/GAS/AbilityAsync/AbilityAsync_WaitGameplayTagContainerChanged.h"
#include "KestruneGame/GAS/AbilityAsync/KestruneAsyncLibrary.h"
#include "KestruneGame/GAS/KestruneAbilitySystemComponent.h"
#include "Object/Reflection.h"
#include "Tags/GameplayTagsManager.h"
#include "Testing/NetTestFixture.h"
#include "World/World.h"

class UAsyncTestAbility : public UGameplayAbility {
  QD_CLASS(UAsyncTestAbility, UGameplayAbility)
};
// A second class with no behaviour of its own, granted to show that an action filtered by class
// ignores other abilities.
class UAsyncTestOtherAbility : public UGameplayAbility {
  QD_CLASS(UAsyncTestOtherAbility, UGameplayAbility)
};
class UAsyncTestAttributes : public UAttributeSet {
  QD_CLASS(UAsyncTestAttributes, UAttributeSet)
 public:
  // Both attributes start at 1, which is also the value the reset test expects back. Tests write
  // other numbers so that each first write is a real change.
  FGameplayAttributeData A{1.f};
  FGameplayAttributeData B{1.f};
};
// Blocked while its owner carries AsyncTest.Blocked.
class UAsyncTestBlockedAbility : public UGameplayAbility {
  QD_CLASS(UAsyncTestBlockedAbility, UGameplayAbility)
 public:
  UAsyncTestBlockedAbility() {
    NetExecutionPolicy = EGameplayAbilityNetExecutionPolicy::ServerOnly;
    // The tag is registered while the ability is constructed. The test later gets the same tag by
    // name through Tag() and puts it on the component to make activation fail.
    ActivationBlockedTags.AddTag(UGameplayTagsManager::Get().AddNativeGameplayTag("AsyncTest.Blocked"));
  }
};
class UAsyncTestEffect : public UGameplayEffect {
  QD_CLASS(UAsyncTestEffect, UGameplayEffect)
 public:
  // An infinite effect stays active until it is removed. An instant one would leave no active
  // handle for the removal test to wait on.
  UAsyncTestEffect() { DurationPolicy = EGameplayEffectDurationType::Infinite; }
};
// What scripts bind: records every output it hears.
class UAsyncTestListener : public UObject {
  QD_CLASS(UAsyncTestListener, UObject)
 public:
  // Counts before calling GiveAgain, so a nested grant runs with Added already at 1. If the action
  // broadcast again from inside, the count would reach 2 and the recursion test would fail.
  void OnAdded(const FGameplayAbilitySpec& Spec) {
    ++Added;
    if (GiveAgain) GiveAgain();
  }
  // Keeps only the attribute's name. Changes therefore shows which attributes were reported and
  // how often, but not their values.
  void OnChanged(FGameplayAttribute Attribute, float NewValue, float OldValue) { Changes.push_back(Attribute.GetName()); }
  void OnTagCount(int32 Count) { Counts.push_back(Count); }
  void OnContainer() { ++ContainerChanges; }
  void OnActivated(UGameplayAbility* Ability) { ++Activations; }
  void OnRemoved(const FGameplayEffectRemovalInfo& Info) { ++Removals; }
  // An invalid spec is recorded as level -1, which no test applies, so it cannot pass for a real
  // level.
  void OnEffectAdded(AActor* Source, FGameplayEffectSpecHandle Spec, FActiveGameplayEffectHandle Handle) {
    Sources.push_back(Source);
    Levels.push_back(Spec.IsValid() ? Spec.Data->GetLevel() : -1.f);
  }
  void OnFailed(const UGameplayAbility* Ability, const FGameplayTagContainer& Tags) { FailureTags.push_back(Tags); }
  TArray<AActor*> Sources;
  TArray<float> Levels;
  TArray<FGameplayTagContainer> FailureTags;
  int32 Added = 0;
  int32 ContainerChanges = 0;
  int32 Activations = 0;
  int32 Removals = 0;
  TArray<FString> Changes;
  TArray<int32> Counts;
  // Empty unless a test sets it, in which case OnAdded runs it during the broadcast.
  std::function<void()> GiveAgain;
};

QD_IMPLEMENT_CLASS(UAsyncTestAbility, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(UAsyncTestOtherAbility, KestruneGameTests) {}
// Attr() finds A and B by property name, so both must be registered here.
QD_IMPLEMENT_CLASS(UAsyncTestAttributes, KestruneGameTests) {
  QD_PROPERTY(R, A);
  QD_PROPERTY(R, B);
}
QD_IMPLEMENT_CLASS(UAsyncTestEffect, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(UAsyncTestBlockedAbility, KestruneGameTests) {}
// Only these two handlers are registered as functions, because the library test binds them by
// name. The others are bound through member pointers. The parameter names follow the order of the
// C++ signatures.
QD_IMPLEMENT_CLASS(UAsyncTestListener, KestruneGameTests) {
  QD_FUNCTION(R, OnTagCount, FUNC_Native, {"Count"});
  QD_FUNCTION(R, OnChanged, FUNC_Native, {"Attribute", "NewValue", "OldValue"});
}

namespace {

// The name must match a property registered for UAsyncTestAttributes. The returned attribute is
// the key the tests use to read, write and watch its value.
FGameplayAttribute Attr(const char* Name) {
  return FGameplayAttribute(UAsyncTestAttributes::StaticClass()->FindPropertyByName(FName(Name)));
}
// Registers the tag if needed, so a test can use a new name without defining it first. Asking
// again for the same name gives the same tag, as the count test relies on.
FGameplayTag Tag(const char* Name) { return UGameplayTagsManager::Get().AddNativeGameplayTag(Name); }

class AbilityAsyncActionsTest : public FNetTest {
 protected:
  FNetTestOptions GetNetOptions() const override {
    FNetTestOptions Options;
    // No clients are needed: the actions are tested on the server's own component.
    Options.NumClients = 0;
    return Options;
  }
  void SetUp() override {
    FNetTest::SetUp();
    Character = Net->GetServerWorld()->SpawnActor<ATestCharacter>(FVector::ZeroVector, FRotator::ZeroRotator);
    ASC = Character->GetKestruneAbilitySystemComponent();
    // The character is both owner and avatar. This must come before the tests grant, activate or
    // apply anything, and it is why the effect test expects the character as the source.
    ASC->InitAbilityActorInfo(Character, Character);
    Listener = NewObject<UAsyncTestListener>(Character);
  }
  ATestCharacter* Character = nullptr;
  UKestruneAbilitySystemComponent* ASC = nullptr;
  UAsyncTestListener* Listener = nullptr;
};

TEST_F(AbilityAsyncActionsTest, WaitingForAnAlreadyGrantedAbilityBroadcastsAtActivation) {
  // Granted before the action exists, so the broadcast below can come only from a look at
  // abilities already present, not from the grant event.
  ASC->GiveAbility(FGameplayAbilitySpec(UAsyncTestAbility::StaticClass()));
  auto* Once = UAbilityAsync_WaitAbilityAdded::WaitAbilityAddedToActor(Character, UAsyncTestAbility::StaticClass(), true, true);
  Once->OnAdded.AddDynamic(Listener, &UAsyncTestListener::OnAdded);
  Once->Activate();
  EXPECT_EQ(Listener->Added, 1);
  EXPECT_TRUE(Once->HasEnded()) << "with TriggerOnce it does not subscribe afterwards";
  ASC->GiveAbility(FGameplayAbilitySpec(UAsyncTestAbility::StaticClass()));
  EXPECT_EQ(Listener->Added, 1);
  // An unchanged count could also mean that the action heard the grant and ignored it. Zero
  // bindings shows that no subscription was left on the component.
  EXPECT_EQ(ASC->OnAbilityGiven.GetNumBindings(), 0);

  // Without TriggerOnce it keeps listening, for that class only.
  auto* Always = UAbilityAsync_WaitAbilityAdded::WaitAbilityAddedToActor(Character, UAsyncTestAbility::StaticClass(), false, false);
  Always->OnAdded.AddDynamic(Listener, &UAsyncTestListener::OnAdded);
  // Two abilities of this class are already granted, but with both flags false they are not
  // reported. Added stays at 1, the other class adds nothing, and the next matching grant makes it
  // 2.
  Always->Activate();
  ASC->GiveAbility(FGameplayAbilitySpec(UAsyncTestOtherAbility::StaticClass()));
  ASC->GiveAbility(FGameplayAbilitySpec(UAsyncTestAbility::StaticClass()));
  EXPECT_EQ(Listener->Added, 2);
  Always->EndAction();
}

TEST_F(AbilityAsyncActionsTest, AListenerThatGrantsTheAbilityAgainIsRefusedWithTheRecursionError) {
  auto* Action = UAbilityAsync_WaitAbilityAdded::WaitAbilityAddedToActor(Character, UAsyncTestAbility::StaticClass(), false, false);
  Action->OnAdded.AddDynamic(Listener, &UAsyncTestListener::OnAdded);
  // The grant runs inside the action's own broadcast, so the component announces a second matching
  // ability before the first announcement has returned.
  Listener->GiveAgain = [this] { ASC->GiveAbility(FGameplayAbilitySpec(UAsyncTestAbility::StaticClass())); };
  Action->Activate();
  // Must exist before the grant, since the error is logged during that call.
  FLogCapture Log;
  // The outer grant broadcasts and Added becomes 1. The listener grants again, the action finds
  // itself still broadcasting, logs the error and returns without a second broadcast.
  ASC->GiveAbility(FGameplayAbilitySpec(UAsyncTestAbility::StaticClass()));
  EXPECT_EQ(Listener->Added, 1) << "not broadcast twice";
  EXPECT_TRUE(Log.ContainsSubstring("UAbilityAsync_WaitAbilityAdded recursion detected. Action: "));
  EXPECT_TRUE(Log.ContainsSubstring("This could cause an infinite loop! Ignoring"));
  // Cleared first so that no later grant can start the nested one again.
  Listener->GiveAgain = nullptr;
  Action->EndAction();
}

TEST_F(AbilityAsyncActionsTest, OncePerAttributeBroadcastsEachAttributeOnceAndEndsWhenAllHaveFired) {
  // The component needs a set that holds A and B before their base values can be written.
  ASC->AddAttributeSetSubobject(NewObject<UAsyncTestAttributes>(Character));
  auto* Action = UAbilityAsync_WaitAttributesChanged::WaitForAttributesChanged(Character, {Attr("A"), Attr("B")},
                                                                               EWaitAttributeTrigger::TriggerOncePerAttribute);
  Action->Changed.AddDynamic(Listener, &UAsyncTestListener::OnChanged);
  Action->Activate();
  // The first write to A is reported. The second is a real change too, from 5 to 6, but A has had
  // its one broadcast. The action stays open because B has not fired yet.
  ASC->SetNumericAttributeBase(Attr("A"), 5.f);
  ASC->SetNumericAttributeBase(Attr("A"), 6.f);
  EXPECT_EQ(Listener->Changes, TArray<FString>{"A"});
  EXPECT_FALSE(Action->HasEnded());
  // B was the last attribute awaited, so this one write both broadcasts and ends the action. The
  // later write of 3 finds no listener.
  ASC->SetNumericAttributeBase(Attr("B"), 2.f);
  EXPECT_EQ(Listener->Changes, (TArray<FString>{"A", "B"}));
  EXPECT_TRUE(Action->HasEnded());
  ASC->SetNumericAttributeBase(Attr("B"), 3.f);
  EXPECT_EQ(Listener->Changes.size(), 2u);
}

TEST_F(AbilityAsyncActionsTest, WaitingForTheRemovalOfAnInactiveEffectEndsAtOnce) {
  // No effect has been applied yet, so this handle matches nothing on the component. Waiting for
  // its removal would never finish, so the action ends on activation and, having seen no removal,
  // does not broadcast.
  FActiveGameplayEffectHandle Missing;
  Missing.Handle = 42;
  auto* Idle = UAbilityAsync_WaitActiveGameplayEffectRemoved::WaitActiveGameplayEffectRemovedFromActor(Character, Missing);
  Idle->OnRemoved.AddDynamic(Listener, &UAsyncTestListener::OnRemoved);
  Idle->Activate();
  EXPECT_TRUE(Idle->HasEnded());
  EXPECT_EQ(Listener->Removals, 0);

  // A handle to a live effect takes the other path: the action stays open until the removal, then
  // broadcasts once and ends.
  const FActiveGameplayEffectHandle Active =
      ASC->ApplyGameplayEffectToSelf(GetDefault<UAsyncTestEffect>(), 1.f, ASC->MakeEffectContext());
  auto* Waiting = UAbilityAsync_WaitActiveGameplayEffectRemoved::WaitActiveGameplayEffectRemovedFromActor(Character, Active);
  Waiting->OnRemoved.AddDynamic(Listener, &UAsyncTestListener::OnRemoved);
  Waiting->Activate();
  EXPECT_FALSE(Waiting->HasEnded());
  ASC->RemoveActiveGameplayEffect(Active);
  EXPECT_EQ(Listener->Removals, 1);
  EXPECT_TRUE(Waiting->HasEnded());
}

TEST_F(AbilityAsyncActionsTest, EffectAddedNamesTheSourceAvatarAndFailedPassesTheReasons) {
  auto* Added = UAbilityAsync_WaitActiveGameplayEffectAdded::WaitActiveGameplayEffectAddedToActor(Character, true);
  Added->OnAdded.AddDynamic(Listener, &UAsyncTestListener::OnEffectAdded);
  Added->Activate();
  // The two applications use different levels, so the recorded 2 shows that the first one was
  // reported and the action had ended before the second.
  ASC->ApplyGameplayEffectToSelf(GetDefault<UAsyncTestEffect>(), 2.f, ASC->MakeEffectContext());
  ASC->ApplyGameplayEffectToSelf(GetDefault<UAsyncTestEffect>(), 3.f, ASC->MakeEffectContext());
  EXPECT_EQ(Listener->Sources, TArray<AActor*>{Character});
  EXPECT_EQ(Listener->Levels, TArray<float>{2.f}) << "a copy of the applied spec, once";
  EXPECT_TRUE(Added->HasEnded());

  const FGameplayAbilitySpecHandle Handle = ASC->GiveAbility(FGameplayAbilitySpec(UAsyncTestBlockedAbility::StaticClass()));
  // The action watches one ability object, not a class or a spec, so the instance is looked up
  // through the handle.
  UGameplayAbility* Ability = ASC->FindAbilitySpecFromHandle(Handle)->GetPrimaryInstance();
  auto* Failed = UAbilityAsync_WaitAbilityInstanceFailed::WaitAbilityFailedFailed(Character, Ability, false);
  Failed->OnInstanceFailed.AddDynamic(Listener, &UAsyncTestListener::OnFailed);
  Failed->Activate();
  // The loose tag matches the ability's ActivationBlockedTags, so the attempt is refused. That
  // refusal is what the action passes on, once per attempt.
  ASC->AddLooseGameplayTag(Tag("AsyncTest.Blocked"));
  EXPECT_FALSE(ASC->TryActivateAbility(Handle));
  ASSERT_EQ(Listener->FailureTags.size(), 1u);
  Failed->EndAction();
  // The tag is still there, so this attempt fails just like the first. The count stays at 1 only
  // because the action no longer listens.
  EXPECT_FALSE(ASC->TryActivateAbility(Handle));
  EXPECT_EQ(Listener->FailureTags.size(), 1u) << "ending unsubscribes";
}

TEST_F(AbilityAsyncActionsTest, ResettingAttributesGivesBackTheClassDefaults) {
  auto* Set = NewObject<UAsyncTestAttributes>(Character);
  ASC->AddAttributeSetSubobject(Set);
  // One value is moved above the default and one below it, so a reset that only raised or only
  // lowered values would be caught.
  ASC->SetNumericAttributeBase(Attr("A"), 7.f);
  ASC->SetNumericAttributeBase(Attr("B"), -3.f);
  UKestruneGASFunctionLibrary::ResetAttributesBaseToDefaultValue(ASC);
  EXPECT_EQ(ASC->GetNumericAttributeBase(Attr("A")), 1.f);
  EXPECT_EQ(ASC->GetNumericAttributeBase(Attr("B")), 1.f);
  // A null component must be accepted as a call that does nothing; the test passes if it returns.
  UKestruneGASFunctionLibrary::ResetAttributesBaseToDefaultValue(nullptr);
}

TEST_F(AbilityAsyncActionsTest, TheTagContainerActionHearsTagsComeAndGoNotCountChanges) {
  const FGameplayTag Watched = Tag("AsyncTest.Watched");
  auto* Action = UAbilityAsync_WaitGameplayTagContainerChanged::WaitGameplayTagContainerChanged(Character,
                                                                                                FGameplayTagContainer(Watched));
  Action->TagContainerChanged.AddDynamic(Listener, &UAsyncTestListener::OnContainer);
  Action->Activate();
  // Loose tags are counted. The first add goes from 0 to 1 and is heard, the second makes 2 and
  // the removal brings it back to 1, neither of which changes whether the tag is present. The last
  // removal reaches 0 and is heard as the second change.
  ASC->AddLooseGameplayTag(Watched);
  ASC->AddLooseGameplayTag(Watched);
  ASC->RemoveLooseGameplayTag(Watched);
  EXPECT_EQ(Listener->ContainerChanges, 1) << "1 -> 2 -> 1 is no change";
  ASC->RemoveLooseGameplayTag(Watched);
  EXPECT_EQ(Listener->ContainerChanges, 2);
  Action->EndAction();
  EXPECT_TRUE(Action->RegisteredTagHandles.empty());
  // Going from 0 to 1 would be a heard change, so the unchanged count shows that the callbacks are
  // really gone and not just missing from the list.
  ASC->AddLooseGameplayTag(Watched);
  EXPECT_EQ(Listener->ContainerChanges, 2);
}

TEST_F(AbilityAsyncActionsTest, ADestroyedOwnerEndsTheActionOnce) {
  const FGameplayAbilitySpecHandle Handle = ASC->GiveAbility(FGameplayAbilitySpec(UAsyncTestAbility::StaticClass()));
  UGameplayAbility* Ability = ASC->FindAbilitySpecFromHandle(Handle)->GetPrimaryInstance();
  // With both flags false, one activation does not finish the action. It is therefore still open
  // when the owner is destroyed, which is the case under test.
  auto* Action = UAbilityAsync_WaitAbilityInstanceActivated::WaitAbilityActivatedActivated(Character, Ability, false, false);
  Action->OnInstanceActivated.AddDynamic(Listener, &UAsyncTestListener::OnActivated);
  Action->Activate();
  ASSERT_TRUE(ASC->TryActivateAbility(Handle));
  EXPECT_EQ(Listener->Activations, 1);
  EXPECT_FALSE(Action->HasEnded());
  // The weak pointer watches the action without keeping it alive. After the ticks only this
  // pointer may be asked, since Action may point to a collected object.
  TWeakObjectPtr<UAbilityAsync_WaitAbilityInstanceActivated> Weak(Action);
  Character->Destroy();
  EXPECT_TRUE(Action->HasEnded()) << "nothing is left to wait for";
  Action->EndAction();  // a second end changes nothing
  // Ending does not free the object at once; the ticks give the world time to release it.
  Net->Tick(2);
  EXPECT_FALSE(Weak.IsValid()) << "the ended action is let go";
}

TEST_F(AbilityAsyncActionsTest, TheLibraryBindsAFunctionByNameAndActivates) {
  // One capture covers all the refused calls. Each has its own message, so the checks tell a null
  // action, a null target and a null listener apart.
  FLogCapture Log;
  EXPECT_FALSE(UKestruneAsyncLibrary::ActivateAsyncAction(nullptr));
  EXPECT_TRUE(Log.ContainsSubstring("Trying to activate a null async action"));
  UAbilityAsync_WaitGameplayTagCountChanged* CountAction = nullptr;
  EXPECT_FALSE(UKestruneAsyncLibrary::ActivateWaitGameplayTagCountChanged(nullptr, Tag("AsyncTest.Count"), Listener, "OnTagCount",
                                                                          CountAction));
  EXPECT_TRUE(Log.ContainsSubstring("Trying to activate a WaitGameplayTagCountChanged async action with a null target actor"));
  EXPECT_FALSE(UKestruneAsyncLibrary::ActivateWaitGameplayTagCountChanged(Character, Tag("AsyncTest.Count"), nullptr, "OnTagCount",
                                                                          CountAction));
  EXPECT_TRUE(Log.ContainsSubstring("with a null object to bind to"));

  // The function name is looked up on the listener's class, which works because OnTagCount is
  // registered there. On success the action comes back through CountAction, so the caller can end
  // it.
  ASSERT_TRUE(UKestruneAsyncLibrary::ActivateWaitGameplayTagCountChanged(Character, Tag("AsyncTest.Count"), Listener,
                                                                         "OnTagCount", CountAction));
  // Adding two at once is one change and reports 2, then the removal reports 1. Unlike the
  // container action, this one also hears changes between counts above zero.
  ASC->AddLooseGameplayTag(Tag("AsyncTest.Count"), 2);
  ASC->RemoveLooseGameplayTag(Tag("AsyncTest.Count"));
  EXPECT_EQ(Listener->Counts, (TArray<int32>{2, 1}));
  CountAction->EndAction();

  ASC->AddAttributeSetSubobject(NewObject<UAsyncTestAttributes>(Character));
  UAbilityAsync_WaitAttributeChanged* AttributeAction = nullptr;
  ASSERT_TRUE(UKestruneAsyncLibrary::ActivateWaitForAttributeChanged(Character, Attr("B"), true, Listener, "OnChanged",
                                                                     AttributeAction));
  // The true argument asks for a single trigger. Writing 9 is reported and ends the action, so
  // writing 10 is not heard.
  ASC->SetNumericAttributeBase(Attr("B"), 9.f);
  ASC->SetNumericAttributeBase(Attr("B"), 10.f);
  EXPECT_EQ(Listener->Changes, TArray<FString>{"B"}) << "called by name, once";
  EXPECT_TRUE(AttributeAction->HasEnded());
}

}  // namespace

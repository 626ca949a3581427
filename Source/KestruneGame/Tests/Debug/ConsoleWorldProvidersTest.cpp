/*
 * These tests drive the console's value providers the way a console would: they pass a query
 * context, call Complete again for as long as IsRefreshPending says more is to come, and read a
 * preview from Rows after ResetPreview and BeginPreview. The fixture holds the Query, whose player
 * is the providers' way to a world, and a clock that stands still. The first half covers actor
 * classes and the case of no world, the second half classes, actor names, keys, streaming levels
 * and the attributes of a possessed pawn. Provider settings and Query are changed between calls
 * within one test, so the order of the steps matters.
 */
#include <gtest/gtest.h>

#include "Core/Threading.h"
#include "Framework/PlayerController.h"
#include "KestruneGame/Debug/QD_ConsoleWorldProviders.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "Testing/EngineTestFixture.h"
#include "World/Actor.h"
#include "World/World.h"

class AProviderTestActor : public AActor {
  QD_CLASS(AProviderTestActor, AActor)
};
QD_IMPLEMENT_CLASS(AProviderTestActor, KestruneGameTests) {}

// The budgets count actors; a clock that stands still keeps time out of it.
class ConsoleWorldProvidersTest : public FEngineTestFixture {
 protected:
  // The base SetUp has to run first, because World is used right after it.
  void SetUp() override {
    FEngineTestFixture::SetUp();
    FPlatformTime::SetFakeTimeForTesting(100.0);
    Player = World->SpawnActor<APlayerController>();
    Query.Player = Player;
  }
  // The fake clock is set through a static call and not held by the fixture, so it must be cleared
  // here or later tests in the process would still run on it.
  void TearDown() override {
    FPlatformTime::ClearFakeTimeForTesting();
    FEngineTestFixture::TearDown();
  }
  bool Offers(const TArray<FQD_ConsoleOption>& Options, const FString& Value) {
    for (const FQD_ConsoleOption& Option : Options) {
      if (Option.Value == Value) return true;
    }
    return false;
  }
  APlayerController* Player = nullptr;
  FQD_ConsoleValueContext Query;
};

TEST_F(ConsoleWorldProvidersTest, ActorClassesArriveOverSeveralCallsAndLargeClassesArePreviewedPartly) {
  TArray<AActor*> Spawned;
  for (int32 I = 0; I < 5000; ++I) Spawned.push_back(World->SpawnActor<AProviderTestActor>());
  Spawned.push_back(World->SpawnActor<AActor>());  // spawned last, so found last
  auto* Provider = NewObject<UQD_ConsoleActorClassProvider>(GetTransientPackage());

  const TArray<FQD_ConsoleOption> First = Provider->Complete(Query);
  EXPECT_TRUE(Provider->IsRefreshPending(Query)) << "a large world takes several calls";
  // The lone plain AActor stands behind 5000 others, so a first result that already held it would
  // mean one call had walked nearly the whole world.
  EXPECT_FALSE(Offers(First, "Actor"));
  // Counting starts at 1 because First was already a call. The cap of 100 ends the loop if a scan
  // never finishes, so the test fails or goes on instead of hanging.
  int32 Calls = 1;
  TArray<FQD_ConsoleOption> Options;
  while (Provider->IsRefreshPending(Query) && Calls < 100) {
    Options = Provider->Complete(Query);
    ++Calls;
  }
  // At least five calls for 5001 spawned actors means an average of about 1000 of them a call at
  // most.
  EXPECT_GE(Calls, 5);
  EXPECT_TRUE(Offers(Options, "Actor"));
  EXPECT_TRUE(Offers(Options, "ProviderTestActor"));
  EXPECT_TRUE(Offers(Provider->Complete(Query), "Actor")) << "the result stays until the next scan finishes";

  FQD_ConsoleOption Option;
  Option.Value = "ProviderTestActor";
  // The checks below go by exact row positions and counts, so a reset comes before every
  // BeginPreview to keep rows of an earlier preview out of them.
  Provider->ResetPreview();
  Provider->BeginPreview(Query, Option, nullptr);
  ASSERT_GE(Num(Provider->Rows), 3);
  // Of the 5000 matching actors only 2048 are inspected, hence the plus sign. The nearest one is
  // therefore the nearest of those inspected, and the last row tells the reader that the preview
  // is partial.
  EXPECT_EQ(Provider->Rows[0].Detail, "2048+ inspected instances including subclasses");
  EXPECT_EQ(Provider->Rows[1].Label, "Nearest inspected");
  EXPECT_EQ(Provider->Rows.back().Label, "Partial preview");

  // A name that matches no class still gives one explaining row, not an empty preview.
  Option.Value = "NoSuchClass";
  Provider->ResetPreview();
  Provider->BeginPreview(Query, Option, nullptr);
  ASSERT_EQ(Num(Provider->Rows), 1);
  EXPECT_EQ(Provider->Rows[0].Detail, "No matching target visible in this local world.");
  for (AActor* Actor : Spawned) Actor->Destroy();
}

TEST_F(ConsoleWorldProvidersTest, WithoutAWorldTheOnlyRowSaysSo) {
  // Left at its defaults: unlike Query, this context is given no player.
  FQD_ConsoleValueContext Nobody;
  FQD_ConsoleOption Option;
  Option.Value = "Anything";
  // The casts give both list elements the same type; without them the braced list of two different
  // pointer types would not compile.
  for (UQD_ConsolePreviewProvider* Provider :
       {static_cast<UQD_ConsolePreviewProvider*>(NewObject<UQD_ConsoleActorClassProvider>(GetTransientPackage())),
        static_cast<UQD_ConsolePreviewProvider*>(NewObject<UQD_ConsolePlayerProvider>(GetTransientPackage()))}) {
    EXPECT_TRUE(Provider->Complete(Nobody).empty());
    Provider->ResetPreview();
    Provider->BeginPreview(Nobody, Option, nullptr);
    ASSERT_EQ(Num(Provider->Rows), 1);
    EXPECT_EQ(Provider->Rows[0].Label, "World unavailable");
    EXPECT_EQ(Provider->Rows[0].Detail, "No preview context");
  }
}

// ---- Engine values and attributes ---------------------------------------------------------------

#include "Abilities/AbilitySystemComponent.h"
#include "Framework/Pawn.h"
#include "Input/InputCoreTypes.h"
#include "KestruneGame/Debug/QD_ConsoleEngineValueProvider.h"

class AProviderTestSubActor : public AProviderTestActor {
  QD_CLASS(AProviderTestSubActor, AProviderTestActor)
};
QD_IMPLEMENT_CLASS(AProviderTestSubActor, KestruneGameTests) {}
class AProviderTestAbstractActor : public AProviderTestActor {
  QD_CLASS(AProviderTestAbstractActor, AProviderTestActor)
};
// Apart from its name, this flag is all that sets the class apart from AProviderTestSubActor, so a
// list of concrete classes must leave it out because of the flag.
QD_IMPLEMENT_CLASS(AProviderTestAbstractActor, KestruneGameTests) { R.ClassFlags(CLASS_Abstract); }

// An attribute set with two real attributes and one plain integer. All three are registered with
// reflection, so the attribute provider has to tell them apart by type and can't rely on which
// properties it finds.
class UProviderTestVitals : public UAttributeSet {
  QD_CLASS(UProviderTestVitals, UAttributeSet)
  FGameplayAttributeData Health{100.f};
  FGameplayAttributeData Stamina{40.f};
  int32 NotAnAttribute = 0;
};
QD_IMPLEMENT_CLASS(UProviderTestVitals, KestruneGameTests) {
  QD_PROPERTY(R, Health);
  QD_PROPERTY(R, Stamina);
  QD_PROPERTY(R, NotAnAttribute);
}
class AProviderTestPawn : public APawn {
  QD_CLASS(AProviderTestPawn, APawn)
  AProviderTestPawn() {
    Abilities = CreateDefaultSubobject<UAbilitySystemComponent>("Abilities");
    Vitals = CreateDefaultSubobject<UProviderTestVitals>("Vitals");
    // The set is handed to the component once both subobjects exist.
    Abilities->AddAttributeSetSubobject(Vitals.Get());
  }
  TObjectPtr<UAbilitySystemComponent> Abilities;
  TObjectPtr<UProviderTestVitals> Vitals;
};
QD_IMPLEMENT_CLASS(AProviderTestPawn, KestruneGameTests) {}

namespace {
// Keeps the order of the options, so comparing the result with a list checks their order as well
// as their content.
TArray<FString> Values(const TArray<FQD_ConsoleOption>& Options) {
  TArray<FString> Out;
  for (const FQD_ConsoleOption& Option : Options) Out.push_back(Option.Value);
  return Out;
}
}  // namespace

TEST_F(ConsoleWorldProvidersTest, EngineClassesListTheConstraintsSubclassesThenItself) {
  auto* Provider = NewObject<UQD_ConsoleEngineValueProvider>(GetTransientPackage());
  Provider->ClassConstraint = AProviderTestActor::StaticClass();
  Provider->bConcreteClassesOnly = true;
  TArray<FString> Offered = Values(Provider->Complete(Query));
  EXPECT_FALSE(Provider->IsRefreshPending(Query)) << "three classes fit one call's budget";
  // The subclass comes before the constraint class itself, and the abstract subclass is missing
  // because only concrete classes were asked for.
  EXPECT_EQ(Offered, (TArray<FString>{AProviderTestSubActor::StaticClass()->GetPathName(),
                                      AProviderTestActor::StaticClass()->GetPathName()}));

  // A new parameter class starts the world's scan afresh; names may be short.
  Provider->bClassNameOnly = true;
  Provider->bConcreteClassesOnly = false;
  // The parameter class wins over ClassConstraint, which is still AProviderTestActor: only the
  // subclass is offered, although its parent and its abstract sibling would fit the wider
  // constraint now that abstract classes are allowed.
  Query.ParameterClass = AProviderTestSubActor::StaticClass();
  EXPECT_EQ(Values(Provider->Complete(Query)), TArray<FString>{"ProviderTestSubActor"});

  // Without any constraint a class source offers nothing.
  Query.ParameterClass = nullptr;
  // Both sources of a constraint have to be cleared, since either one alone would still give the
  // provider a class to list.
  Provider->ClassConstraint = nullptr;
  EXPECT_TRUE(Provider->Complete(Query).empty());
}

TEST_F(ConsoleWorldProvidersTest, EngineActorNamesArriveOverSeveralCallsEachNameOnce) {
  TArray<AActor*> Spawned;
  for (int32 I = 0; I < 3000; ++I) Spawned.push_back(World->SpawnActor<AProviderTestActor>());
  auto* Provider = NewObject<UQD_ConsoleEngineValueProvider>(GetTransientPackage());
  Provider->Source = EQD_ConsoleEngineValueSource::ActorNames;
  Provider->ClassConstraint = AProviderTestActor::StaticClass();
  TArray<FQD_ConsoleOption> Options = Provider->Complete(Query);
  EXPECT_TRUE(Provider->IsRefreshPending(Query));
  // While the scan is pending, a result may hold only part of the names.
  EXPECT_LT(Num(Options), 3000);
  for (int32 Calls = 0; Provider->IsRefreshPending(Query) && Calls < 100; ++Calls) Options = Provider->Complete(Query);
  // Exactly 3000 shows that no name is lost or repeated where one call stops and the next goes on.
  // The player controller in the same world isn't counted, because it doesn't fit the class
  // constraint.
  EXPECT_EQ(Num(Options), 3000);
  EXPECT_EQ(Options[0].Detail, "ProviderTestActor");
  for (AActor* Actor : Spawned) Actor->Destroy();
}

TEST_F(ConsoleWorldProvidersTest, EngineKeysKeepTheTypedChordPrefix) {
  auto* Provider = NewObject<UQD_ConsoleEngineValueProvider>(GetTransientPackage());
  Provider->Source = EQD_ConsoleEngineValueSource::Keys;
  struct FCase {
    const char* Input;
    const char* Expected;
  };
  // Everything up to the last plus sign is kept and put before the offered keys:
  // "LeftShift+LeftAlt+F" drops the unfinished "F" and offers "LeftShift+LeftAlt+LeftControl".
  // Without a plus sign there is no prefix, so "Ctr" offers plain "LeftControl".
  for (const FCase& Case : {FCase{"", "LeftControl"}, FCase{"Ctr", "LeftControl"}, FCase{"LeftShift+LeftAlt+F", "LeftShift+LeftAlt+LeftControl"}}) {
    Query.Input = Case.Input;
    const TArray<FString> Offered = Values(Provider->Complete(Query));
    EXPECT_NE(std::find(Offered.begin(), Offered.end(), FString(Case.Expected)), Offered.end()) << Case.Input;
    // The count is the same for all three inputs, so the typed text doesn't filter the keys; it
    // only decides the prefix.
    EXPECT_EQ(Num(Offered), Num(EKeys::GetAllKeys())) << "every key once";
  }
  Provider->Source = EQD_ConsoleEngineValueSource::StreamingLevels;
  const TArray<FQD_ConsoleOption> Levels = Provider->Complete(Query);
  ASSERT_FALSE(Levels.empty());
  // The entry for all levels comes first, and it is there although this test adds no streaming
  // level.
  EXPECT_EQ(Levels[0].Value, "All");
  EXPECT_EQ(Levels[0].Detail, "All streaming levels");
}

TEST_F(ConsoleWorldProvidersTest, AttributesOfThePawnAreOfferedAndPreviewed) {
  auto* Provider = NewObject<UQD_ConsoleAttributeProvider>(GetTransientPackage());
  EXPECT_TRUE(Provider->Complete(Query).empty()) << "no pawn, no attributes";
  auto* Pawn = World->SpawnActor<AProviderTestPawn>();
  Player->Possess(Pawn);
  ASSERT_EQ(Player->GetPawn(), Pawn);
  // Only the current value changes. The base stays at 100 from the initializer, which is why the
  // preview below reads "75 / 100".
  Pawn->Vitals->Health.SetCurrentValue(75.f);
  EXPECT_EQ(Values(Provider->Complete(Query)), (TArray<FString>{"Health", "Stamina"}));

  FQD_ConsoleOption Option;
  // Written in lower case on purpose: the preview finds Health without regard to case.
  Option.Value = "health";
  Provider->ResetPreview();
  Provider->BeginPreview(Query, Option, nullptr);
  ASSERT_EQ(Num(Provider->Rows), 3);
  EXPECT_EQ(Provider->Rows[0].Detail, "ProviderTestVitals");
  EXPECT_EQ(Provider->Rows[1].Label, "Current / base");
  EXPECT_EQ(Provider->Rows[1].Detail, "75 / 100");

  // The integer is a registered property of the same set, yet it can't be previewed, just as it
  // wasn't offered above.
  Option.Value = "NotAnAttribute";
  Provider->ResetPreview();
  Provider->BeginPreview(Query, Option, nullptr);
  ASSERT_EQ(Num(Provider->Rows), 1);
  EXPECT_EQ(Provider->Rows[0].Detail, "No matching target visible in this local world.");
}

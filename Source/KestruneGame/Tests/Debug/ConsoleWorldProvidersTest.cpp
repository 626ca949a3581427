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
  void SetUp() override {
    FEngineTestFixture::SetUp();
    FPlatformTime::SetFakeTimeForTesting(100.0);
    Player = World->SpawnActor<APlayerController>();
    Query.Player = Player;
  }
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
  EXPECT_FALSE(Offers(First, "Actor"));
  int32 Calls = 1;
  TArray<FQD_ConsoleOption> Options;
  while (Provider->IsRefreshPending(Query) && Calls < 100) {
    Options = Provider->Complete(Query);
    ++Calls;
  }
  EXPECT_GE(Calls, 5);
  EXPECT_TRUE(Offers(Options, "Actor"));
  EXPECT_TRUE(Offers(Options, "ProviderTestActor"));
  EXPECT_TRUE(Offers(Provider->Complete(Query), "Actor")) << "the result stays until the next scan finishes";

  FQD_ConsoleOption Option;
  Option.Value = "ProviderTestActor";
  Provider->ResetPreview();
  Provider->BeginPreview(Query, Option, nullptr);
  ASSERT_GE(Num(Provider->Rows), 3);
  EXPECT_EQ(Provider->Rows[0].Detail, "2048+ inspected instances including subclasses");
  EXPECT_EQ(Provider->Rows[1].Label, "Nearest inspected");
  EXPECT_EQ(Provider->Rows.back().Label, "Partial preview");

  Option.Value = "NoSuchClass";
  Provider->ResetPreview();
  Provider->BeginPreview(Query, Option, nullptr);
  ASSERT_EQ(Num(Provider->Rows), 1);
  EXPECT_EQ(Provider->Rows[0].Detail, "No matching target visible in this local world.");
  for (AActor* Actor : Spawned) Actor->Destroy();
}

TEST_F(ConsoleWorldProvidersTest, WithoutAWorldTheOnlyRowSaysSo) {
  FQD_ConsoleValueContext Nobody;
  FQD_ConsoleOption Option;
  Option.Value = "Anything";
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

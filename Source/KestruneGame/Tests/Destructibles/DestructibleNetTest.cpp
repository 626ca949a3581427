// A destructible's destroyed state: changed on the server only, announced once on the server
// and once on each client, and kept by a world save.
#include <gtest/gtest.h>

#include "KestruneGame/Destructibles/QD_DestructibleObject.h"
#include "KestruneGame/Save/QD_GameSaveLoadObject.h"
#include "KestruneTestHelpers.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "QD_SaveSubsystem.h"
#include "Testing/NetTestFixture.h"
#include "World/ActorIterator.h"
#include "World/World.h"

namespace {
class UDestroyedListener : public UObject {
  QD_CLASS(UDestroyedListener, UObject)
 public:
  void OnChanged(AQD_DestructibleObject* Actor, bool IsDestroyed) { Calls.push_back(IsDestroyed); }
  TArray<bool> Calls;
};
}  // namespace

QD_IMPLEMENT_CLASS(UDestroyedListener, KestruneGameTests) {
  QD_FUNCTION(R, OnChanged, FUNC_Native, {"Actor", "IsDestroyed"});
}

namespace {
AQD_DestructibleObject* FindCrate(UWorld* World) {
  for (TActorIterator<AQD_DestructibleObject> It(World); It; ++It) return *It;
  return nullptr;
}

FNetTestOptions CrateOptions() {
  FNetTestOptions Options;
  Options.NumClients = 2;
  Options.SpawnLevelActors = [](UWorld& World) {
    FActorSpawnParameters Params;
    Params.Name = FName("Crate");
    Params.bPlacedInLevel = true;
    World.SpawnActor<AQD_DestructibleObject>(Params);
  };
  return Options;
}

TEST(DestructibleNet, SetIsDestroyedBroadcastsOnceOnTheServerAndOnceOnEachClient) {
  FNetTestFixture Net(CrateOptions());
  ASSERT_TRUE(Net.Start());
  AQD_DestructibleObject* Server = FindCrate(Net.GetServerWorld());
  ASSERT_NE(Server, nullptr);
  TArray<UDestroyedListener*> Listeners;
  TArray<AQD_DestructibleObject*> Crates = {Server};
  for (int32 Client = 0; Client < 2; ++Client) Crates.push_back(Net.FindReplica(Client, Server));
  for (AQD_DestructibleObject* Crate : Crates) {
    ASSERT_NE(Crate, nullptr);
    auto* Listener = NewObject<UDestroyedListener>(GetTransientPackage());
    Crate->OnObjectDestroyed.AddDynamic(Listener, &UDestroyedListener::OnChanged);
    Listeners.push_back(Listener);
  }
  // A client's own call changes nothing.
  Crates[1]->SetIsDestroyed(true);
  EXPECT_FALSE(Crates[1]->GetIsDestroyed());

  Server->SetIsDestroyed(true);
  Server->SetIsDestroyed(true);
  Net.Tick(5);
  for (int32 Index = 0; Index < Num(Crates); ++Index) {
    EXPECT_TRUE(Crates[Index]->GetIsDestroyed());
    EXPECT_EQ(Listeners[Index]->Calls, TArray<bool>{true}) << "crate " << Index;
  }
  Server->SetIsDestroyed(false);
  Net.Tick(5);
  for (UDestroyedListener* Listener : Listeners) EXPECT_EQ(Listener->Calls, (TArray<bool>{true, false}));
  for (UDestroyedListener* Listener : Listeners) Listener->MarkAsGarbage();
}

TEST(DestructibleNet, TheDestroyedStateSurvivesAWorldSave) {
  KestruneTest::FSavedServer Saved;
  ASSERT_TRUE(Saved.Start({AQD_DestructibleObject::StaticClass()}, CrateOptions()));
  FindCrate(Saved.Net->GetServerWorld())->SetIsDestroyed(true);
  Saved.WorldSave->Save();
  ASSERT_TRUE(Saved.Net->TickUntilBackgroundDone([&] {
    return Saved.WorldSave->GetLastSaveFuture().IsReady() && UQD_SaveSubsystem::Get()->GetNumPendingSaves() == 0;
  }));
  ASSERT_TRUE(Saved.WorldSave->DidSaveSucceed()) << *Saved.WorldSave->GetOperationError();

  Saved.Net = std::make_unique<FNetTestFixture>(CrateOptions());
  ASSERT_TRUE(Saved.Net->Start());
  AQD_DestructibleObject* Server = FindCrate(Saved.Net->GetServerWorld());
  ASSERT_NE(Server, nullptr);
  ASSERT_FALSE(Server->GetIsDestroyed());
  auto* Loaded = NewObject<UQD_GameSaveLoadObject>(UQD_SaveSubsystem::Get());
  Loaded->Initialize(Saved.Net->GetServerWorld(), "W1", nullptr, FString());
  Loaded->Load();
  ASSERT_TRUE(Loaded->DidLoadSucceed()) << *Loaded->GetLoadError();
  ASSERT_TRUE(Saved.Net->TickUntil([&] { return Server->GetIsDestroyed(); }, 30));
  int32 Crates = 0;
  for (TActorIterator<AQD_DestructibleObject> It(Saved.Net->GetServerWorld()); It; ++It) ++Crates;
  EXPECT_EQ(Crates, 1);
  ASSERT_TRUE(Saved.Net->TickUntil([&] { return Saved.Net->FindReplica(0, Server)->GetIsDestroyed(); }, 30));
}
}  // namespace

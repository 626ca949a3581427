// A destructible's destroyed state: changed on the server only, announced once on the server
// and once on each client however far from it their players stand, and kept by a world save.
#include <gtest/gtest.h>

#include "KestruneGame/Destructibles/QD_DestructibleObject.h"
#include "KestruneGame/Save/QD_GameSaveLoadObject.h"
#include "KestruneTestHelpers.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "QD_SaveSubsystem.h"
#include "Testing/NetTestFixture.h"
#include "World/ActorIterator.h"
#include "World/SceneComponent.h"
#include "World/World.h"

// A crate with a place of its own in the world (the base class has no root component).
class ATestPlacedCrate : public AQD_DestructibleObject {
  QD_CLASS(ATestPlacedCrate, AQD_DestructibleObject)
 public:
  ATestPlacedCrate() { SetRootComponent(CreateDefaultSubobject<USceneComponent>(FName("Root"))); }
};
QD_IMPLEMENT_CLASS(ATestPlacedCrate, KestruneGameTests) {}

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

// Every machine places the crate from its map; At far from the players (who stand at the
// origin) is beyond the reach of what the server sends by distance.
FNetTestOptions CrateOptions(const FVector& At = FVector::ZeroVector) {
  FNetTestOptions Options;
  Options.NumClients = 2;
  Options.SpawnLevelActors = [At](UWorld& World) {
    FActorSpawnParameters Params;
    Params.Name = FName("Crate");
    Params.bPlacedInLevel = true;
    World.SpawnActor<ATestPlacedCrate>(At, FRotator::ZeroRotator, Params);
  };
  return Options;
}

const FVector FarAway(100000.0, 0.0, 0.0);

// The client's own map copy of the server's crate.
AQD_DestructibleObject* ClientCrate(FNetTestFixture& Net, int32 Client) { return FindCrate(Net.GetClientWorld(Client)); }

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

TEST(DestructibleNet, EveryClientSeesTheDestroyedStateHoweverFarItsPlayerStands) {
  FNetTestFixture Net(CrateOptions(FarAway));
  ASSERT_TRUE(Net.Start());
  AQD_DestructibleObject* Server = FindCrate(Net.GetServerWorld());
  ASSERT_NE(Server, nullptr);
  Server->SetIsDestroyed(true);
  Net.Tick(5);
  for (int32 Client = 0; Client < 2; ++Client) {
    ASSERT_NE(ClientCrate(Net, Client), nullptr);
    EXPECT_TRUE(ClientCrate(Net, Client)->GetIsDestroyed()) << "client " << Client << " shows its map's crate whole";
  }
}

TEST(DestructibleNet, TheDestroyedStateSurvivesAWorldSave) {
  KestruneTest::FSavedServer Saved;
  ASSERT_TRUE(Saved.Start({AQD_DestructibleObject::StaticClass()}, CrateOptions(FarAway)));
  FindCrate(Saved.Net->GetServerWorld())->SetIsDestroyed(true);
  Saved.WorldSave->Save();
  ASSERT_TRUE(Saved.Net->TickUntilBackgroundDone([&] {
    return Saved.WorldSave->GetLastSaveFuture().IsReady() && UQD_SaveSubsystem::Get()->GetNumPendingSaves() == 0;
  }));
  ASSERT_TRUE(Saved.WorldSave->DidSaveSucceed()) << *Saved.WorldSave->GetOperationError();

  Saved.Net = std::make_unique<FNetTestFixture>(CrateOptions(FarAway));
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
  // The clients joined before the load: each hears the loaded state from its map copy's server.
  for (int32 Client = 0; Client < 2; ++Client) {
    ASSERT_TRUE(Saved.Net->TickUntil([&] { return ClientCrate(*Saved.Net, Client)->GetIsDestroyed(); }, 30)) << "client " << Client;
  }
  // So does one that joins after it.
  const int32 Late = Saved.Net->AddClient();
  ASSERT_NE(Late, INDEX_NONE);
  ASSERT_TRUE(Saved.Net->TickUntil([&] { return ClientCrate(*Saved.Net, Late)->GetIsDestroyed(); }, 30));
}
}  // namespace

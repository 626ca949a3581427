#pragma once
// A server world and client worlds in one process, joined through the loopback net driver and
// pumped by the engine's tick. Use it directly or through FNetTest (a GoogleTest fixture):
//
//   FNetTestFixture Net({.NumClients = 2});
//   ASSERT_TRUE(Net.Start());
//   ... change something on Net.GetServerWorld() ...
//   Net.Tick(5);
//   ... look at Net.GetClientWorld(0) ...
//
// Every frame the engine ticks the server world first, then the clients in join order, so
// what the server sends in a frame reaches the clients in the same frame, and what a client
// sends reaches the server in the next one.

#include <functional>
#include <memory>
#include <unordered_set>

#include <gtest/gtest.h>

#include "Core/CoreMinimal.h"
#include "World/EngineTypes.h"

class APlayerController;
class FLoopbackLink;
class FLoopbackNetwork;
class UEngine;
class UNetDriver;
class UObject;
class UWorld;

struct FNetTestOptions {
  int32 NumClients = 2;
  ENetMode ServerNetMode = NM_DedicatedServer;
  // The server's game mode class (AGameModeBase when none).
  UClass* GameModeClass = nullptr;
  FName MapName = "NetTestMap";
  // Places actors in each world as its level is created (server and clients alike).
  std::function<void(UWorld& World)> SpawnLevelActors;
  float DeltaSeconds = 1.f / 60.f;
  // Gives the server and every client a game instance of its own, as separate processes have.
  bool bCreateGameInstances = false;
  // Frames Start and AddClient wait at most for a client's controller to arrive.
  int32 MaxJoinFrames = 120;
  // The server driver's clock (seconds), set before it listens; the platform's clock when none.
  std::function<double()> ServerClock;
  // Every client driver's clock, set before it connects; the platform's clock when none.
  std::function<double()> ClientClock;
  // The server driver's fast paths (FNetDriverSettings::bFastPaths). A test run with the
  // environment variable QD_NET_FAST_PATHS=0 turns them off for every fixture.
  bool bFastPaths = true;
};

class FNetTestFixture {
 public:
  explicit FNetTestFixture(FNetTestOptions InOptions = {});
  ~FNetTestFixture();
  FNetTestFixture(const FNetTestFixture&) = delete;
  FNetTestFixture& operator=(const FNetTestFixture&) = delete;

  // Creates the engine and the server, then joins NumClients clients. False when a world
  // could not be made or a client did not get its controller in time.
  bool Start();
  // Joins one more client; returns its index, or INDEX_NONE when it did not join in time.
  int32 AddClient(const FString& Options = FString());
  // Closes a client's connection and destroys its world.
  void RemoveClient(int32 ClientIndex);
  // Destroys a client's world as a killed process ends: the server hears nothing, and its
  // connection stays open until it times out.
  void CrashClient(int32 ClientIndex);
  // Ends every world and the engine (the destructor does this too).
  void Stop();

  // Advances the engine by Frames frames of DeltaSeconds (the options' step when negative).
  void Tick(int32 Frames = 1, float DeltaSeconds = -1.f);
  // Ticks until Done answers true (checked before every frame); false after MaxFrames.
  bool TickUntil(const std::function<bool()>& Done, int32 MaxFrames = 300, float DeltaSeconds = -1.f);
  // Ticks until Done answers true, for work that finishes on worker threads (save writes): the
  // bound is a generous real-time limit, not a frame count, so a busy machine that starves the
  // workers cannot fail the wait; every frame yields so the workers get the core.
  bool TickUntilBackgroundDone(const std::function<bool()>& Done, double TimeoutSeconds = 120.0, float DeltaSeconds = -1.f);

  UEngine* GetEngine() const { return Engine; }
  UWorld* GetServerWorld() const;
  UWorld* GetClientWorld(int32 ClientIndex) const;
  int32 GetNumClients() const { return Num(Clients); }
  UNetDriver* GetServerDriver() const;
  UNetDriver* GetClientDriver(int32 ClientIndex) const;
  // The controller the server gave the client, and the client's replica of it.
  APlayerController* GetServerPlayerController(int32 ClientIndex) const;
  APlayerController* GetClientPlayerController(int32 ClientIndex) const;

  // The client's replica of a server object (actor, component or sub-object); none when the
  // client does not have it.
  UObject* FindReplica(int32 ClientIndex, const UObject* ServerObject) const;
  template <class T>
  T* FindReplica(int32 ClientIndex, const T* ServerObject) const {
    return static_cast<T*>(FindReplica(ClientIndex, static_cast<const UObject*>(ServerObject)));
  }

  // The two ends of a client's connection, for fault hooks on unreliable traffic: the server
  // end sends to the client, the client end to the server.
  std::shared_ptr<FLoopbackLink> GetServerEnd(int32 ClientIndex) const;
  std::shared_ptr<FLoopbackLink> GetClientEnd(int32 ClientIndex) const;

  // A link to the server that no client world drives: a test speaks through it by hand (its
  // packets reach the server as from any client), from the address Host when one is given.
  std::shared_ptr<FLoopbackLink> ConnectRawLink(const FString& Host = FString());

  const FNetTestOptions& GetOptions() const { return Options; }

 private:
  struct FClient;
  UWorld* CreateWorld(ENetMode NetMode);

  FNetTestOptions Options;
  UEngine* Engine = nullptr;
  bool bOwnsGEngine = false;
  UWorld* ServerWorld = nullptr;
  UNetDriver* ServerDriver = nullptr;
  std::shared_ptr<FLoopbackNetwork> Network;
  TArray<std::unique_ptr<FClient>> Clients;
  UClass* PreviousDefaultGameMode = nullptr;
};

// GoogleTest fixture: a started FNetTestFixture with the options from GetNetOptions.
class FNetTest : public ::testing::Test {
 protected:
  virtual FNetTestOptions GetNetOptions() const { return {}; }
  void SetUp() override;
  void TearDown() override;

  std::unique_ptr<FNetTestFixture> Net;
  // Collectable objects before the test; TearDown expects the count back at it.
  int32 BaselineObjectCount = 0;
  std::unordered_set<uint64> BaselineObjects;
};

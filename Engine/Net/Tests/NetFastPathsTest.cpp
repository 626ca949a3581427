// The server's fast paths (one actor message shared by the connections in step, the vector
// compare of plain values) against the plain ones: the same world changing the same way puts
// the same bytes on every connection, frame by frame.

#include <gtest/gtest.h>

#include <random>

#include "Framework/GameModeBase.h"
#include "Framework/PlayerController.h"
#include "Framework/PlayerState.h"
#include "Object/Reflection.h"
#include "Net/LoopbackTransport.h"
#include "Net/NetDriver.h"
#include "NetTestHelpers.h"
#include "NetTestTypes.h"
#include "Testing/NetTestFixture.h"
#include "World/World.h"

// Players' controllers and states named by their join order, not by the process's counters,
// so that two runs send the same names.
class ANetFastPathsGameMode : public AGameModeBase {
  QD_CLASS(ANetFastPathsGameMode, AGameModeBase)

  APlayerController* Login(UNetConnection* NewPlayer, const FString& Options, FString& OutErrorMessage) override {
    APlayerController* Controller = Super::Login(NewPlayer, Options, OutErrorMessage);
    if (!Controller) return nullptr;
    Controller->Rename(*FString::Printf("Controller%d", Joined));
    if (APlayerState* State = Controller->GetPlayerState()) State->Rename(*FString::Printf("State%d", Joined));
    ++Joined;
    return Controller;
  }
  int32 Joined = 0;
};

QD_IMPLEMENT_CLASS(ANetFastPathsGameMode, QDNetTests) {}

namespace {

struct FRun {
  // What each client's connection carried, per frame: its bytes, and a hash of them in order.
  TArray<TArray<uint64>> BytesPerFrame;
  TArray<TArray<uint64>> HashPerFrame;
  // What the clients ended with, as text.
  TArray<FString> ClientValues;
};

FRun RunScript(bool bFastPaths) {
  FRun Run;
  FNetTestOptions Options;
  Options.NumClients = 3;
  Options.bFastPaths = bFastPaths;
  Options.GameModeClass = ANetFastPathsGameMode::StaticClass();
  // Keepalives and timeouts follow this clock: standing still, it sends none at whim.
  Options.ServerClock = [] { return 100.0; };
  FNetTestFixture Net(Options);
  if (!Net.Start()) {
    ADD_FAILURE() << "the fixture did not start";
    return Run;
  }
  // The joins' last traffic (which names objects by their names of this run) goes first.
  Net.Tick(10);
  UWorld* World = Net.GetServerWorld();
  TArray<APlayerController*> Owners;
  for (int32 I = 0; I < 3; ++I) Owners.push_back(Net.GetServerPlayerController(I));
  TArray<ANetTestPlainActor*> Plain;
  TArray<ANetTestWidePlainActor*> Wide;
  TArray<ANetTestMixedPlainActor*> Mixed;
  for (int32 I = 0; I < 12; ++I) {
    AActor* Owner = I < 3 ? Owners[0] : I < 5 ? Owners[1] : nullptr;
    Plain.push_back(SpawnNetActor<ANetTestPlainActor>(World, FName(*FString::Printf("Plain%d", I)), Owner));
  }
  for (int32 I = 0; I < 3; ++I) Wide.push_back(SpawnNetActor<ANetTestWidePlainActor>(World, FName(*FString::Printf("Wide%d", I))));
  for (int32 I = 0; I < 4; ++I) {
    Mixed.push_back(SpawnNetActor<ANetTestMixedPlainActor>(World, FName(*FString::Printf("Mixed%d", I)), I == 0 ? Owners[2] : nullptr));
  }
  ANetTestActor* Rich = SpawnNetActor<ANetTestActor>(World, FName("Rich"), Owners[1]);

  TArray<uint64> Hashes(3, 0);
  for (int32 I = 0; I < 3; ++I) {
    Net.GetServerEnd(I)->SetSendObserver([&Hashes, I](ENetLane Lane, const TArray<uint8>& Data) {
      uint64& Hash = Hashes[static_cast<std::size_t>(I)];
      Hash = (Hash ^ static_cast<uint64>(Lane)) * 1099511628211ull;
      for (uint8 Byte : Data) Hash = (Hash ^ Byte) * 1099511628211ull;
    });
  }
  std::mt19937 Random(7);
  const auto Pick = [&Random](int32 Count) { return static_cast<int32>(Random() % static_cast<uint32>(Count)); };
  TArray<uint64> Before;
  for (int32 I = 0; I < 3; ++I) Before.push_back(Net.GetServerEnd(I)->GetBytesSent());
  for (int32 Frame = 0; Frame < 90; ++Frame) {
    // A few changes a frame, some frames none; now and then an actor changes hands.
    const int32 Changes = Frame % 7 == 3 ? 0 : Pick(6);
    for (int32 C = 0; C < Changes; ++C) {
      switch (Pick(9)) {
        case 0: Plain[Pick(12)]->Health = Pick(1000); break;
        case 1: Plain[Pick(12)]->OwnerOnlyValue = Pick(50); break;
        case 2: Plain[Pick(12)]->SkipOwnerValue = Pick(50); break;
        case 3: Plain[Pick(12)]->Speed = static_cast<float>(Pick(100)) * 0.25f; break;
        case 4: Wide[Pick(3)]->Values[Pick(ANetTestWidePlainActor::NumValues)] = static_cast<int64>(Random()) << Pick(30); break;
        case 5: Mixed[Pick(4)]->Small = Pick(9); break;
        case 6: Mixed[Pick(4)]->Big = static_cast<int64>(Random()) << 20; break;
        case 7: Mixed[Pick(4)]->Name = FString(static_cast<std::size_t>(Pick(40)), 'n'); break;
        case 8: Rich->Health = Pick(300); break;
      }
    }
    if (Frame % 23 == 11) Plain[Pick(12)]->SetOwner(Owners[Pick(3)]);
    if (Frame % 31 == 17) Plain[Pick(12)]->SetOwner(nullptr);
    Net.Tick(1);
    Run.HashPerFrame.push_back(Hashes);
    TArray<uint64>& Bytes = Run.BytesPerFrame.emplace_back();
    for (int32 I = 0; I < 3; ++I) {
      const uint64 Sent = Net.GetServerEnd(I)->GetBytesSent();
      Bytes.push_back(Sent - Before[I]);
      Before[I] = Sent;
    }
  }
  for (int32 I = 0; I < 3; ++I) {
    FString Values;
    for (ANetTestPlainActor* Actor : Plain) {
      const ANetTestPlainActor* Replica = Net.FindReplica(I, Actor);
      if (!Replica) return ADD_FAILURE() << "a replica is missing", Run;
      Values += FString::Printf("%d %d %d %g;", Replica->Health, Replica->OwnerOnlyValue, Replica->SkipOwnerValue, Replica->Speed);
    }
    for (ANetTestMixedPlainActor* Actor : Mixed) {
      const ANetTestMixedPlainActor* Replica = Net.FindReplica(I, Actor);
      if (!Replica) return ADD_FAILURE() << "a replica is missing", Run;
      Values += FString::Printf("%d %lld %s;", Replica->Small, static_cast<long long>(Replica->Big), *Replica->Name);
    }
    Run.ClientValues.push_back(Values);
  }
  return Run;
}

TEST(NetFastPaths, SharedMessagesAndTheVectorCompareLeaveTheWireByteForByteTheSame) {
  const FRun Fast = RunScript(true);
  const FRun Plain = RunScript(false);
  ASSERT_EQ(Fast.BytesPerFrame.size(), Plain.BytesPerFrame.size());
  for (std::size_t Frame = 0; Frame < Fast.BytesPerFrame.size(); ++Frame) {
    EXPECT_EQ(Fast.BytesPerFrame[Frame], Plain.BytesPerFrame[Frame]) << "frame " << Frame;
    EXPECT_EQ(Fast.HashPerFrame[Frame], Plain.HashPerFrame[Frame]) << "frame " << Frame;
  }
  EXPECT_EQ(Fast.ClientValues, Plain.ClientValues);
}

}  // namespace

// Cost of the identity subsystem's once-a-second spawn-offer update: 1,000 creature identities
// with 2,000 (Arg 2) or 4,000 (Arg 4) offers spread over the map and 8 players' presence. The
// update measures every offer against the presence, then chooses and selects one offer per
// identity; offers are indexed per identity, so the cost follows the offers (4,000 offers cost
// about twice 2,000), not identities times offers. The anchor is the same arithmetic over plain
// arrays (nearest presence per offer, then the nearest offer of each identity): the floor.

#include <benchmark/benchmark.h>

#include <chrono>
#include <random>

#include "Framework/PlayerController.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentityCollection.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentityRuntimeData.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentitySubsystem.h"
#include "KestruneGame/Player/KestrunePlayerController.h"
#include "KestruneGame/Player/KestrunePlayerState.h"
#include "Framework/GameModeBase.h"
#include "Object/DataAssetLoader.h"
#include "Object/Reflection.h"
#include "Testing/NetTestFixture.h"
#include "World/GameplayStatics.h"
#include "World/World.h"

class ABenchIdentityGameMode : public AGameModeBase {
  QD_CLASS(ABenchIdentityGameMode, AGameModeBase)
  ABenchIdentityGameMode() {
    PlayerControllerClass = AKestrunePlayerController::StaticClass();
    PlayerStateClass = AKestrunePlayerState::StaticClass();
  }
};
QD_IMPLEMENT_CLASS(ABenchIdentityGameMode, Benchmarks) {}

namespace {
constexpr int32 Identities = 1000;
constexpr int32 Players = 8;
constexpr double MapExtent = 100000.0;  // 2 km square, as the default world

// One identity class per name, declared as content documents declare them.
UClass* IdentityClass(int32 Index) {
  const FString Name = FString::Printf("BenchGurrow%d", Index);
  const FString Path = FString::Printf("/Game/Bench/Identity_%s.Identity_%s_C", *Name, *Name);
  if (UClass* Existing = FindClassByPath(Path)) return Existing;
  const FString Json = FString::Printf(R"({"ParentClass": "/Script/KestruneGame.QD_AuthoredGurrowIdentityData",
      "Defaults": {"IdentityName": "%s", "IdentityType": "AuthoredGurrow",
                   "AvatarClass": "/Game/Characters/Gurrow/BP_NamedGurrow.BP_NamedGurrow_C"}})", *Name);
  return Cast<UClass>(FDataAssetLoader::LoadAssetFromText(Path, Json));
}

struct FWorldOfOffers {
  std::unique_ptr<FNetTestFixture> Net;
  UQD_GurrowIdentitySubsystem* Subsystem = nullptr;

  bool Start(int32 OffersPerIdentity) {
    FNetTestOptions Options;
    Options.NumClients = Players;
    Options.GameModeClass = ABenchIdentityGameMode::StaticClass();
    Net = std::make_unique<FNetTestFixture>(Options);
    if (!Net->Start()) return false;
    UWorld* Server = Net->GetServerWorld();
    Subsystem = UQD_GurrowIdentitySubsystem::Get(Server);
    auto* Collection = NewObject<UQD_GurrowIdentityCollection>(Server);
    for (int32 I = 0; I < Identities; ++I) Collection->AddIdentityClass(IdentityClass(I));
    Subsystem->SetIdentityCollection(Collection);
    if (!Subsystem->FinalizeIdentityLibrary()) return false;

    std::mt19937 Random(7);
    std::uniform_real_distribution<double> Coordinate(-MapExtent, MapExtent);
    const FName Map(UGameplayStatics::GetCurrentLevelName(Server, true));
    TArray<FQD_IdentityPlayerPresence> Presence;
    for (int32 P = 0; P < Players; ++P) {
      FQD_IdentityPlayerPresence Entry;
      Entry.Identity = Subsystem->GetOrCreatePlayer(Net->GetServerPlayerController(P)->GetPlayerState(),
                                                    UQD_GurrowIdentityRuntimeData::StaticClass());
      Entry.Location = FVector(Coordinate(Random), Coordinate(Random), 0);
      Entry.Map = Map;
      if (!Entry.Identity) return false;
      Presence.push_back(Entry);
    }
    AActor* Provider = Server->SpawnActor<AActor>();
    for (int32 I = 0; I < Identities; ++I) {
      UQD_GurrowIdentityRuntimeData* Identity =
          Subsystem->GetOrCreate({EQD_GurrowIdentityType::AuthoredGurrow, FName(FString::Printf("BenchGurrow%d", I))});
      if (!Identity) return false;
      for (int32 O = 0; O < OffersPerIdentity; ++O) {
        FQD_IdentitySpawnOfferDescription Offer;
        Offer.SlotName = FName(FString::Printf("Slot%d", O));
        Offer.SpawnTransform = FTransform(FVector(Coordinate(Random), Coordinate(Random), 0));
        Offer.ActivationRadius = 15000.f;
        Offer.ReleaseRadius = 20000.f;
        if (!Subsystem->RegisterSpawnOffer(Identity, Provider, Offer, nullptr)) return false;
      }
    }
    // Simulated presence: offers are activated and selected, no avatar is spawned.
    return Subsystem->SetSimulatedPlayerPresence(Presence);
  }
};

void BM_SpawnOfferUpdate(benchmark::State& State) {
  FWorldOfOffers World;
  if (!World.Start(static_cast<int32>(State.range(0)))) {
    State.SkipWithError("the world of offers did not start");
    return;
  }
  for (auto _ : State) World.Subsystem->ReevaluateSpawnOffers();
  State.counters["offers"] = static_cast<double>(Num(World.Subsystem->GetSpawnOffers()));
}
BENCHMARK(BM_SpawnOfferUpdate)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);

// The anchor: nearest presence of every offer, then each identity's nearest activated offer.
void BM_PlainArraysAnchor(benchmark::State& State) {
  const int32 PerIdentity = static_cast<int32>(State.range(0));
  struct FOffer {
    double X, Y, Nearest;
    int32 Identity;
  };
  std::mt19937 Random(7);
  std::uniform_real_distribution<double> Coordinate(-MapExtent, MapExtent);
  TArray<FOffer> Offers;
  for (int32 I = 0; I < Identities; ++I) {
    for (int32 O = 0; O < PerIdentity; ++O) Offers.push_back({Coordinate(Random), Coordinate(Random), 0.0, I});
  }
  TArray<FVector> Presence;
  for (int32 P = 0; P < Players; ++P) Presence.emplace_back(Coordinate(Random), Coordinate(Random), 0);
  TArray<int32> Chosen(Identities, -1);
  for (auto _ : State) {
    for (FOffer& Offer : Offers) {
      double Best = 1e300;
      for (const FVector& P : Presence) Best = std::min(Best, std::hypot(Offer.X - P.X, Offer.Y - P.Y));
      Offer.Nearest = Best;
    }
    std::fill(Chosen.begin(), Chosen.end(), -1);
    for (int32 Index = 0; Index < Num(Offers); ++Index) {
      const FOffer& Offer = Offers[Index];
      int32& Pick = Chosen[Offer.Identity];
      if (Offer.Nearest <= 15000.0 && (Pick < 0 || Offer.Nearest < Offers[Pick].Nearest)) Pick = Index;
    }
    benchmark::DoNotOptimize(Chosen.data());
  }
}
BENCHMARK(BM_PlainArraysAnchor)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);
}  // namespace

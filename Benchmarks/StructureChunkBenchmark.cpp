// Structure chunks: realizing a template of 10,000 records into a world that already holds
// 10^3, 10^4 or 10^5 records (the chunk choice looks at a record's neighbourhood, so the cost per
// record should not grow with the world), and a client's reconciliation of a chunk after 1 or all
// of its records changed.
#include <benchmark/benchmark.h>

#include <cmath>

#include "Framework/AssetManager.h"
#include "KestruneGame/Construction/KestruneConstructionSubsystem.h"
#include "KestruneGame/Construction/QD_StructureAsset.h"
#include "KestruneGame/Construction/QD_StructureGridActor.h"
#include "KestruneGame/Construction/QD_StructureGridSettings.h"
#include "KestruneGame/Construction/QD_StructureInstanceSubsystem.h"
#include "Object/UObjectGlobals.h"
#include "World/ActorIterator.h"
#include "World/Engine.h"
#include "World/World.h"

namespace {

// Both cases run in FConstructionWorld, which brings up an engine, one standalone game world and
// the structure subsystem, and tears them down when the case ends. The realization case lays one
// field into the world untimed, then times placing a second one beside it, taking that one out
// again after each pass so the world does not grow. The reconciliation case uses no template: it
// fills one grid actor by hand and times marking records dirty together with PostNetReceive.
constexpr int32 TemplateRecords = 10000;

FStructureRecord MakeRecord(int32 Id, const FVector& Location) {
  FStructureRecord Record;
  Record.StructureId = FStructureId(Id);
  Record.AssetId = FPrimaryAssetId("StructureDefinition", "SD_WoodFloor");
  Record.Transform = FTransform(FQuat::Identity, Location, FVector::OneVector);
  return Record;
}

// Records on a square grid 400 units apart, starting at Origin.
TArray<FStructureRecord> MakeField(int32 Count, const FVector& Origin) {
  TArray<FStructureRecord> Records;
  // Rounding the side up leaves room for every record: 1,000 records give a side of 32, and the
  // last one, I = 999, lands in column 7 of row 31, at an offset of (2800, 12400).
  const int32 Side = static_cast<int32>(std::ceil(std::sqrt(static_cast<double>(Count))));
  for (int32 I = 0; I < Count; ++I) {
    Records.push_back(MakeRecord(I + 1, Origin + FVector((I % Side) * 400.0, (I / Side) * 400.0, 0)));
  }
  return Records;
}

struct FConstructionWorld {
  FConstructionWorld() {
    Engine = NewObject<UEngine>(GetTransientPackage());
    Engine->Init();
    // The grid actor class and the asset registration are in place before the world is created and
    // begins play. The id registered is the one MakeRecord puts in its records.
    auto* Settings = const_cast<UQD_StructureGridSettings*>(UQD_StructureGridSettings::Get());
    Settings->GridActorClass = TSoftClassPtr<AQD_StructureGridActor>(AQD_StructureGridActor::StaticClass());
    UAssetManager::Get().AddDynamicAsset(FPrimaryAssetId("StructureDefinition", "SD_WoodFloor"),
                                         FSoftObjectPath("/Game/Construction/Definitions/SD_WoodFloor.SD_WoodFloor"));
    FPrimaryAssetRules Rules;
    Rules.CookRule = EPrimaryAssetCookRule::AlwaysCook;
    UAssetManager::Get().SetPrimaryAssetRules("StructureDefinition", Rules);
    World = UWorld::CreateWorld(EWorldType::Game, NM_Standalone, Engine->CreateGameInstance(), FName("ConstructionBench"));
    World->InitializeActorsForPlay();
    World->BeginPlay();
    Instances = World->GetSubsystem<UQD_StructureInstanceSubsystem>();
  }
  ~FConstructionWorld() {
    World->DestroyWorld();
    Engine->PreExit();
    Engine->MarkAsGarbage();
    CollectGarbage();
  }
  UQD_StructureAsset* MakeTemplate(const TArray<FStructureRecord>& Records) {
    auto* Asset = NewObject<UQD_StructureAsset>(GetTransientPackage());
    Asset->Records = Records;
    Asset->TemplateVersion = 1;
    // Fixed bounds that hold the largest field used here: 100,000 records give a side of 317, so
    // the farthest offset is 316 * 400 = 126,400.
    Asset->LocalBounds = FBox(FVector(-1e6), FVector(1e6));
    Asset->AddToRoot();
    return Asset;
  }

  UEngine* Engine = nullptr;
  UWorld* World = nullptr;
  UQD_StructureInstanceSubsystem* Instances = nullptr;
};

void BM_RealizeTemplateIntoWorld(benchmark::State& State) {
  FConstructionWorld Bench;
  const int32 WorldRecords = static_cast<int32>(State.range(0));
  UQD_StructureAsset* Existing = Bench.MakeTemplate(MakeField(WorldRecords, FVector::ZeroVector));
  TArray<FStructureId> Created;
  Bench.Instances->RealizeStructure(Existing, FTransform::Identity, FGuid::NewGuid(),
                                    EQD_StructureRealizationMode::CellMerged, nullptr, Created);
  // The template lands beside the existing field, sharing its edge.
  UQD_StructureAsset* Template = Bench.MakeTemplate(MakeField(TemplateRecords, FVector::ZeroVector));
  // The same side as in MakeField: for 1,000 records it is 32 * 400 = 12,800, one step past the
  // last column at 12,400, so no template record falls on an existing one.
  const double Side = std::ceil(std::sqrt(static_cast<double>(WorldRecords))) * 400.0;
  const FTransform Beside(FQuat::Identity, FVector(Side, 0, 0), FVector::OneVector);
  for (auto _ : State) {
    const FGuid Id = FGuid::NewGuid();
    Created.clear();
    if (!Bench.Instances->RealizeStructure(Template, Beside, Id, EQD_StructureRealizationMode::CellMerged, nullptr,
                                           Created)) {
      State.SkipWithError("realization failed");
      break;
    }
    State.PauseTiming();
    for (TActorIterator<AQD_StructureGridActor> It(Bench.World); It; ++It) {
      // A chunk is matched by its first record alone, and the count is tested first because
      // Items[0] needs at least one record.
      if (It->GetStructureRecordCount() > 0 && It->StructureRecords.Items[0].InstanceId == Id) It->Destroy();
    }
    Bench.Instances->LiveInstances.erase(Id);
    Bench.World->Tick(LEVELTICK_All, 0.f);
    State.ResumeTiming();
  }
  State.SetItemsProcessed(State.iterations() * TemplateRecords);
  // MakeTemplate rooted both assets. A failed pass breaks out of the loop instead of returning, so
  // the roots are still released here.
  Existing->RemoveFromRoot();
  Template->RemoveFromRoot();
}
BENCHMARK(BM_RealizeTemplateIntoWorld)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ReconcileChunk(benchmark::State& State) {
  FConstructionWorld Bench;
  FActorSpawnParameters Params;
  Params.bDeferConstruction = true;
  auto* Chunk = Bench.World->SpawnActor<AQD_StructureGridActor>(Params);
  Chunk->bIsRuntimeChunk = true;
  Chunk->FinishSpawning(FTransform::Identity);
  for (int32 I = 0; I < 32; ++I) Chunk->AppendRecord(MakeRecord(100 + I, FVector(I * 10.0, 0, 0)));
  // A first reconciliation outside the loop takes in the 32 new records, so the timed passes start
  // from a chunk that has already been reconciled.
  Chunk->PostNetReceive();
  const int32 Changed = static_cast<int32>(State.range(0));
  for (auto _ : State) {
    // Changed must not exceed the 32 records appended above, since it indexes Items directly. The
    // records' contents stay the same; only the dirty mark is renewed.
    for (int32 I = 0; I < Changed; ++I) Chunk->StructureRecords.MarkItemDirty(Chunk->StructureRecords.Items[I]);
    Chunk->PostNetReceive();
  }
  State.SetItemsProcessed(State.iterations() * Changed);
}
BENCHMARK(BM_ReconcileChunk)->Arg(1)->Arg(32);

}  // namespace

// One light director frame (the clock's advance, ten override volumes, the lighting) and one
// environment update, in a world of 10 and of 10,000 other actors: both read the clock and
// their volumes directly, so the cost should not grow with the world.

#include <benchmark/benchmark.h>

#include "Core/Logging.h"
#include "Framework/DefaultPawn.h"
#include "KestruneGame/Environment/QD_EnvironmentActor.h"
#include "KestruneGame/Environment/QD_EnvironmentPresets.h"
#include "LD_Preset.h"
#include "LD_SceneComponents.h"
#include "LD_TrackingComponents.h"
#include "Object/DataAssetLoader.h"
#include "Object/UObjectGlobals.h"
#include "QD_LightDirector.h"
#include "QD_TimeOfDayDataAsset.h"
#include "QD_TimeOfDaySubsystemActor.h"
#include "World/Engine.h"
#include "World/GameInstance.h"
#include "World/World.h"

namespace {
constexpr int32 NumVolumes = 10;

// Owns a complete engine and world for one run. The constructor also changes the process-wide
// time-of-day settings, which the destructor puts back.
struct FBenchLight {
  explicit FBenchLight(int32 NumActors) {
    FLogRouter::SetConsoleOutputEnabled(false);
    // A name of its own for each run: the benchmark library makes the fixture more than once.
    static int32 Serial = 0;
    const FString Name = FString::Printf("TOD_Bench%d", ++Serial);
    // The path names the package and the object in it, as in /Game/Bench/TOD_Bench1.TOD_Bench1.
    // The clock starts at 7.0 hours, inside the day entry set up below.
    Clock = Cast<UQD_TimeOfDayDataAsset>(FDataAssetLoader::LoadAssetFromText(
        "/Game/Bench/" + Name + "." + Name,
        R"({ "Class": "/Script/QDTimeOfDay.QD_TimeOfDayDataAsset", "Properties": { "TimeOfDaySettings": { "NewGameStartTimeHours": 7.0 } } })"));
    PreviousSettings = UQD_TimeOfDayDeveloperSettings::Get()->Settings;
    // Set before the engine and the world are made, so the clock that spawns during the ticks
    // below uses this asset.
    UQD_TimeOfDayDeveloperSettings::Get()->Settings = TSoftObjectPtr<UQD_TimeOfDayDataAsset>(FSoftObjectPath(Clock));
    Engine = NewObject<UEngine>();
    Engine->AddToRoot();
    Engine->Init();
    World = UWorld::CreateWorld(EWorldType::Game, NM_Standalone, Engine->CreateGameInstance(), "BenchLightMap");
    for (int32 I = 0; I < 3; ++I) Engine->Tick(1.0f / 60.0f);  // the clock's asset loads, the clock spawns
    // The other actors whose number the benchmark varies, 10 units apart in a row: 10,000 of them
    // reach X = 99,990.
    for (int32 I = 0; I < NumActors; ++I) World->SpawnActor<ADefaultPawn>(FVector(I * 10.0, 0.0, 0.0), FRotator::ZeroRotator);

    auto* Preset = NewObject<ULD_Preset>(World);
    auto* Dynamic = NewObject<ULD_DynamicPreset>(World);
    Preset->DynamicOverrides = Dynamic;
    auto* Override = NewObject<ULD_OverridePreset>(World);
    Override->Day.FogSettings.bOverride_Density = true;
    // Stored under a default-constructed tag; the volumes spawned below are given a priority and
    // no tag of their own.
    Dynamic->EnvironmentOverrides[FGameplayTag()] = Override;
    Director = World->SpawnActor<AQD_LightDirector>(FVector::ZeroVector, FRotator::ZeroRotator);
    // Assigned before ApplyPreset, which takes no argument and so depends on what the director
    // already holds.
    Director->Preset = Preset;
    Director->ApplyPreset();
    Target = World->SpawnActor<ADefaultPawn>(FVector::ZeroVector, FRotator::ZeroRotator);
    Director->SetTrackingTarget(Target);
    // The tracked location is written by hand and flagged as present, so the frames start with a
    // known position: the origin, where the even-numbered volumes stand.
    Director->TrackingSource->TrackedLocation = FVector::ZeroVector;
    Director->TrackingSource->bHasTrackedLocation = true;
    for (int32 I = 0; I < NumVolumes; ++I) {
      // Half the volumes hold the target, half lie elsewhere.
      const FVector At = I % 2 == 0 ? FVector(0.0, 0.0, 0.0) : FVector(50000.0 + I * 1000.0, 0.0, 0.0);
      World->SpawnActor<ALD_EnvironmentOverrideVolume>(At, FRotator::ZeroRotator)->Priority = I;
    }

    auto* Day = NewObject<UQD_EnvironmentPreset>(World);
    auto* Night = NewObject<UQD_EnvironmentPreset>(World);
    auto* Cycle = NewObject<UQD_EnvironmentCyclePreset>(World);
    FQD_EnvironmentCycleEntry DayEntry;
    DayEntry.EntryPreset = Day;
    DayEntry.StartTime = 6.0f;
    DayEntry.EndTime = 18.0f;
    DayEntry.CenterTime = 12.0f;
    DayEntry.Duration = 12.0f;
    // Starts as a copy of the day entry and keeps its duration of 12 hours; the preset and the
    // three times are replaced. The night runs from 18 to 6, so its end is smaller than its start
    // and it crosses midnight.
    FQD_EnvironmentCycleEntry NightEntry = DayEntry;
    NightEntry.EntryPreset = Night;
    NightEntry.StartTime = 18.0f;
    NightEntry.EndTime = 6.0f;
    NightEntry.CenterTime = 0.0f;
    Cycle->CycleEntries = {DayEntry, NightEntry};
    Cycle->SkySphereProperties.SkySphereMaterial = NewObject<UMaterialInterface>(World);
    Environment = World->SpawnActor<AQD_EnvironmentActor>(FVector::ZeroVector, FRotator::ZeroRotator);
    Environment->CyclePreset = Cycle;
    // Can be null if no clock has spawned; BM_LightDirectorFrame checks this before its loop.
    ClockActor = AQD_TimeOfDaySubsystemActor::Get(World);
  }
  ~FBenchLight() {
    World->DestroyWorld();
    Engine->Tick(0.f);
    Engine->PreExit();
    Engine->RemoveFromRoot();
    Engine->MarkAsGarbage();
    // The settings object outlives the fixture, so without this a later run would save this run's
    // clock as the previous value.
    UQD_TimeOfDayDeveloperSettings::Get()->Settings = PreviousSettings;
    CollectGarbage();
  }
  UEngine* Engine = nullptr;
  UWorld* World = nullptr;
  UQD_TimeOfDayDataAsset* Clock = nullptr;
  TSoftObjectPtr<UQD_TimeOfDayDataAsset> PreviousSettings;
  AQD_TimeOfDaySubsystemActor* ClockActor = nullptr;
  AQD_LightDirector* Director = nullptr;
  AQD_EnvironmentActor* Environment = nullptr;
  ADefaultPawn* Target = nullptr;
};
}  // namespace

static void BM_LightDirectorFrame(benchmark::State& State) {
  FBenchLight Bench(static_cast<int32>(State.range(0)));
  // The loop dereferences the clock, so a missing one ends the run with an error instead.
  if (!Bench.ClockActor) {
    State.SkipWithError("no clock");
    return;
  }
  for (auto _ : State) {
    // The clock goes first, so the director works with the time of the same frame. Both are ticked
    // directly; the engine and the other actors are not ticked in this loop.
    Bench.ClockActor->Tick(1.0f / 60.0f);
    Bench.Director->Tick(1.0f / 60.0f);
  }
}
BENCHMARK(BM_LightDirectorFrame)->Arg(10)->Arg(10000)->Unit(benchmark::kMicrosecond);

static void BM_EnvironmentUpdate(benchmark::State& State) {
  FBenchLight Bench(static_cast<int32>(State.range(0)));
  // Nothing in this loop advances the clock, so the updates repeat at one time of day.
  for (auto _ : State) Bench.Environment->UpdateEnvironment();
}
BENCHMARK(BM_EnvironmentUpdate)->Arg(10)->Arg(10000)->Unit(benchmark::kMicrosecond);


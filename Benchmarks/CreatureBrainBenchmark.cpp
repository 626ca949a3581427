// 1,000 creatures with brains in one world, significance mixed 10/30/60 % (high, medium, low:
// 20, 10 and 2 Hz), advanced through one simulated second of 60 frames by the behaviour-tree
// runtime's batch. Beside it, on the same core and in alternating runs, the anchor: 1,000 plain
// behaviour-tree components (the behaviour-tree benchmark's game path) running the same one-task
// tree at the same rates. Only the runtime's batch is timed (the creatures' other components
// are not), so the ratio is what the creature brain's own steps add: the start-up gate, the
// pending switch, the context test. Reports nanoseconds per creature-second for both and their
// ratio (goal: at most 2).

#include <benchmark/benchmark.h>

#include <chrono>

#include "BtControls.h"
#include "BtDefinition.h"
#include "BtNodeDefinition.h"
#include "BtRuntimeNode.h"
#include "BtRuntimeSubsystem.h"
#include "Core/Logging.h"
#include "Core/Threading.h"
#include "KestruneGame/AISystem/KestruneAIController.h"
#include "KestruneGame/AISystem/QD_BtCharacterComponent.h"
#include "KestruneGame/AISystem/QD_CreatureCharacter.h"
#include "KestruneGame/Character/CharacterPrimaryDataAsset.h"
#include "KestruneGame/Character/KestruneSignificanceComponent.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "QD_BtComponent.h"
#include "World/Engine.h"
#include "World/GameInstance.h"
#include "World/World.h"

namespace {
uint64 GThoughts = 0;
}

class UBrainBenchThink : public UBtTask {
  QD_CLASS(UBrainBenchThink, UBtTask)
  EBtResult Tick(double) override {
    ++GThoughts;
    return EBtResult::Running;
  }
};

class UBrainBenchFactory : public UBtDefinitionFactory {
  QD_CLASS(UBrainBenchFactory, UBtDefinitionFactory)
  UBtDefinition* Build() override {
    UBtNodeDefinition* Root = UBtNodeDefinition::MakeNode(UBtControl_Sequence::StaticClass(), "Root");
    Root->AddChild(UBtNodeDefinition::MakeNode(UBrainBenchThink::StaticClass(), "Think"));
    auto* Definition = NewObject<UBtDefinition>();
    return Definition->Compile(Root) ? Definition : nullptr;
  }
};

class ABrainBenchAnchor : public AActor {
  QD_CLASS(ABrainBenchAnchor, AActor)
  ABrainBenchAnchor() { Brain = CreateDefaultSubobject<UQD_BtComponent>("Brain"); }
  TObjectPtr<UQD_BtComponent> Brain;
};

QD_IMPLEMENT_CLASS(UBrainBenchThink, CreatureBrainBenchmark) {}
QD_IMPLEMENT_CLASS(UBrainBenchFactory, CreatureBrainBenchmark) {}
QD_IMPLEMENT_CLASS(ABrainBenchAnchor, CreatureBrainBenchmark) { QD_PROPERTY(R, Brain); }

namespace {
constexpr int32 NumCreatures = 1000;
constexpr int32 FramesPerSecond = 60;

// 10 % high, 30 % medium, 60 % low.
ESignificanceLevel LevelOf(int32 Index) {
  const int32 Slot = Index % 10;
  return Slot == 0 ? ESignificanceLevel::HighSignificance
         : Slot < 4 ? ESignificanceLevel::MediumSignificance
                    : ESignificanceLevel::LowSignificance;
}
double RateOf(ESignificanceLevel Level) {
  return Level == ESignificanceLevel::HighSignificance ? 20.0 : Level == ESignificanceLevel::MediumSignificance ? 10.0 : 2.0;
}

struct FBenchWorlds {
  FBenchWorlds() {
    FLogRouter::SetConsoleOutputEnabled(false);
    FGameThreadQueue::SetGameThread();
    Engine = NewObject<UEngine>(GetTransientPackage());
    Engine->AddToRoot();
    Engine->Init();
    Behaviour = NewObject<UBehaviourComponentDataAsset>();
    Behaviour->BrainKind = EQD_BrainKind::ScriptableBehaviorTree;
    Behaviour->ScriptableBehavior = UBrainBenchFactory::StaticClass();
    Behaviour->AIController = AKestruneAIController::StaticClass();
    Character = NewObject<UCharacterPrimaryDataAsset>();
    Character->ComponentDataAssets = {Behaviour};
    Behaviour->AddToRoot();
    Character->AddToRoot();

    Creatures = UWorld::CreateWorld(EWorldType::Game, NM_Standalone, Engine->CreateGameInstance(), FName("CreatureWorld"));
    for (int32 I = 0; I < NumCreatures; ++I) {
      FActorSpawnParameters Params;
      Params.bDeferConstruction = true;
      const FVector At(200.0 * (I % 40), 200.0 * (I / 40), 100.0);
      auto* Creature = Creatures->SpawnActor<AQD_CreatureCharacter>(At, FRotator::ZeroRotator, Params);
      Creature->CharacterDataAsset = Character;
      Creature->GetSignificanceComponent()->SignificanceLevel = LevelOf(I);
      Creature->FinishSpawning(FTransform(FRotator::ZeroRotator, At));
    }
    Anchors = UWorld::CreateWorld(EWorldType::Game, NM_Standalone, Engine->CreateGameInstance(), FName("AnchorWorld"));
    for (int32 I = 0; I < NumCreatures; ++I) {
      auto* Actor = Anchors->SpawnActor<ABrainBenchAnchor>();
      UQD_BtComponent* Brain = Actor->Brain;
      if (!Brain->ConfigureFactories(UBrainBenchFactory::StaticClass(), UBtContextFactory::StaticClass()) ||
          !Brain->SetTickRate(RateOf(LevelOf(I)))) {
        std::abort();
      }
      Brain->StartLogic();
    }
    // Both settle into their rates.
    for (int32 F = 0; F < FramesPerSecond; ++F) {
      Runtime()->AdvanceBrains(Creatures, 1.f / FramesPerSecond);
      Runtime()->AdvanceBrains(Anchors, 1.f / FramesPerSecond);
    }
  }
  ~FBenchWorlds() {
    Behaviour->RemoveFromRoot();
    Character->RemoveFromRoot();
    Engine->PreExit();
    Engine->RemoveFromRoot();
    Engine->MarkAsGarbage();
    CollectGarbage();
  }
  static UBtRuntimeSubsystem* Runtime() { return UBtRuntimeSubsystem::Get(); }
  // One simulated second of the world's brains; its thoughts.
  uint64 Second(UWorld* World) {
    const uint64 Before = GThoughts;
    for (int32 F = 0; F < FramesPerSecond; ++F) Runtime()->AdvanceBrains(World, 1.f / FramesPerSecond);
    return GThoughts - Before;
  }
  UEngine* Engine = nullptr;
  UWorld* Creatures = nullptr;
  UWorld* Anchors = nullptr;
  UBehaviourComponentDataAsset* Behaviour = nullptr;
  UCharacterPrimaryDataAsset* Character = nullptr;
};

FBenchWorlds& Worlds() {
  static FBenchWorlds* Instance = new FBenchWorlds();
  return *Instance;
}

// Alternating seconds of both worlds; manual time is the creatures' second.
void BM_CreatureBrainSecond(benchmark::State& State) {
  FBenchWorlds& W = Worlds();
  double CreatureNs = 0.0, AnchorNs = 0.0;
  uint64 Thoughts = 0, AnchorThoughts = 0;
  int64 Seconds = 0;
  for (auto _ : State) {
    const auto T0 = std::chrono::steady_clock::now();
    Thoughts += W.Second(W.Creatures);
    const auto T1 = std::chrono::steady_clock::now();
    AnchorThoughts += W.Second(W.Anchors);
    const auto T2 = std::chrono::steady_clock::now();
    const double C = std::chrono::duration<double, std::nano>(T1 - T0).count();
    CreatureNs += C;
    AnchorNs += std::chrono::duration<double, std::nano>(T2 - T1).count();
    State.SetIterationTime(C * 1e-9);
    ++Seconds;
  }
  const double PerCreature = CreatureNs / (double(Seconds) * NumCreatures);
  const double PerAnchor = AnchorNs / (double(Seconds) * NumCreatures);
  State.counters["ns_per_creature_second"] = PerCreature;
  State.counters["anchor_ns_per_brain_second"] = PerAnchor;
  State.counters["ratio_to_anchor"] = PerAnchor > 0.0 ? PerCreature / PerAnchor : 0.0;
  // 100 high at 20, 300 medium at 10, 600 low at 2: 6,200 thoughts a second in each world.
  State.counters["thoughts_per_second"] = double(Thoughts) / double(Seconds);
  State.counters["anchor_thoughts_per_second"] = double(AnchorThoughts) / double(Seconds);
}
BENCHMARK(BM_CreatureBrainSecond)->UseManualTime()->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();

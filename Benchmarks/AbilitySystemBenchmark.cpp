// Ability input and ticking per frame: 1,000 characters with 20 granted abilities each, one
// frame of input processing and ability ticking with nothing pressed, and with 1 % of the
// characters pressing and releasing. The anchor walks the same 20,000 specs checking one flag
// each, which is what a per-frame pass over every spec costs at least.
#include <benchmark/benchmark.h>

#include <chrono>

#include "KestruneGame/GAS/KestruneAbilitySystemComponent.h"
#include "KestruneGame/GAS/KestruneGameplayAbility.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "Tags/GameplayTagsManager.h"
#include "World/Engine.h"
#include "World/GameInstance.h"
#include "World/World.h"

// Measures the frame cost of the ability system by building a whole game world per benchmark and
// timing only its per-frame calls. FBenchWorld spawns the actors, grants their abilities and keeps
// two arrays, Tags and Components, that the benchmarks index directly. Its Frame method runs input
// processing and then the component tick for every character. The idle benchmark calls Frame
// alone, the pressed one feeds input tags in first, and the anchor uses plain structs with no
// world at all.
class UBenchAbility : public UKestruneGameplayAbility {
  QD_CLASS(UBenchAbility, UKestruneGameplayAbility)
 public:
  UBenchAbility() { ActivationPolicy = EKestruneAbilityActivationPolicy::WhileInputActive; }
};
class ABenchAbilityActor : public AActor {
  QD_CLASS(ABenchAbilityActor, AActor)
 public:
  ABenchAbilityActor() { Abilities = CreateDefaultSubobject<UKestruneAbilitySystemComponent>("AbilitySystemComponent"); }
  TObjectPtr<UKestruneAbilitySystemComponent> Abilities;
};
QD_IMPLEMENT_CLASS(UBenchAbility, Benchmarks) {}
QD_IMPLEMENT_CLASS(ABenchAbilityActor, Benchmarks) { QD_PROPERTY(R, Abilities); }

namespace {

constexpr int32 NumCharacters = 1000;
constexpr int32 AbilitiesPerCharacter = 20;
constexpr float DeltaSeconds = 1.f / 60.f;

struct FBenchWorld {
  FBenchWorld() {
    FLogRouter::SetConsoleOutputEnabled(false);
    Engine = NewObject<UEngine>();
    // Rooted so that garbage collection leaves the engine alone until the destructor unroots it.
    Engine->AddToRoot();
    Engine->Init();
    World = UWorld::CreateWorld(EWorldType::Game, NM_Standalone, Engine->CreateGameInstance(), "BenchMap");
    for (int32 I = 0; I < AbilitiesPerCharacter; ++I) {
      // One tag per ability slot, shared by all characters: Tags[3] is Bench.Input.3 and selects
      // the fourth ability granted to each of them.
      Tags.push_back(UGameplayTagsManager::Get().AddNativeGameplayTag(FName(FString::Printf("Bench.Input.%d", I))));
    }
    for (int32 C = 0; C < NumCharacters; ++C) {
      auto* Actor = World->SpawnActor<ABenchAbilityActor>(FVector::ZeroVector, FRotator::ZeroRotator);
      UKestruneAbilitySystemComponent* ASC = Actor->Abilities.Get();
      // The same actor serves as both owner and avatar.
      ASC->InitAbilityActorInfo(Actor, Actor);
      for (int32 I = 0; I < AbilitiesPerCharacter; ++I) {
        FGameplayAbilitySpec Spec(UBenchAbility::StaticClass());
        // The tag goes on before GiveAbility, so the spec already carries it when the component
        // receives it.
        Spec.GetDynamicSpecSourceTags().AddTag(Tags[static_cast<size_t>(I)]);
        ASC->GiveAbility(Spec);
      }
      Components.push_back(ASC);
    }
  }
  ~FBenchWorld() {
    // Teardown runs from the world to the engine, which must be unrooted before CollectGarbage can
    // reclaim it.
    World->DestroyWorld();
    Engine->Tick(0.f);
    Engine->PreExit();
    Engine->RemoveFromRoot();
    Engine->MarkAsGarbage();
    CollectGarbage();
  }
  // One frame of what the player controllers and the component ticks do.
  void Frame() {
    for (UKestruneAbilitySystemComponent* ASC : Components) {
      ASC->ProcessAbilityInput(DeltaSeconds, false);
      ASC->TickComponent(DeltaSeconds, LEVELTICK_All, nullptr);
    }
  }
  UEngine* Engine = nullptr;
  UWorld* World = nullptr;
  TArray<FGameplayTag> Tags;
  // Raw pointers indexed by character number, usable only while World and its actors exist.
  TArray<UKestruneAbilitySystemComponent*> Components;
};

void BM_AbilityFrameIdle(benchmark::State& State) {
  // Built outside the timed loop, so spawning and granting do not count.
  FBenchWorld Bench;
  for (auto _ : State) Bench.Frame();
  // Inverting the rate gives time per character: a 2 ms frame over 1,000 characters reads as 2 us.
  State.counters["ns_per_character"] =
      benchmark::Counter(static_cast<double>(State.iterations()) * NumCharacters,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AbilityFrameIdle)->Unit(benchmark::kMicrosecond);

void BM_AbilityFramePressed(benchmark::State& State) {
  FBenchWorld Bench;
  int64 Frame = 0;
  for (auto _ : State) {
    // 1 % of the characters press a key this frame and release it the next.
    const bool bPress = (Frame++ % 2) == 0;
    // Picks characters 0, 100, up to 900, ten in all, each with its own tag: character 300 uses
    // Tags[3]. C / 100 must stay below AbilitiesPerCharacter, which limits NumCharacters to 2,000
    // at this stride.
    for (int32 C = 0; C < NumCharacters; C += 100) {
      UKestruneAbilitySystemComponent* ASC = Bench.Components[static_cast<size_t>(C)];
      if (bPress) {
        ASC->HandleInputTagPressed(Bench.Tags[static_cast<size_t>(C / 100)]);
      } else {
        ASC->HandleInputTagReleased(Bench.Tags[static_cast<size_t>(C / 100)]);
      }
    }
    // Runs after the input calls, so a press or release is processed in the same timed iteration.
    Bench.Frame();
  }
  State.counters["ns_per_character"] =
      benchmark::Counter(static_cast<double>(State.iterations()) * NumCharacters,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AbilityFramePressed)->Unit(benchmark::kMicrosecond);

// Anchor: one flag test per spec of every character.
void BM_AnchorSpecWalk(benchmark::State& State) {
  struct FSpec {
    int32 Handle;
    bool bActive;
    bool bTicks;
  };
  std::vector<std::vector<FSpec>> Specs(NumCharacters, std::vector<FSpec>(AbilitiesPerCharacter, FSpec{0, false, false}));
  for (auto _ : State) {
    int32 Ticking = 0;
    for (const auto& Character : Specs) {
      // Both flags are false throughout, so each spec has both tested and Ticking stays 0.
      for (const FSpec& Spec : Character) Ticking += (Spec.bActive || Spec.bTicks) ? 1 : 0;
    }
    // Keeps the compiler from dropping the walk, whose result is otherwise unused.
    benchmark::DoNotOptimize(Ticking);
  }
  State.counters["ns_per_character"] =
      benchmark::Counter(static_cast<double>(State.iterations()) * NumCharacters,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AnchorSpecWalk)->Unit(benchmark::kMicrosecond);

}  // namespace

// 100, 300 and 1,000 walking characters on a floor for 600 frames at 60 Hz, each steered by a
// constant move input that turns every 120 frames, on one core. Reports, for each count,
// microseconds of the thread's processor time per character per frame (the whole frame: the
// world's tick with every character's movement, floor finding and sweeps; on a shared host it
// leaves out the time others had the core), the wall time beside it, and the collision sweeps
// made per character per frame. With the collision scene's broadphase the cost per character stays flat as the
// count grows.
//
// The characters stand 200 units apart in rows of 32, so their capsules never meet; each
// frame's cost is the movement's own (sweeps against the floor and the nearby capsules).

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>

#include "Core/Logging.h"
#include "Framework/Character.h"
#include "Framework/CharacterMovementComponent.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "Physics/CollisionQueries.h"
#include "Physics/ShapeComponent.h"
#include "World/Engine.h"
#include "World/GameInstance.h"
#include "World/World.h"

class ABenchFloor : public AActor {
  QD_CLASS(ABenchFloor, AActor)
  ABenchFloor() { SetRootComponent(CreateDefaultSubobject<UPlaneComponent>("Plane")); }
};
QD_IMPLEMENT_CLASS(ABenchFloor, Benchmarks) {}

namespace {

constexpr int32 NumFrames = 600;
constexpr float DeltaSeconds = 1.f / 60.f;

double ThreadCpuSeconds() {
  timespec Now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &Now);
  return static_cast<double>(Now.tv_sec) + static_cast<double>(Now.tv_nsec) * 1e-9;
}

void WalkingCharacters(benchmark::State& State) {
  const int32 NumCharacters = static_cast<int32>(State.range(0));
  FLogRouter::SetConsoleOutputEnabled(false);
  UEngine* Engine = NewObject<UEngine>();
  Engine->AddToRoot();
  Engine->Init();
  UGameInstance* GameInstance = Engine->CreateGameInstance();
  double Microseconds = 0.0;
  double WallMicroseconds = 0.0;
  double Sweeps = 0.0;
  for (auto _ : State) {
    State.PauseTiming();
    UWorld* World = UWorld::CreateWorld(EWorldType::Game, NM_Standalone, GameInstance, "BenchMap");
    World->SpawnActor<ABenchFloor>(FVector::ZeroVector, FRotator::ZeroRotator);
    TArray<ACharacter*> Characters;
    for (int32 I = 0; I < NumCharacters; ++I) {
      const FVector Location((I % 32) * 200.0, (I / 32) * 200.0, 90.2);
      Characters.push_back(World->SpawnActor<ACharacter>(Location, FRotator::ZeroRotator));
    }
    Engine->Tick(DeltaSeconds);  // settle on the floor
    const int32 SweepsBefore = QD::Physics::GetQueryStats().Sweeps;
    State.ResumeTiming();

    const auto Start = std::chrono::steady_clock::now();
    const double CpuStart = ThreadCpuSeconds();
    for (int32 Frame = 0; Frame < NumFrames; ++Frame) {
      const FVector Input = (Frame / 120) % 2 == 0 ? FVector(1, 0, 0) : FVector(0, 1, 0);
      for (ACharacter* Character : Characters) Character->AddMovementInput(Input);
      Engine->Tick(DeltaSeconds);
    }
    const double CpuSeconds = ThreadCpuSeconds() - CpuStart;
    const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();

    State.PauseTiming();
    Microseconds = CpuSeconds * 1e6 / (double(NumCharacters) * NumFrames);
    WallMicroseconds = Seconds * 1e6 / (double(NumCharacters) * NumFrames);
    Sweeps = double(QD::Physics::GetQueryStats().Sweeps - SweepsBefore) / (double(NumCharacters) * NumFrames);
    int32 Walking = 0;
    for (ACharacter* Character : Characters) Walking += Character->GetCharacterMovement()->IsMovingOnGround() ? 1 : 0;
    if (Walking != NumCharacters) State.SkipWithError("a character left the floor");
    World->DestroyWorld();
    Engine->Tick(0.f);
    CollectGarbage();
    State.ResumeTiming();
  }
  State.counters["us_per_character_frame"] = Microseconds;
  State.counters["wall_us_per_character_frame"] = WallMicroseconds;
  State.counters["sweeps_per_character_frame"] = Sweeps;
  Engine->PreExit();
  Engine->RemoveFromRoot();
  Engine->MarkAsGarbage();
  CollectGarbage();
}

}  // namespace

BENCHMARK(WalkingCharacters)->Arg(100)->Arg(300)->Arg(1000)->Iterations(1)->Unit(benchmark::kSecond);

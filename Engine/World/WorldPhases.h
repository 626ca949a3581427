#pragma once
// The world's frame phases for game systems: named steps that run in a fixed order every
// frame, after the tick groups and OnWorldPostActorTick and before the tickable world
// subsystems, level streaming and the net send (see World.h). A system adds its per-world
// work to one phase; within a phase, work runs in the order it was added. Per-world work
// goes here rather than onto the global world delegates or the core ticker, whose order
// against other worlds and systems is nobody's to choose.

#include <functional>

#include "Core/CoreMinimal.h"
#include "Object/WeakObjectPtr.h"
#include "World/EngineTypes.h"

class UObject;

enum class EWorldPhase : uint8 {
  Perception,    // what creatures sense
  Decision,      // brains choose (behaviour trees)
  Abilities,     // abilities and effects act
  Construction,  // building and structures
  Quests,        // quests and dialogue follow
};
inline constexpr int32 NumWorldPhases = 5;
const char* LexToString(EWorldPhase Phase);

using FWorldPhaseWork = std::function<void(ELevelTick TickType, float DeltaSeconds)>;

class FWorldPhases {
 public:
  // Adds Work to Phase under Name (what the phase table shows). With an Owner, the work stops
  // when the owner is gone. Returns the handle Remove takes (never 0).
  uint64 Add(EWorldPhase Phase, const UObject* Owner, const FString& Name, FWorldPhaseWork Work);
  // Safe from inside running work; unknown handles are ignored.
  void Remove(uint64 Handle);
  bool Contains(uint64 Handle) const;

  // Every phase in order; work added while running starts with the next frame.
  void Run(ELevelTick TickType, float DeltaSeconds);

  // The table: one line per phase, in order, with the names of its work.
  TArray<FString> Describe() const;

 private:
  struct FEntry {
    uint64 Handle = 0;
    FWeakObjectPtr Owner;
    bool bOwned = false;
    bool bRemoved = false;
    FString Name;
    FWorldPhaseWork Work;
  };
  FEntry* Find(uint64 Handle);
  void Compact();

  TArray<FEntry> Phases[NumWorldPhases];
  TArray<std::pair<EWorldPhase, FEntry>> Pending;
  uint64 NextHandle = 1;
  bool bRunning = false;
  bool bAnyRemoved = false;
};

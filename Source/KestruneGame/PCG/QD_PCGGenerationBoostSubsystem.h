#pragma once
// UQD_PCGGenerationBoostSubsystem: steers how hard the procedural-generation scheduler works.
// While at least one named reason (a loading stage, a task, the loading screen) asks for a
// boost, the scheduler's per-frame time budget and its number of concurrently generating
// components are lifted; they are restored when the last reason ends. Independently, runtime
// generation can be held entirely and released again. It acts only through the scheduler's
// console variables ("pcg.FrameTime", "pcg.RuntimeGeneration.NumGeneratingComponents",
// "pcg.RuntimeGeneration.Enable"), written with the set-by-code priority.

#include "Core/CoreMinimal.h"
#include "Core/Name.h"
#include "World/WorldSubsystem.h"

class IConsoleVariable;

class UQD_PCGGenerationBoostSubsystem : public UWorldSubsystem {
  QD_CLASS(UQD_PCGGenerationBoostSubsystem, UWorldSubsystem)

  // None without a world.
  static UQD_PCGGenerationBoostSubsystem* Get(const UObject* WorldContextObject);

  void OnWorldBeginPlay(UWorld& InWorld) override;
  void Deinitialize() override;

  // Adds the reason; the first one applies the boost (unless "ks.PCG.Boost.Enabled" is 0).
  void BeginBoost(FName Reason);
  // Removes the reason; the last one restores what the boost changed.
  void EndBoost(FName Reason);
  // Holds (true) or releases (false) runtime generation; repeating the current state does nothing.
  void HoldRuntimeGeneration(bool bHold);
  // Some reason is active, whether or not the throttles were lifted.
  bool IsBoosting() const { return !ActiveReasons.empty(); }
  bool IsReasonActive(FName Reason) const { return ActiveReasons.count(Reason) != 0; }
  bool IsRuntimeGenerationHeld() const { return bRuntimeGenerationHeld; }
  bool IsBoostApplied() const { return bBoostApplied; }

 private:
  void ApplyBoost();
  void RestoreBoost();
  void SetRuntimeGenerationHeld(IConsoleVariable& Enable, bool bHold);

  TSet<FName> ActiveReasons;
  bool bBoostApplied = false;
  bool bRuntimeGenerationHeld = false;
};

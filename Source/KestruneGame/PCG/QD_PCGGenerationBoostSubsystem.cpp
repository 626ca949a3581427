/*
 * Raises the scheduler's console variables while a world has active boost reasons, and switches
 * runtime generation off while a world holds it. Each world's subsystem keeps its own reasons and
 * two flags, and the flags record whether that world has a share in the process-wide counters. The
 * saved values sit beside those counters, so the first world in saves and the last one out
 * restores. Every share taken must be given back once, at the latest in Deinitialize.
 */
#include "KestruneGame/PCG/QD_PCGGenerationBoostSubsystem.h"

#include "Core/Console.h"
#include "KestruneGame/Core/KestruneConsoleVariables.h"
#include "KestruneGame/Core/KestruneLogChannels.h"
#include "Core/Logging.h"
#include "Object/Reflection.h"
#include "Voxel/VoxelWorld.h"
#include "World/ActorIterator.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_PCGGenerationBoostSubsystem, KestruneGame) {
  const EFunctionFlags Callable = FUNC_Native | FUNC_BlueprintCallable;
  QD_FUNCTION(R, BeginBoost, Callable, {"Reason"});
  QD_FUNCTION(R, EndBoost, Callable, {"Reason"});
  QD_FUNCTION(R, HoldRuntimeGeneration, Callable, {"bHold"});
  QD_FUNCTION(R, IsBoosting, Callable | FUNC_BlueprintPure);
  QD_FUNCTION(R, IsRuntimeGenerationHeld,
             Callable | FUNC_BlueprintPure);
}

namespace {
constexpr const char* FrameTimeName = "pcg.FrameTime";
constexpr const char* NumGeneratingName = "pcg.RuntimeGeneration.NumGeneratingComponents";
constexpr const char* EnableName = "pcg.RuntimeGeneration.Enable";

// Looked up on every use; a missing one is reported each time.
IConsoleVariable* FindEngineVariable(const char* Name) {
  // May return null, so each caller decides what to do without the variable.
  IConsoleVariable* Variable = IConsoleManager::Get().FindConsoleVariable(Name);
  if (!Variable) UE_LOG(LogKestrune, Warning, "PCG generation boost: console variable '%s' not found.", Name);
  return Variable;
}

FString ReasonText(FName Reason) { return EscapeForLog(Reason.ToString()); }

// The scheduler's variables belong to the process, and the worlds of one process (a host with
// client worlds of its own) begin and end their boosts and holds in any order: the first world
// to lift or hold a variable saves its value and the last one to let go puts it back, or a world
// ending after another would restore the other's boosted or held value for good.
struct FProcessThrottles {
  // Counts worlds, not reasons: a world adds one however many reasons it has.
  int32 NumBoosted = 0;
  float SavedFrameTime = -1.0f;  // -1 while no boost has touched "pcg.FrameTime"
  // Meaningful only while NumBoosted is above zero; the next first boost overwrites it.
  int32 SavedNumGeneratingComponents = 0;
  int32 NumHolding = 0;
  bool bSavedRuntimeGenerationEnabled = true;
};

// The state has no lock, and the code around it reads its settings with GetValueOnGameThread, so
// calls belong on the game thread.
FProcessThrottles& ProcessThrottles() {
  static FProcessThrottles Throttles;
  return Throttles;
}

void LogHoldState(bool bHeld, const IConsoleVariable& Enable) {
  UE_LOG(LogKestrune, Display, "PCG runtime generation %s (pcg.RuntimeGeneration.Enable=%d).",
         bHeld ? "held" : "released", Enable.GetBool() ? 1 : 0);
}
}  // namespace

UQD_PCGGenerationBoostSubsystem* UQD_PCGGenerationBoostSubsystem::Get(const UObject* WorldContextObject) {
  UWorld* World = IsValid(WorldContextObject) ? WorldContextObject->GetWorld() : nullptr;
  return World ? World->GetSubsystem<UQD_PCGGenerationBoostSubsystem>() : nullptr;
}

void UQD_PCGGenerationBoostSubsystem::OnWorldBeginPlay(UWorld& InWorld) {
  Super::OnWorldBeginPlay(InWorld);
  // Only a client's game world starts out held; servers and standalone games go on generating.
  if (!InWorld.IsGameWorld() || !InWorld.IsNetMode(NM_Client)) return;
  if (KestruneConsoleVariables::CVarks_PCG_HoldClientRuntimeGenerationUntilSeed.GetValueOnGameThread() == 0) return;
  // The iterator tests false when the world has no voxel world actor, and then no hold is taken.
  if (!TActorIterator<AVoxelWorld>(&InWorld)) return;
  UE_LOG(LogKestrune, Display, "PCG runtime generation held from begin play until world generation releases it (client).");
  // Nothing in this class lifts the hold during play. It lasts until HoldRuntimeGeneration(false)
  // is called or the world is torn down.
  if (!bRuntimeGenerationHeld) HoldRuntimeGeneration(true);
}

void UQD_PCGGenerationBoostSubsystem::Deinitialize() {
  // The counters outlive this world, so a share left behind would keep the variables changed for
  // the rest of the process.
  if (bBoostApplied) {
    UE_LOG(LogKestrune, Log, "PCG generation boost still active at world teardown (%d reason(s)); restoring.",
           static_cast<int32>(ActiveReasons.size()));
    RestoreBoost();
  }
  ActiveReasons.clear();
  if (bRuntimeGenerationHeld) {
    UE_LOG(LogKestrune, Log, "PCG runtime generation still held at world teardown; releasing.");
    if (IConsoleVariable* Enable = FindEngineVariable(EnableName)) SetRuntimeGenerationHeld(*Enable, false);
  }
  Super::Deinitialize();
}

void UQD_PCGGenerationBoostSubsystem::BeginBoost(FName Reason) {
  // Reasons form a set and are not counted: beginning the same one twice still needs only one
  // EndBoost.
  if (!ActiveReasons.insert(Reason).second) return;
  UE_LOG(LogKestrune, Log, "PCG generation boost begin: '%s' (%d active)", *ReasonText(Reason),
         static_cast<int32>(ActiveReasons.size()));
  // Tested for each new reason, so if the setting was 0 or a variable was missing at the first
  // one, a later reason can still apply the boost.
  if (!bBoostApplied && KestruneConsoleVariables::CVarks_PCG_Boost_Enabled.GetValueOnGameThread() != 0) ApplyBoost();
}

void UQD_PCGGenerationBoostSubsystem::EndBoost(FName Reason) {
  if (ActiveReasons.erase(Reason) == 0) {
    UE_LOG(LogKestrune, Warning, "PCG generation boost end: '%s' was not active.", *ReasonText(Reason));
    return;
  }
  UE_LOG(LogKestrune, Log, "PCG generation boost end: '%s' (%d still active)", *ReasonText(Reason),
         static_cast<int32>(ActiveReasons.size()));
  if (bBoostApplied && ActiveReasons.empty()) RestoreBoost();
}

void UQD_PCGGenerationBoostSubsystem::ApplyBoost() {
  IConsoleVariable* FrameTime = FindEngineVariable(FrameTimeName);
  IConsoleVariable* NumGenerating = FindEngineVariable(NumGeneratingName);
  // Leaves before any counter or flag changes, so a boost that could not be applied is not
  // restored later either.
  if (!FrameTime || !NumGenerating) return;
  const float BoostFrameTime = KestruneConsoleVariables::CVarks_PCG_Boost_FrameTimeMs.GetValueOnGameThread();
  const int32 BoostNumGenerating =
      KestruneConsoleVariables::CVarks_PCG_Boost_NumGeneratingComponents.GetValueOnGameThread();
  const float CurrentFrameTime = FrameTime->GetFloat();
  FProcessThrottles& Process = ProcessThrottles();
  // Only the first world sees the unboosted values; for a later one the variables already hold the
  // boost.
  if (Process.NumBoosted == 0) {
    Process.SavedFrameTime = -1.0f;
    Process.SavedNumGeneratingComponents = NumGenerating->GetInt();
  }
  // Kept apart from the block above because the first world may have run with a frame time setting
  // of 0 and left the variable alone. If the setting is 8 when a second world boosts, the value is
  // saved then, before the first change.
  if (BoostFrameTime > 0.0f && Process.SavedFrameTime < 0.0f) Process.SavedFrameTime = CurrentFrameTime;
  ++Process.NumBoosted;
  // A setting of zero or less leaves the frame time as it is, while the component count is set
  // regardless.
  if (BoostFrameTime > 0.0f) FrameTime->Set(BoostFrameTime, ECVF_SetByCode);
  NumGenerating->Set(BoostNumGenerating, ECVF_SetByCode);
  bBoostApplied = true;
  const FString FrameTimeText = BoostFrameTime > 0.0f
                                    ? FString::Printf("%.1f -> %.1f ms", Process.SavedFrameTime, BoostFrameTime)
                                    : FString::Printf("left at %.1f ms", CurrentFrameTime);
  UE_LOG(LogKestrune, Display,
         "PCG generation boost applied: pcg.FrameTime %s, pcg.RuntimeGeneration.NumGeneratingComponents %d -> %d",
         *FrameTimeText, Process.SavedNumGeneratingComponents, BoostNumGenerating);
}

void UQD_PCGGenerationBoostSubsystem::RestoreBoost() {
  IConsoleVariable* FrameTime = FindEngineVariable(FrameTimeName);
  IConsoleVariable* NumGenerating = FindEngineVariable(NumGeneratingName);
  // Cleared even when a variable was not found, so that this world's share is still taken off the
  // count.
  bBoostApplied = false;
  FProcessThrottles& Process = ProcessThrottles();
  if (Process.NumBoosted > 0) --Process.NumBoosted;
  if (Process.NumBoosted > 0) {
    UE_LOG(LogKestrune, Log, "PCG generation boost ended in this world; %d other world(s) of this process keep it applied.",
           Process.NumBoosted);
    return;
  }
  const float SavedFrameTime = Process.SavedFrameTime;
  const int32 SavedNumGeneratingComponents = Process.SavedNumGeneratingComponents;
  // A negative saved value means no boost changed the frame time, so there is nothing to put back.
  if (FrameTime && SavedFrameTime >= 0.0f) FrameTime->Set(SavedFrameTime, ECVF_SetByCode);
  if (NumGenerating) NumGenerating->Set(SavedNumGeneratingComponents, ECVF_SetByCode);
  const FString FrameTimeText =
      SavedFrameTime >= 0.0f ? FString::Printf("%.1f ms", SavedFrameTime) : FString("not touched");
  UE_LOG(LogKestrune, Display,
         "PCG generation boost restored: pcg.FrameTime %s, pcg.RuntimeGeneration.NumGeneratingComponents %d",
         *FrameTimeText, SavedNumGeneratingComponents);
}

void UQD_PCGGenerationBoostSubsystem::HoldRuntimeGeneration(bool bHold) {
  // Keeps one world from being counted twice in NumHolding, or from releasing a hold it does not
  // have.
  if (bHold == bRuntimeGenerationHeld) return;
  IConsoleVariable* Enable = FindEngineVariable(EnableName);
  if (!Enable) return;
  SetRuntimeGenerationHeld(*Enable, bHold);
}

// Expects bHold to differ from the current state, which both callers check first.
void UQD_PCGGenerationBoostSubsystem::SetRuntimeGenerationHeld(IConsoleVariable& Enable, bool bHold) {
  FProcessThrottles& Process = ProcessThrottles();
  if (bHold) {
    // With the variable on, world A holds and saves true, then B holds and saves nothing, as it
    // would read the held 0. A's release leaves one hold and the variable at 0; B's release turns
    // it on again.
    if (Process.NumHolding++ == 0) Process.bSavedRuntimeGenerationEnabled = Enable.GetBool();
    Enable.Set("0", ECVF_SetByCode);
  } else if (Process.NumHolding > 0 && --Process.NumHolding == 0) {
    // Only the last world to let go restores it; until then another world's hold stands.
    Enable.Set(Process.bSavedRuntimeGenerationEnabled, ECVF_SetByCode);
  }
  bRuntimeGenerationHeld = bHold;
  // Logs the value read back, so a release can show Enable=0 while another world still holds.
  LogHoldState(bHold, Enable);
}

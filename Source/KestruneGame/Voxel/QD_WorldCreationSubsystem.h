#pragma once
// The world-creation subsystem of a game world. When a world with a voxel world begins play it
// suspends gameplay and world saves on the restore barrier, holds procedural and voxel
// generation back, chooses the world seed on the server, and once the seed is known runs the
// world's task collection on every machine. Completion needs the barrier world-ready and starts
// the autosave; a failure leaves the barrier failed, tells the player and returns to the main
// menu. A world without a voxel world runs nothing.

#include <functional>

#include "Core/Text.h"
#include "QD_TaskHandle.h"
#include "KestruneGame/Voxel/QD_VoxelTerrainProbe.h"
#include "World/WorldSubsystem.h"

class APlayerController;
class UGameInstance;
class ULocalPlayer;

class UQD_WorldCreationSubsystem : public UWorldSubsystem {
  QD_CLASS(UQD_WorldCreationSubsystem, UWorldSubsystem)

  static UQD_WorldCreationSubsystem* Get(const UObject* WorldContextObject);

  void Initialize(FSubsystemCollectionBase& Collection) override;
  void Deinitialize() override;
  void OnWorldBeginPlay(UWorld& InWorld) override;

  // Server: chooses the seed; every machine: waits for it.
  void StartWorldCreation();
  // Runs the task collection once (again only with bForce).
  void OnWorldSeedReady(int32 Seed, bool bForce);
  void OnWorldCreated(FQD_TaskHandle CompletedTaskHandle);
  void OnWorldCreationFailed(FQD_TaskHandle Handle, const FString& Reason);
  // Releases the procedural and voxel holds, ends the "WorldGeneration" boost and clears the
  // world-rendering switch; only the first call after begin play does anything.
  void ReleaseGenerationHolds();
  bool GetHasFinishedWorldCreation() const { return bHasFinishedWorldCreation; }
  bool IsGenerationHeld() const { return bGenerationHeld; }
  // Whether this world holds "voxel.HoldNewStates". The variable is one for the process, which
  // the worlds of one process (a host and its local clients) share, so a world's start-up asks
  // after its own hold, not after the variable.
  bool IsHoldingVoxelStates() const { return bHoldingVoxelStates; }
  void SetHoldingVoxelStates(bool bHolding) { bHoldingVoxelStates = bHolding; }
  FQD_TaskHandle GetCreationTaskHandle() const { return CreationTaskHandle; }

  // Runs the terrain probe in this world under the label (see QD_VoxelTerrainProbe.h).
  void RunTerrainProbe(const FString& Label);
  // The label of the last probe run through RunTerrainProbe (empty before the first).
  const FString& GetLastProbeLabel() const { return LastProbeLabel; }

  // The "ProceduralWorld" section of the on-screen debug information, line by line.
  static TArray<FString> GetProceduralWorldDebugLines(const UWorld* World);

 private:
  bool bGenerationHeld = false;
  bool bHoldingVoxelStates = false;
  bool bHasFinishedWorldCreation = false;
  FQD_TaskHandle CreationTaskHandle;
  FString LastProbeLabel;
};

// How a failed world start reaches the player and the front end. The widget toolkit installs
// the dialog (a confirmation with one OK button); until it does, and for players it cannot
// reach, the game returns to the main menu at once.
namespace QD_WorldStartup {
// Shows Header and Body to the player; OnAnswered runs once, with any answer. False when the
// player cannot be shown a dialog (no messaging for it).
using FShowErrorDialog =
    std::function<bool(ULocalPlayer* Player, const FText& Header, const FText& Body, std::function<void()> OnAnswered)>;
void SetShowErrorDialog(FShowErrorDialog Handler);
// Leaves the world for the main menu.
using FReturnToMainMenu = std::function<void(UGameInstance* GameInstance)>;
void SetReturnToMainMenu(FReturnToMainMenu Handler);
void ReturnToMainMenu(UGameInstance* GameInstance);

// The world holds at least one voxel world.
bool HasVoxelWorld(const UWorld* World);
// A console variable of that name exists and is not 0.
bool IsConsoleVariableOn(const char* Name);
// The world's first locally controlled player controller.
APlayerController* GetFirstLocalPlayerController(const UWorld* World);
}  // namespace QD_WorldStartup

/*
 * Attaches readable states to three engine cheat commands, driven by one table. Define creates a
 * command and a state builder for each row whose cheat function exists, and names the reader that
 * will supply the value. The readers inspect the player or world in the context and report either
 * a value or the reason there is none.
 */
#include "QD_ConsoleEngineStates.h"

#include "Framework/Character.h"
#include "Framework/CharacterMovementComponent.h"
#include "Framework/CheatManager.h"
#include "Framework/DebugCameraController.h"
#include "Framework/PlayerController.h"
#include "Object/Reflection.h"
#include "QD_ConsoleCommandBuilder.h"
#include "QD_ConsoleRegistry.h"
#include "QD_ConsoleState.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_ConsoleEngineStates, QDDeveloperConsole) {
  QD_FUNCTION(R, ReadMovement, FUNC_Native, {"Context"});
  QD_FUNCTION(R, ReadPlayersOnly, FUNC_Native, {"Context"});
  QD_FUNCTION(R, ReadDebugCamera, FUNC_Native, {"Context"});
}

namespace {
// ExecFunction is looked up on the cheat manager class, and Reader must name a function registered
// above with QD_FUNCTION, because both are bound by name. Default is written as text even for a
// boolean state.
struct FEngineStateRow {
  const char* ExecFunction;
  const char* Id;
  bool bText;
  const char* Default;
  const char* Label;
  const char* Reader;
  bool bDebugTools;
};
constexpr FEngineStateRow Rows[] = {
    {"Fly", "CheatMovement", true, "Off", "Cheat movement", "ReadMovement", false},
    {"PlayersOnly", "PlayersOnly", false, "false", "Players only", "ReadPlayersOnly", false},
    {"ToggleDebugCamera", "DebugCamera", false, "false", "Debug camera", "ReadDebugCamera", true},
};
}  // namespace

void UQD_ConsoleEngineStates::Define(UQD_ConsoleRegistry* Registry) const {
  UClass* CheatClass = UCheatManager::StaticClass();
  for (const FEngineStateRow& Row : Rows) {
    // A row whose function the cheat manager does not reflect is skipped, so no command is created
    // without something to run.
    if (!CheatClass->FindFunctionByName(FName(Row.ExecFunction))) continue;
    UQD_ConsoleCommandBuilder* Command = Registry->ExecByName(CheatClass, FName(Row.ExecFunction));
    Command->Origin(EQD_ConsoleOrigin::Unreal);
    UQD_ConsoleStateBuilder* State = Row.bText ? UQD_ConsoleState::Text(FName(Row.Id)) : UQD_ConsoleState::Boolean(FName(Row.Id));
    State->Local()->Label(Row.Label)->Default(Row.Default);
    if (Row.bDebugTools) State->Category(EQD_ConsoleStateCategory::DebugTools);
    // The reader is given by name, so the class that declares it has to go with the state.
    State->NativeReaderClass = UQD_ConsoleEngineStates::StaticClass();
    State->ReadByName(FName(Row.Reader));
    Command->State(State);
  }
}

void UQD_ConsoleEngineStates::ReadMovement(UQD_ConsoleStateContext* Context) const {
  if (!Context) return;
  APlayerController* Player = Context->Player.Get();
  // A missing player, pawn or character carries null down this chain, and one check on Movement
  // covers them all. A pawn that is not an ACharacter ends there too.
  auto* Character = Player ? Cast<ACharacter>(Player->GetPawn()) : nullptr;
  UCharacterMovementComponent* Movement = Character ? Character->GetCharacterMovement() : nullptr;
  if (!Movement) {
    Context->Unavailable("No character movement component.");
    return;
  }
  // Tested before collision, so a character that merely has its collision disabled still reads
  // Off. Collision then separates the two flying modes: enabled is Fly, disabled is Ghost.
  if (!Movement->bCheatFlying) {
    Context->Text("Off");
    return;
  }
  Context->Text(Character->GetActorEnableCollision() ? "Fly" : "Ghost");
}

void UQD_ConsoleEngineStates::ReadPlayersOnly(UQD_ConsoleStateContext* Context) const {
  if (!Context) return;
  const UWorld* World = Context->GetWorld();
  if (!World) {
    Context->Unavailable("No world.");
    return;
  }
  // A pending request already counts as on, so the state does not lag behind a switch that has yet
  // to take effect.
  Context->Boolean(World->bPlayersOnly || World->bPlayersOnlyPending);
}

void UQD_ConsoleEngineStates::ReadDebugCamera(UQD_ConsoleStateContext* Context) const {
  if (!Context) return;
  APlayerController* Player = Context->Player.Get();
  UCheatManager* CheatManager = Player ? Player->CheatManager.Get() : nullptr;
  if (!CheatManager) {
    Context->Unavailable("No cheat manager.");
    return;
  }
  // On while this controller is a debug camera, or its debug camera stands in for it.
  const ADebugCameraController* DebugCamera = CheatManager->GetDebugCameraController();
  // A debug camera that merely exists is not enough: its OriginalControllerRef must be this
  // player.
  const bool bOn = Cast<ADebugCameraController>(Player) != nullptr ||
                   (DebugCamera && DebugCamera->OriginalControllerRef.Get() == Player);
  Context->Boolean(bOn);
}

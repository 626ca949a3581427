/*
 * Declares console commands and carries them out. Each Define describes a command to the console's
 * builder, and for most of them it names this class and its Run function as the handler, which is
 * then reached by name through the reflection entries at the top. The handlers share helpers that
 * resolve the player and world from the execution context, and many report problems with
 * Context->Fail. UQD_LoreDebugTrigger is the receiving side of the debug command: it matches the
 * message that UQD_CheatDebugTriggerCheat emits.
 */
#include "KestruneGame/Cheats/Console/QD_ConsoleCheats.h"

#include "Framework/Pawn.h"
#include "Framework/PlayerController.h"
#include "Framework/PlayerState.h"
#include "KestruneGame/Cheats/KestruneCheatManager.h"
#include "KestruneGame/Debug/QD_ConsoleAuthoredDataProviders.h"
#include "KestruneGame/Debug/QD_ConsoleWorldProviders.h"
#include "KestruneGame/Inventory/QD_InventoryComponent.h"
#include "KestruneGame/Save/QD_GameSaveLoadObject.h"
#include "Object/Reflection.h"
#include "QD_CallbackSubsystem.h"
#include "QD_CallbackSubsystemTypes.h"
#include "QD_ConsoleArgumentBuilder.h"
#include "QD_ConsoleCommandBuilder.h"
#include "QD_ConsoleExecution.h"
#include "QD_ConsoleRegistry.h"
#include "QD_ConsoleState.h"
#include "QD_SaveSubsystem.h"
#include "QD_TimeOfDaySubsystem.h"
#include "QD_TimeOfDaySubsystemActor.h"
#include "World/ActorIterator.h"
#include "World/SceneComponent.h"
#include "World/Level.h"
#include "World/World.h"

// Run has to be registered here because Define refers to it only by the string "Run". The
// parameter names after Context are the same as the argument names declared in Define, so change
// them together.
QD_IMPLEMENT_CLASS(UQD_CheatDebugTriggerCheat, KestruneGame) {
  QD_FUNCTION(R, Run, FUNC_Native, {"Context", "TriggerMessage"});
}
QD_IMPLEMENT_CLASS(UQD_DebugStartTimeCheat, KestruneGame) { QD_FUNCTION(R, Run, FUNC_Native, {"Context"}); }
QD_IMPLEMENT_CLASS(UQD_DisplayAllCheatsCheat, KestruneGame) { QD_FUNCTION(R, Run, FUNC_Native, {"Context"}); }
QD_IMPLEMENT_CLASS(UQD_LoadGameCheat, KestruneGame) { QD_FUNCTION(R, Run, FUNC_Native, {"Context", "SlotName"}); }
QD_IMPLEMENT_CLASS(UQD_SaveGameCheat, KestruneGame) { QD_FUNCTION(R, Run, FUNC_Native, {"Context", "SlotName"}); }
QD_IMPLEMENT_CLASS(UQD_TeleportToCheat, KestruneGame) { QD_FUNCTION(R, Run, FUNC_Native, {"Context", "PlayerName"}); }
QD_IMPLEMENT_CLASS(UQD_ToggleVisLoggerRecordingCheat, KestruneGame) {
  QD_FUNCTION(R, Run, FUNC_Native, {"Context", "ShouldRecord"});
  QD_FUNCTION(R, ReadRecording, FUNC_Native | FUNC_Const, {"Context"});
}
QD_IMPLEMENT_CLASS(UQD_GiveItemCheat, KestruneGame) {
  QD_FUNCTION(R, Run, FUNC_Native, {"Context", "ItemName", "Amount"});
}
// There is no Run here: the command executes the cheat manager's own God function, and this class
// supplies just the state reader.
QD_IMPLEMENT_CLASS(UQD_GodCheat, KestruneGame) { QD_FUNCTION(R, ReadGod, FUNC_Native | FUNC_Const, {"Context"}); }
QD_IMPLEMENT_CLASS(UQD_LoreDebugTrigger, KestruneGame) { QD_PROPERTY(R, DebugMessageStringToExpect, CPF_Edit); }

namespace {
// Gives null for a missing context, a missing player and a player that is being destroyed, so
// callers need a single null check.
APlayerController* PlayerOf(const UQD_ConsoleExecution* Context) {
  APlayerController* Player = Context ? Context->Player.Get() : nullptr;
  return IsValid(Player) && !Player->IsActorBeingDestroyed() ? Player : nullptr;
}

UWorld* WorldOf(const UQD_ConsoleExecution* Context) { return Context ? Context->GetWorld() : nullptr; }

// The actor must not be null. An actor without a root component counts as standing at the world
// origin.
FVector RootLocation(const AActor* Actor) {
  const USceneComponent* Root = Actor->GetRootComponent();
  return Root ? Root->GetComponentLocation() : FVector::ZeroVector;
}

FRotator RootRotation(const AActor* Actor) {
  const USceneComponent* Root = Actor->GetRootComponent();
  return Root ? Root->GetComponentRotation() : FRotator::ZeroRotator;
}

// Shared body of the load and save commands: it makes a save object for the slot, points it at the
// persistent level and then runs one of the two operations.
void RunSaveCommand(UQD_ConsoleExecution* Context, const FString& SlotName, bool bSave) {
  UWorld* World = WorldOf(Context);
  UQD_SaveSubsystem* Saves = UQD_SaveSubsystem::Get();
  if (!World || !Saves) {
    Context->Fail("Save system is unavailable.");
    return;
  }
  // The subsystem refuses a slot name that would lead out of the save folder.
  auto* Object = Cast<UQD_GameSaveLoadObject>(
      Saves->K2_CreateSaveLoadObject(World, SlotName, UQD_GameSaveLoadObject::StaticClass(), FString()));
  // Covers both a refused slot name and an object of another class, since the cast gives null in
  // either case.
  if (!Object) {
    Context->Fail("Could not create the save object.");
    return;
  }
  // The level is set before either call, so that Save and Load have it to work on.
  Object->SetLevel(World->PersistentLevel);
  if (bSave) Object->Save();
  else Object->Load();
}
}  // namespace

// ---- Declarations ---------------------------------------------------------------------------

void UQD_CheatDebugTriggerCheat::Define(UQD_ConsoleCommandBuilder* Command) const {
  // Local, unlike most commands here: the callback is emitted on the machine where the command was
  // typed.
  Command->Name("ks.Debug.Trigger")
      ->Alias("CheatDebugTrigger")
      ->Help("Emit the debug callback with a message.")
      ->Arg("TriggerMessage", UQD_ConsoleArgs::String())
      ->Local();
  Command->NativeHandlerClass = StaticClass();
  Command->ExecuteByName("Run");
}

void UQD_DebugStartTimeCheat::Define(UQD_ConsoleCommandBuilder* Command) const {
  Command->Name("ks.Debug.StartTime")->Alias("DebugStartTime")->Help("Start the day/night clock.")->OnServer();
  Command->NativeHandlerClass = StaticClass();
  Command->ExecuteByName("Run");
}

// Runs without a player because the registry part of the list needs none; the handler just leaves
// out the Exec functions when there is no player.
void UQD_DisplayAllCheatsCheat::Define(UQD_ConsoleCommandBuilder* Command) const {
  Command->Name("ks.Debug.ListCheats")
      ->Alias("DisplayAllCheats")
      ->Help("List registered cheats and available native Exec commands.")
      ->Local()
      ->WithoutPlayer();
  Command->NativeHandlerClass = StaticClass();
  Command->ExecuteByName("Run");
}

void UQD_LoadGameCheat::Define(UQD_ConsoleCommandBuilder* Command) const {
  Command->Name("ks.Game.Load")
      ->Alias("LoadGame")
      ->Help("Load the named save slot.")
      ->ArgProvider("SlotName", UQD_ConsoleSaveProvider::StaticClass())
      ->OnServer();
  Command->NativeHandlerClass = StaticClass();
  Command->ExecuteByName("Run");
}

void UQD_SaveGameCheat::Define(UQD_ConsoleCommandBuilder* Command) const {
  Command->Name("ks.Game.Save")
      ->Alias("SaveGame")
      ->Help("Save the current level to the named slot.")
      ->ArgProvider("SlotName", UQD_ConsoleSaveProvider::StaticClass())
      ->OnServer();
  Command->NativeHandlerClass = StaticClass();
  Command->ExecuteByName("Run");
}

// Runs on the server because the handler looks through player controllers, and a client has only
// its own.
void UQD_TeleportToCheat::Define(UQD_ConsoleCommandBuilder* Command) const {
  Command->Name("ks.Teleport.TeleportTo")
      ->Alias("TeleportTo")
      ->Help("Teleport to the named player.")
      ->ArgProvider("PlayerName", UQD_ConsolePlayerProvider::StaticClass())
      ->OnServer();
  Command->NativeHandlerClass = StaticClass();
  Command->ExecuteByName("Run");
}

void UQD_ToggleVisLoggerRecordingCheat::Define(UQD_ConsoleCommandBuilder* Command) const {
  UQD_ConsoleStateBuilder* State = UQD_ConsoleState::Boolean("VisualLoggerRecording")
                                       ->Label("Visual Logger recording to file")
                                       ->Category(EQD_ConsoleStateCategory::DebugTools)
                                       ->ReadByName("ReadRecording");
  Command->Name("ks.Debug.VisualLogger.ToggleRecording")
      ->Alias("ToggleVisLoggerRecording")
      ->Help("Set Visual Logger recording to file.")
      ->Arg("ShouldRecord", UQD_ConsoleArgs::Bool())
      ->State(State)
      ->OnServer();
  Command->NativeHandlerClass = StaticClass();
  Command->ExecuteByName("Run");
}

// Both arguments reach the handler as typed values, the name as a string and the amount as an
// integer.
void UQD_GiveItemCheat::Define(UQD_ConsoleCommandBuilder* Command) const {
  Command->Name("ks.Inventory.GiveItem")
      ->Alias("GiveItem")
      ->Help("Give the named item to your inventory.")
      ->Arg("ItemName", UQD_ConsoleArgs::String())
      ->Arg("Amount", UQD_ConsoleArgs::Int())
      ->OnServer();
  Command->NativeHandlerClass = StaticClass();
  Command->ExecuteByName("Run");
}

// Takes the registry rather than a command builder, because it wraps the existing Exec function
// God of the cheat manager instead of naming a handler of its own. The attached state lets the
// console show the result of ReadGod beside the command.
void UQD_GodCheat::Define(UQD_ConsoleRegistry* Registry) const {
  UQD_ConsoleStateBuilder* State =
      UQD_ConsoleState::Boolean("God")->Label("All God features")->ReadByName("ReadGod");
  Registry->ExecByName(UKestruneCheatManager::StaticClass(), "God")
      ->Name("God")
      ->OnServer()
      ->Help("Toggle all God features for your player: any off enables all; all on disables all.")
      ->State(State);
}

// ---- Handlers -------------------------------------------------------------------------------

void UQD_CheatDebugTriggerCheat::Run(UQD_ConsoleExecution* Context, const FString& TriggerMessage) {
  // With the message "Dawn", the payload sent below carries "Dawn" under the debug tag, and a
  // UQD_LoreDebugTrigger that expects "Dawn" accepts it in ProcessTrigger.
  UQD_CallbackSubsystem* Callbacks = UQD_CallbackSubsystem::Get(Context);
  if (!Callbacks) return;
  FQD_CallbackSubsystemDebugPayloadType Payload;
  Payload.Message = TriggerMessage;
  // The bus refuses a payload of this family without a player: the issuing player is its context.
  if (const APlayerController* Player = PlayerOf(Context)) Payload.PlayerContext = Player->PlayerState.Get();
  Callbacks->EmitCallback(TAG_QD_Callback_DebugCallback, FInstancedStruct::Make(Payload));
}

// Each lookup depends on the one before it, and a missing world, subsystem or actor ends the
// command without a message.
void UQD_DebugStartTimeCheat::Run(UQD_ConsoleExecution* Context) {
  UWorld* World = WorldOf(Context);
  auto* TimeOfDay = World ? World->GetSubsystem<UQD_TimeOfDaySubsystem>() : nullptr;
  auto* Actor = TimeOfDay ? Cast<AQD_TimeOfDaySubsystemActor>(TimeOfDay->GetActor()) : nullptr;
  if (IsValid(Actor) && !Actor->IsActorBeingDestroyed()) Actor->StartTime();
}

void UQD_DisplayAllCheatsCheat::Run(UQD_ConsoleExecution* Context) {
  // Names already printed, in lower case, shared by the registry pass and all the Exec passes
  // below.
  TSet<FString> Listed;
  if (UQD_ConsoleRegistry* Registry = UQD_ConsoleRegistry::Get()) {
    for (const TObjectPtr<UQD_ConsoleCommandBuilder>& Command : Registry->Commands) {
      if (!Command || Command->bInvalid) continue;
      // Only the main name is recorded, not the alias. The command "God" is stored as "god", so
      // the Exec function God is not printed a second time, whereas an Exec function that matches
      // just an alias is still listed.
      Listed.insert(Command->CommandName.ToLower());
      Context->Write(Command->CommandName + ": " + Command->HelpText);
    }
  }
  const APlayerController* Player = PlayerOf(Context);
  const auto* Cheats = Player ? Cast<UKestruneCheatManager>(Player->CheatManager.Get()) : nullptr;
  if (!Cheats) return;
  auto ListExecFunctions = [&](const UClass* Start) {
    // Each class holds only its own functions, so the walk climbs through the parents to reach
    // inherited ones. An override is met in the derived class first, and the parent's function of
    // the same name is then skipped.
    for (const UClass* Class = Start; Class; Class = Class->GetSuperClass()) {
      for (const auto& [Name, Function] : Class->GetOwnFunctions()) {
        if (!Function || !Function->HasAnyFunctionFlags(FUNC_Exec)) continue;
        // The second member of the insert result is false when the name was already in the set, so
        // this one call both tests and records it.
        if (!Listed.insert(Name.ToString().ToLower()).second) continue;
        Context->Write(Name.ToString());
      }
    }
  };
  ListExecFunctions(Cheats->GetClass());
  // Extensions are separate objects with their own classes, so walking the manager's class does
  // not reach their functions.
  for (const TObjectPtr<UCheatManagerExtension>& Extension : Cheats->GetCheatManagerExtensions()) {
    if (IsValid(Extension.Get())) ListExecFunctions(Extension->GetClass());
  }
}

void UQD_LoadGameCheat::Run(UQD_ConsoleExecution* Context, const FString& SlotName) {
  RunSaveCommand(Context, SlotName, /*bSave=*/false);
}

void UQD_SaveGameCheat::Run(UQD_ConsoleExecution* Context, const FString& SlotName) {
  RunSaveCommand(Context, SlotName, /*bSave=*/true);
}

// Moves the issuing player's pawn to the first player whose name matches. The search does not
// leave out the issuer, so giving your own name teleports the pawn to where it already stands.
void UQD_TeleportToCheat::Run(UQD_ConsoleExecution* Context, const FString& PlayerName) {
  APlayerController* Player = PlayerOf(Context);
  APawn* Pawn = Player ? Player->GetPawn() : nullptr;
  if (!Pawn) {
    Context->Fail("No controlled pawn to teleport.");
    return;
  }
  APlayerController* Target = nullptr;
  for (TActorIterator<APlayerController> It(Player->GetWorld()); It; ++It) {
    APlayerController* Candidate = *It;
    const APlayerState* State = Candidate ? Candidate->PlayerState.Get() : nullptr;
    // Controllers without a valid player state have no name to compare. This check also means that
    // a found Target has a player state, which the final message relies on.
    if (!IsValid(State)) continue;
    if (QD::Ascii::Equals(State->GetPlayerName(), PlayerName)) {
      Target = Candidate;
      break;
    }
  }
  if (!Target) {
    Context->Fail(FString::Printf("No player named %s.", *PlayerName));
    return;
  }
  const APawn* TargetPawn = Target->GetPawn();
  if (!TargetPawn) {
    Context->Fail("The target player has no pawn.");
    return;
  }
  // The pawn takes the target's location but keeps its own rotation. The destination is the spot
  // the target pawn occupies, so bNoCheck is passed to keep that overlap from refusing the move.
  if (!Pawn->TeleportTo(RootLocation(TargetPawn), RootRotation(Pawn), /*bIsATest=*/false, /*bNoCheck=*/true)) {
    Context->Fail("Could not teleport to the target player.");
    return;
  }
  Context->Write(FString::Printf("Teleporting to %s", *Target->PlayerState->GetPlayerName()));
}

void UQD_ToggleVisLoggerRecordingCheat::Run(UQD_ConsoleExecution*, bool) {}

void UQD_ToggleVisLoggerRecordingCheat::ReadRecording(UQD_ConsoleStateContext* Context) const {
  if (Context) Context->Boolean(false);
}

// Collects the inventories and leaves the item lookup and the amount to the cheat manager, which
// gets both values unchanged.
void UQD_GiveItemCheat::Run(UQD_ConsoleExecution* Context, const FString& ItemName, int32 Amount) {
  APlayerController* Player = PlayerOf(Context);
  auto* Cheats = Player ? Cast<UKestruneCheatManager>(Player->CheatManager.Get()) : nullptr;
  if (!Cheats) {
    Context->Fail("No cheat manager for this player.");
    return;
  }
  // Only the player's own inventories: the pawn's, then the controller's.
  TArray<UQD_InventoryComponent*> Inventories;
  // A player without a pawn is no error: the list then holds just the controller's inventories.
  if (const APawn* Pawn = Player->GetPawn()) Pawn->GetComponents(Inventories);
  // A second array keeps the pawn's inventories intact whatever GetComponents does with the
  // contents of the array it is given. With two on the pawn and one on the controller, the joined
  // list has three entries, the controller's last.
  TArray<UQD_InventoryComponent*> OwnInventories;
  Player->GetComponents(OwnInventories);
  Inventories.insert(Inventories.end(), OwnInventories.begin(), OwnInventories.end());
  Cheats->GiveItem_Internal(ItemName, Amount, Inventories);
}

// Reports on only when all God features are enabled, so a partly enabled set reads as off. That
// agrees with the command, which enables everything if any feature is off.
void UQD_GodCheat::ReadGod(UQD_ConsoleStateContext* Context) const {
  if (!Context) return;
  const APlayerController* Player = Context->Player.Get();
  const auto* Cheats = Player ? Cast<UKestruneCheatManager>(Player->CheatManager.Get()) : nullptr;
  if (!Cheats) {
    // Without a cheat manager the state is unknown, so it is reported as unavailable instead of as
    // off.
    Context->Unavailable("No cheat manager for this player.");
    return;
  }
  Context->Boolean(Cheats->AreAllGodFeaturesEnabled());
}

// ---- Lore debug trigger ---------------------------------------------------------------------

const UScriptStruct* UQD_LoreDebugTrigger::GetPayloadType() const {
  // The payload type and the category below are the same pair that UQD_CheatDebugTriggerCheat
  // emits; if either side changes alone, the command no longer reaches this trigger.
  return FQD_CallbackSubsystemDebugPayloadType::StaticStruct();
}

FGameplayTag UQD_LoreDebugTrigger::GetPayloadCategory() const { return TAG_QD_Callback_DebugCallback; }

bool UQD_LoreDebugTrigger::ProcessTrigger(UWorld*, const FInstancedStruct& Payload) {
  // GetPtr gives null when the payload holds another struct type, so a foreign payload counts as
  // no match.
  const auto* Debug = Payload.GetPtr<FQD_CallbackSubsystemDebugPayloadType>();
  return Debug && QD::Ascii::Equals(Debug->Message, DebugMessageStringToExpect);
}

#pragma once
// The game's native console cheats: each class declares one command handled by its Run, and
// UQD_GodCheat declares the cheat manager's God with its state. The console finds them all
// itself. UQD_LoreDebugTrigger fires on the debug callback that "ks.Debug.Trigger" emits.

#include "QD_CallbackObjectTriggerBase.h"
#include "QD_ConsoleCheat.h"

class UQD_ConsoleExecution;
class UQD_ConsoleStateContext;

class UQD_CheatDebugTriggerCheat : public UQD_ConsoleCheat {
  QD_CLASS(UQD_CheatDebugTriggerCheat, UQD_ConsoleCheat)
  void Define(UQD_ConsoleCommandBuilder* Command) const override;
  void Run(UQD_ConsoleExecution* Context, const FString& TriggerMessage);
};

class UQD_DebugStartTimeCheat : public UQD_ConsoleCheat {
  QD_CLASS(UQD_DebugStartTimeCheat, UQD_ConsoleCheat)
  void Define(UQD_ConsoleCommandBuilder* Command) const override;
  void Run(UQD_ConsoleExecution* Context);
};

class UQD_DisplayAllCheatsCheat : public UQD_ConsoleCheat {
  QD_CLASS(UQD_DisplayAllCheatsCheat, UQD_ConsoleCheat)
  void Define(UQD_ConsoleCommandBuilder* Command) const override;
  void Run(UQD_ConsoleExecution* Context);
};

class UQD_LoadGameCheat : public UQD_ConsoleCheat {
  QD_CLASS(UQD_LoadGameCheat, UQD_ConsoleCheat)
  void Define(UQD_ConsoleCommandBuilder* Command) const override;
  void Run(UQD_ConsoleExecution* Context, const FString& SlotName);
};

class UQD_SaveGameCheat : public UQD_ConsoleCheat {
  QD_CLASS(UQD_SaveGameCheat, UQD_ConsoleCheat)
  void Define(UQD_ConsoleCommandBuilder* Command) const override;
  void Run(UQD_ConsoleExecution* Context, const FString& SlotName);
};

class UQD_TeleportToCheat : public UQD_ConsoleCheat {
  QD_CLASS(UQD_TeleportToCheat, UQD_ConsoleCheat)
  void Define(UQD_ConsoleCommandBuilder* Command) const override;
  void Run(UQD_ConsoleExecution* Context, const FString& PlayerName);
};

class UQD_ToggleVisLoggerRecordingCheat : public UQD_ConsoleCheat {
  QD_CLASS(UQD_ToggleVisLoggerRecordingCheat, UQD_ConsoleCheat)
  void Define(UQD_ConsoleCommandBuilder* Command) const override;
  // This build has no visual logger: the command does nothing and the state reads false.
  void Run(UQD_ConsoleExecution* Context, bool ShouldRecord);
  void ReadRecording(UQD_ConsoleStateContext* Context) const;
};

// Grants an item to the player's own inventories by name (the declaration scripts make in the
// full game; the headless game has no scripts).
class UQD_GiveItemCheat : public UQD_ConsoleCheat {
  QD_CLASS(UQD_GiveItemCheat, UQD_ConsoleCheat)
  void Define(UQD_ConsoleCommandBuilder* Command) const override;
  void Run(UQD_ConsoleExecution* Context, const FString& ItemName, int32 Amount);
};

class UQD_GodCheat : public UQD_ConsoleDefinitions {
  QD_CLASS(UQD_GodCheat, UQD_ConsoleDefinitions)
  void Define(UQD_ConsoleRegistry* Registry) const override;
  void ReadGod(UQD_ConsoleStateContext* Context) const;
};

class UQD_LoreDebugTrigger : public UQD_CallbackObjectTriggerBase {
  QD_CLASS(UQD_LoreDebugTrigger, UQD_CallbackObjectTriggerBase)
  bool ProcessTrigger(UWorld* World, const FInstancedStruct& Payload) override;
  const UScriptStruct* GetPayloadType() const override;
  FGameplayTag GetPayloadCategory() const override;

  FString DebugMessageStringToExpect;
};

#pragma once
// The per-local-player console: command records with their output. It exists only while the
// interactive console is switched on; commands run without it through the registry.

#include "QD_ConsoleTypes.h"
#include "World/LocalPlayerSubsystem.h"

class APlayerController;

struct FQD_ConsoleRecord {
  QD_STRUCT(FQD_ConsoleRecord)
  FString Id;
  FString Command;
  FString ResolvedCommand;
  FString Time;
  FString Context;
  FString Route;
  FString Source;
  FString State;
  TArray<FQD_ConsoleOutputMessage> Output;
};

class UQD_ConsoleSubsystem : public ULocalPlayerSubsystem {
  QD_CLASS(UQD_ConsoleSubsystem, ULocalPlayerSubsystem)

  static constexpr int32 MaxLatestOutputCharacters = 720;
  static constexpr int32 MaxLogEntries = 1000;
  // Records kept in History; the oldest go first.
  static constexpr int32 MaxHistoryRecords = 500;
  static constexpr int32 MaxLogCharacters = 262144;

  bool ShouldCreateSubsystem(UObject* Outer) const override;
  void Deinitialize() override;

  // The console of a local player controller's player; none while the switch is off.
  static UQD_ConsoleSubsystem* ForPlayer(const APlayerController* Player);

  // Issues a command line with a history record; Source labels the caller ("Console" for the
  // input line).
  void Execute(const FString& Command, const FString& Source, bool bKeepOpen = false);
  FString Describe(const FString& Command) const;
  // Takes one batch of output for the record Id.
  void AppendRecordOutput(const FString& Id, const TArray<FQD_ConsoleOutputMessage>& Messages, const FString& State,
                          bool bEcho = false);
  // "SERVER", "CLIENT", "STANDALONE" or "NO WORLD".
  FString GetContext() const;
  APlayerController* GetPlayerController() const;
  const FQD_ConsoleRecord* FindRecord(const FString& Id) const;

  TArray<FQD_ConsoleRecord> History;
  TArray<FQD_ConsoleOutputMessage> LatestCommandOutput;
  // Every message of this session's records, oldest first, bounded in entries and characters.
  TArray<FQD_ConsoleOutputMessage> ConsoleLog;
  int32 LogRevision = 0;
  int32 HistoryRevision = 0;
  int32 OutputRevision = 0;
  FString Input;
  FString Hint;
  bool bHintError = false;
  bool bVisible = false;

 private:
  bool bShuttingDown = false;
  int32 ConsoleLogCharacters = 0;
};

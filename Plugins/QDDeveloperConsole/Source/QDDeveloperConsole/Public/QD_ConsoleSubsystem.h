#pragma once
// The per-local-player console: command records with their output. It exists only while the
// interactive console is switched on; commands run without it through the registry.

#include "Object/WeakObjectPtr.h"
#include "QD_ConsoleTypes.h"
#include "World/LocalPlayerSubsystem.h"

class APlayerController;
class UQD_ConsoleInputLayer;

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

  // Opens the panel, or closes it when visible. The panel's script view is not part of this
  // build, so opening stops before any widget exists and the console stays closed.
  void Toggle();
  // Closes the panel and gives keyboard focus back.
  void Close();
  // Drops cached data so that the next input refresh starts from scratch.
  void Refresh();
  // Enter on the input line: steps the caret to the end of the next word when one follows it,
  // otherwise runs the line when it parses, and shows why when it does not.
  void SubmitInput(bool bKeepOpen = false);

  // Issues a command line with a history record; Source labels the caller ("Console" for the
  // input line).
  void Execute(const FString& Command, const FString& Source, bool bKeepOpen = false);
  FString Describe(const FString& Command) const;
  // Takes one batch of output for the record Id.
  void AppendRecordOutput(const FString& Id, const TArray<FQD_ConsoleOutputMessage>& Messages, const FString& State,
                          bool bEcho = false);
  // The canonical form of a line for this console's player: lines with one identity run the
  // same command with the same arguments.
  FString GetCommandIdentity(const FString& Command) const;
  // The origin of the command a line starts with, resolved for this console's player.
  EQD_ConsoleOrigin GetCommandOrigin(const FString& Command) const;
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
  bool bStateSummary = true;
  FString StateStatus;
  int32 StateRevision = 0;
  FString Input;
  // Where the input line's caret stands, in characters of Input (kept by the input line).
  int32 InputCaret = 0;
  FString Hint;
  bool bHintError = false;
  FString HelpCommand;
  FString HelpArguments;
  FString HelpDescription;
  FString ActiveCommand;
  FString ActiveArgument;
  int32 SuggestionsRevision = 0;
  TOptional<FString> SelectedHistoryId;
  TArray<FString> Favourites;
  TOptional<int32> Selected;
  int32 SuggestionOffset = 0;
  int32 SuggestionPageSize = 5;
  int32 HistoryOffset = 0;
  int32 HistoryPageSize = 1;
  int32 HistoryLineCount = 0;
  bool bLibrary = false;
  bool bLog = false;
  bool bCommon = true;
  bool bFavourites = true;
  bool bGroups = true;
  float PanelHeight = 360.0f;
  float BackgroundOpacity = 0.85f;
  bool bVisible = false;
  bool bAutoCloseOnExecute = true;
  bool bOverrideDefaultConsole = false;
  bool bMaximized = false;
  bool bAutoScrollToLatest = true;
  // The open panel's screen layer (none while closed).
  TObjectPtr<UQD_ConsoleInputLayer> InputLayer;

 private:
  void CloseConsole(bool bRestoreFocus);
  // Ends the state summary's live updates and empties what it shows.
  void ClearStateSummary();

  bool bShuttingDown = false;
  TWeakObjectPtr<APlayerController> OpenedController;
  TOptional<FString> LastRefreshedInput;
  int32 ConsoleLogCharacters = 0;
};

#pragma once
// The per-local-player console: command records with their output. It exists only while the
// interactive console is switched on; commands run without it through the registry.

#include <memory>

#include "Object/Delegates.h"
#include "Object/WeakObjectPtr.h"
#include "QD_ConsoleEditorSettings.h"
#include "QD_ConsolePersistence.h"
#include "QD_ConsoleState.h"
#include "QD_ConsoleTypes.h"
#include "World/LocalPlayerSubsystem.h"

class APlayerController;
class UQD_ConsoleInput;
class UQD_ConsoleInputLayer;
class UQD_ConsoleView;
class UWidget;
class FQD_ConsoleExecutionToast;
class UQD_ConsoleTransport;
class UQD_ConsoleCommandBuilder;
class UQD_ConsoleStateBuilder;
struct FKeyEvent;
struct FQD_ConsoleSaveSlotCache;

class UQD_ConsoleSubsystem : public ULocalPlayerSubsystem {
  QD_CLASS(UQD_ConsoleSubsystem, ULocalPlayerSubsystem)

  static constexpr int32 MaxLatestOutputCharacters = 720;
  static constexpr int32 MaxLogEntries = 1000;
  // Distinct commands kept in History; the oldest go first.
  static constexpr int32 MaxHistoryRecords = QD_ConsoleStorage::MaxHistoryRecords;
  static constexpr int32 MaxLogCharacters = 262144;

  bool ShouldCreateSubsystem(UObject* Outer) const override;
  void Initialize(FSubsystemCollectionBase& Collection) override;
  void Deinitialize() override;

  // The console of a local player controller's player; none while the switch is off.
  static UQD_ConsoleSubsystem* ForPlayer(const APlayerController* Player);

  // Opens the panel, or closes it when visible. The panel's script view is not part of this
  // build, so opening stops before any widget exists and the console stays closed.
  void Toggle();
  // Opens the panel for a picture of the screen even without a player controller (a dedicated
  // server's screen); commands cannot run from it then. True when the panel is open.
  bool OpenPanelForPicture();
  // Takes a line for the panel's log (bounded as command output is).
  void AddLogMessage(const FQD_ConsoleOutputMessage& Message);
  // Closes the panel and gives keyboard focus back.
  void Close();
  // Gives keyboard focus to the bound input line.
  void FocusInput();
  // Closes the panel where focus went elsewhere: the focus stays where it is.
  void CloseKeepingFocus();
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
  // The console's clock (seconds): the core ticker's time, which the engine's frames advance.
  static double GetClockSeconds();

  // ---- History ----------------------------------------------------------------------------
  // Reads the record files of earlier runs on the storage pipe (at most once every 5 s).
  void LoadHistory();
  // Writes the next batch of changed records of this session now.
  void Save();
  // A Save 0.5 s from now (one pending at most).
  void ScheduleHistorySave();
  // At most 500 records, one per command (ignoring case), newest kept.
  void PruneHistory();
  // Recalls a record's command into the input line.
  void SelectHistory(const FString& Id);
  // "59s ago", "1m ago", "1h ago", "1d ago"; empty for a malformed time.
  static FString TimeAgo(const FString& Timestamp);
  static FString TimeAgoAt(const FString& Timestamp, const FDateTime& Now);
  void MergeLoadedHistory(TArray<FQD_ConsoleRecord> Loaded);
  void FinishHistoryWrite(const TArray<FString>& FailedIds);
  bool IsHistoryLoadInProgress() const { return bLoadInProgress; }
  bool IsHistoryWriteInProgress() const { return bWriteInProgress; }
  bool IsHistorySavePending() const { return ScheduledSave.IsValid(); }
  const FString& GetStorageFolder() const { return StorageFolder; }

  // ---- Favourites and groups --------------------------------------------------------------
  bool IsFavourite(const FString& Command) const;
  void ToggleFavourite(const FString& Command);
  void MoveFavourite(int32 From, int32 To);
  int32 AddGroup();
  void RemoveGroup(int32 Index);
  FText RenameGroup(int32 Index, const FString& Name);
  void MoveGroup(int32 From, int32 To);
  void SetGroupCommands(int32 Index, const TArray<FString>& Commands);

  // ---- Preferences ------------------------------------------------------------------------
  void ApplyPanelPreferences();
  void SetPanelVisible(EQD_ConsoleUIToggle Panel, bool bEnabled);
  void SetSidePanels(bool bShowCommon, bool bShowFavourites);
  void SetStateSummary(bool bEnabled);
  void SetMaximized(bool bEnabled);
  void SetAutoCloseOnExecute(bool bEnabled);
  void SetAutoScrollToLatest(bool bEnabled);
  // The resize grip's release: stores the resized height.
  void EndResize();

  // ---- States -----------------------------------------------------------------------------
  // Reads the states of every valid command on this machine, those of the categories the
  // preferences switch on for their origin, into StateEntries (StateRevision moves when they
  // change). Server states are read here only where this machine is the server; a client shows
  // them as unavailable, since no state request is sent.
  void UpdateStateSummary();
  // The state entry of one state of a command, read for Player now.
  static FQD_ConsoleStateEntry ReadStateEntry(const UQD_ConsoleCommandBuilder& Command, const UQD_ConsoleStateBuilder& State,
                                              EQD_ConsoleOrigin Origin, APlayerController* Player);
  // Stops the summary's live updates and empties what it shows.
  void ClearStateSummary();

  // ---- Input, suggestions and the native catalogue ----------------------------------------
  // Every change of the input made by code: the text (cut to the command limit), the caret,
  // and a refresh of hint, help and suggestions at once.
  void SetInput(const FString& Text, int32 Caret);
  // The input line's report of a typed change or caret move: refreshes on the next frame.
  void HandleInputTextChanged(const FString& Text, int32 Caret);
  // The input line's keys: Tab accepts (and cycles) suggestions, Enter submits, Escape hides
  // suggestions or closes, Up and Down move through suggestions or history. True when handled.
  bool HandleInputKey(const FKeyEvent& KeyEvent);
  // Rebuilds hint, help and the ranked suggestions from Input and the caret.
  int32 RefreshInput();
  FQD_ConsoleOption GetSuggestion(int32 Index) const;
  int32 GetSuggestionCount() const { return Num(VisibleEntries); }
  FQD_ConsoleValueContext GetValueContext() const;
  FString GetSuggestionInsertText(int32 Index) const;
  // Puts the highlighted suggestion into the input; with bCycle a repeated acceptance moves on
  // to the next suggestion.
  void AcceptSuggestion(bool bCycle);
  void ScheduleSuggestionRefresh();
  void RefreshSuggestions();
  void BuildNativeCatalogue(APlayerController* Player, TArray<FQD_ConsoleCommandInfo>& Catalogue) const;
  bool IsInputRefreshPending() const { return PendingRefresh.IsValid(); }
  bool IsSuggestionRefreshPending() const { return PendingSuggestionRefresh.IsValid(); }
  const TArray<FQD_ConsoleCommandInfo>& GetNativeCatalogue() const { return NativeCatalogue; }
  // Provider calls made by input refreshes (tests and benchmarks).
  int32 GetProviderCallCount() const { return ProviderCalls; }

  // Save-slot names of Folder for suggestions; never waits for the disk.
  TArray<FQD_ConsoleOption> GetSaveSlots(const FString& Folder);

  // Readers of the captured log: the whole log as one text (rebuilt only after a change), as
  // messages with neighbours of one level and category joined, a revision that changes with the
  // log and the latest output, and the latest command output's texts.
  FString GetLog() const;
  TArray<FQD_ConsoleOutputMessage> GetLogMessages() const;
  int64 GetLogRevision() const { return static_cast<int64>(OutputRevision) + static_cast<int64>(LogRevision); }
  FString GetLogTail() const;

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
  int32 CaretPosition = 0;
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
  TArray<FQD_ConsoleCommandGroup> Groups;
  TSet<FString> SessionRecordIds;  // upper-case ids
  TSet<FString> DirtyRecordIds;
  FString TypedBeforeHistory;
  TArray<FQD_ConsoleStateEntry> StateEntries;
  FString TypedBeforeAccept;
  bool bSuggestionAccepted = false;
  bool bUpdatingInput = false;
  int32 ActiveTokenStart = 0;
  int32 ActiveTokenEnd = 0;
  bool bResizing = false;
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
  // The open panel and its input line (none while closed).
  TObjectPtr<UQD_ConsoleView> View;
  TObjectPtr<UQD_ConsoleInput> InputWidget;
  // The notice of a command issued as the panel closed itself; made on first use.
  std::shared_ptr<FQD_ConsoleExecutionToast> GetToast();

 private:
  struct FVisibleEntry {
    int32 SourceIndex = 0;
    bool bFromSource = true;
  };
  void CloseConsole(bool bRestoreFocus);
  bool OpenPanel(bool bNeedController);
  void PushLog(const FQD_ConsoleOutputMessage& Entry);
  mutable FString CachedLog;
  mutable int64 CachedLogRevision = -1;
  void CopyFavourites();
  void CopyGroups();
  void MarkRecordChanged(const FString& Id);
  const TArray<FQD_ConsoleOption>& GetSource() const { return bSuggestingCommands ? CommandOptions : ValueOptions; }
  FQD_ConsoleCommandInfo FindCatalogueEntry(const FString& Name) const;
  // A one-shot core ticker that clears *Handle and runs Work Delay seconds from now, holding
  // the subsystem weakly; nothing when *Handle is already pending.
  void ScheduleOnce(FDelegateHandle UQD_ConsoleSubsystem::*Handle, const char* Name, double Delay,
                    void (UQD_ConsoleSubsystem::*Work)());
  void CancelScheduled(FDelegateHandle UQD_ConsoleSubsystem::*Handle);
  void RunInputRefresh() { RefreshInput(); }

  FString StorageFolder;
  bool bLoadInProgress = false;
  TOptional<double> LastLoadStart;
  bool bWriteInProgress = false;
  FDelegateHandle ScheduledSave;
  FDelegateHandle FavouritesHandle;
  FDelegateHandle GroupsHandle;
  FDelegateHandle ScriptReloadHandle;
  FDelegateHandle PendingRefresh;
  FDelegateHandle PendingSuggestionRefresh;

  // The catalogue and what it was built for.
  TArray<FQD_ConsoleCommandInfo> NativeCatalogue;
  TMap<FString, int32> CatalogueNameIndex;
  TWeakObjectPtr<UWorld> CatalogueWorld;
  const UClass* CatalogueControllerClass = nullptr;
  const UClass* CataloguePawnClass = nullptr;
  const UClass* CatalogueCheatClass = nullptr;
  bool bCatalogueBuilt = false;
  TArray<FQD_ConsoleOption> CommandOptions;
  TArray<FQD_ConsoleOption> ValueOptions;
  bool bSuggestingCommands = true;
  TArray<FVisibleEntry> VisibleEntries;
  FQD_ConsoleOption TypedValueEntry;
  FString TypedPrefix;
  TOptional<FString> ProviderCacheKey;
  TWeakObjectPtr<APlayerController> CachedQueryPlayer;
  TWeakObjectPtr<UObject> CachedPawn;
  TOptional<double> LastProviderCallTime;
  int32 ProviderCalls = 0;

  std::shared_ptr<FQD_ConsoleSaveSlotCache> SaveSlots;

  bool bShuttingDown = false;
  std::shared_ptr<FQD_ConsoleExecutionToast> Toast;
  TWeakObjectPtr<UWidget> FocusBeforeOpening;
  TWeakObjectPtr<APlayerController> OpenedController;
  // The viewport's pre-processor that opens the panel on the console shortcut.
  TWeakObjectPtr<class UGameViewportSubsystem> ShortcutViewport;
  int32 ShortcutHandle = 0;
  TOptional<FString> LastRefreshedInput;
  int32 ConsoleLogCharacters = 0;
};

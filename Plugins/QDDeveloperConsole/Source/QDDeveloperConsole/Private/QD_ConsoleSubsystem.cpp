/*
 * Runs the in-game developer console for a local player: it opens and closes the panel, runs typed
 * lines and keeps their history, log and state summary. A submitted line goes from SubmitInput to
 * Execute, which stores a history record and then dispatches it. Output is matched to that record
 * by id in AppendRecordOutput, which also feeds the log, the latest output and the toast. Revision
 * counters rise when the data behind them changes, so a reader can compare numbers instead of
 * contents. Initialize hooks up settings, script reload and the shortcut key; Deinitialize raises
 * bShuttingDown first, which turns late calls into no-ops.
 */
#include "QD_ConsoleSubsystem.h"

#include <algorithm>

#include "Core/Console.h"
#include "Core/DateTime.h"
#include "Core/Guid.h"
#include "Core/StoragePipe.h"
#include "Script/ScriptReload.h"
#include "World/Ticker.h"
#include "Framework/PlayerController.h"
#include "Object/Reflection.h"
#include "QDDeveloperConsole.h"
#include "QD_ConsoleExecutionToast.h"
#include "QD_ConsoleInputLayer.h"
#include "QD_ConsoleView.h"
#include "QD_ConsoleSchema.h"
#include "QD_ConsoleTransport.h"
#include "QD_ConsoleCommandBuilder.h"
#include "QD_ConsoleRegistry.h"
#include "Object/ValueBuffer.h"
#include "Object/Property.h"
#include "World/ActorIterator.h"
#include "UI/Console.h"
#include "UI/GameViewportSubsystem.h"
#include "World/GameInstance.h"
#include "World/LocalPlayer.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_ConsoleSubsystem, QDDeveloperConsole) {
  QD_PROPERTY(R, History);
  QD_PROPERTY(R, LatestCommandOutput);
  QD_PROPERTY(R, HistoryRevision);
  QD_PROPERTY(R, OutputRevision);
  QD_PROPERTY(R, bStateSummary);
  QD_PROPERTY(R, StateStatus);
  QD_PROPERTY(R, StateRevision);
  QD_PROPERTY(R, Input);
  QD_PROPERTY(R, Hint);
  QD_PROPERTY(R, bHintError);
  QD_PROPERTY(R, HelpCommand);
  QD_PROPERTY(R, HelpArguments);
  QD_PROPERTY(R, HelpDescription);
  QD_PROPERTY(R, ActiveCommand);
  QD_PROPERTY(R, ActiveArgument);
  QD_PROPERTY(R, SuggestionsRevision);
  QD_PROPERTY(R, SelectedHistoryId);
  QD_PROPERTY(R, Favourites);
  QD_PROPERTY(R, Groups);
  QD_PROPERTY(R, StateEntries);
  QD_PROPERTY(R, Selected);
  QD_PROPERTY(R, SuggestionOffset);
  QD_PROPERTY(R, SuggestionPageSize);
  QD_PROPERTY(R, HistoryOffset);
  QD_PROPERTY(R, HistoryPageSize);
  QD_PROPERTY(R, HistoryLineCount);
  QD_PROPERTY(R, bLibrary);
  QD_PROPERTY(R, bLog);
  QD_PROPERTY(R, bCommon);
  QD_PROPERTY(R, bFavourites);
  QD_PROPERTY(R, bGroups);
  QD_PROPERTY(R, PanelHeight);
  QD_PROPERTY(R, BackgroundOpacity);
  QD_PROPERTY(R, bVisible);
  QD_PROPERTY(R, bAutoCloseOnExecute);
  QD_PROPERTY(R, bOverrideDefaultConsole);
  QD_PROPERTY(R, bMaximized);
  QD_PROPERTY(R, bAutoScrollToLatest);
  // Transient because the layer exists only while the panel is open: OpenPanel sets it and
  // CloseConsole clears it.
  QD_PROPERTY(R, InputLayer, CPF_Transient);

  const EFunctionFlags Callable = FUNC_Native | FUNC_BlueprintCallable;
  QD_FUNCTION(R, Save, Callable);
  QD_FUNCTION(R, SelectHistory, Callable, {"Id"});
  QD_FUNCTION(R, TimeAgo, Callable | FUNC_BlueprintPure, {"Timestamp"});
  QD_FUNCTION(R, IsFavourite, Callable, {"Command"});
  QD_FUNCTION(R, ToggleFavourite, Callable, {"Command"});
  QD_FUNCTION(R, MoveFavourite, Callable, {"From", "To"});
  QD_FUNCTION(R, AddGroup, Callable);
  QD_FUNCTION(R, RemoveGroup, Callable, {"Index"});
  QD_FUNCTION(R, RenameGroup, Callable, {"Index", "Name"});
  QD_FUNCTION(R, MoveGroup, Callable, {"From", "To"});
  QD_FUNCTION(R, SetGroupCommands, Callable, {"Index", "Commands"});
  QD_FUNCTION(R, ApplyPanelPreferences, Callable);
  QD_FUNCTION(R, SetPanelVisible, Callable, {"Panel", "bEnabled"});
  QD_FUNCTION(R, SetSidePanels, Callable, {"bShowCommon", "bShowFavourites"});
  QD_FUNCTION(R, SetStateSummary, Callable, {"bEnabled"});
  QD_FUNCTION(R, SetMaximized, Callable, {"bEnabled"});
  QD_FUNCTION(R, SetAutoCloseOnExecute, Callable, {"bEnabled"});
  QD_FUNCTION(R, SetAutoScrollToLatest, Callable, {"bEnabled"});
  QD_FUNCTION(R, GetSuggestion, Callable, {"Index"});
  QD_FUNCTION(R, GetSuggestionCount, Callable);
  QD_FUNCTION(R, GetValueContext, Callable);
  QD_FUNCTION(R, GetLog, Callable | FUNC_BlueprintPure);
  QD_FUNCTION(R, GetLogMessages, Callable | FUNC_BlueprintPure);
  QD_FUNCTION(R, GetLogRevision, Callable | FUNC_BlueprintPure);
  QD_FUNCTION(R, GetLogTail, Callable | FUNC_BlueprintPure);
}

namespace {
// Dedicated and listen servers both read as SERVER, so a record's context does not tell them
// apart. A null world is accepted and gets its own word.
FString NetModeWord(const UWorld* World) {
  if (!World) return "NO WORLD";
  switch (World->GetNetMode()) {
    case NM_DedicatedServer:
    case NM_ListenServer: return "SERVER";
    case NM_Client: return "CLIENT";
    default: return "STANDALONE";
  }
}
}  // namespace

// With the interactive console disabled no subsystem is created, so code that asks for one has to
// accept null.
bool UQD_ConsoleSubsystem::ShouldCreateSubsystem(UObject* Outer) const {
  return FQDDeveloperConsoleModule::IsInteractiveConsoleEnabled();
}

// Goes through the game instance's first local player rather than the controller's own, so every
// local controller of one instance reaches the same console. Remote, invalid or worldless
// controllers give null.
UQD_ConsoleSubsystem* UQD_ConsoleSubsystem::ForPlayer(const APlayerController* Player) {
  if (!FQDDeveloperConsoleModule::IsInteractiveConsoleEnabled() || !IsValid(Player) || !Player->IsLocalController())
    return nullptr;
  UWorld* World = Player->GetWorld();
  UGameInstance* GameInstance = World ? World->GetGameInstance() : nullptr;
  ULocalPlayer* LocalPlayer = GameInstance ? GameInstance->GetFirstGamePlayer() : nullptr;
  return LocalPlayer ? LocalPlayer->GetSubsystem<UQD_ConsoleSubsystem>() : nullptr;
}

// Looks the controller up on each call instead of storing it. The result can be null, so callers
// test it before parsing or running anything.
APlayerController* UQD_ConsoleSubsystem::GetPlayerController() const {
  ULocalPlayer* Player = GetLocalPlayer();
  return Player ? GetFirstLocalPlayerController(Player->GetWorld()) : nullptr;
}

FString UQD_ConsoleSubsystem::GetContext() const {
  ULocalPlayer* Player = GetLocalPlayer();
  return NetModeWord(Player ? Player->GetWorld() : nullptr);
}

FString UQD_ConsoleSubsystem::GetCommandIdentity(const FString& Command) const {
  return MakeCommandIdentity(GetPlayerController(), Command);
}

// Only the first token decides the origin; arguments play no part. A line without tokens counts as
// Unreal and is never resolved.
EQD_ConsoleOrigin UQD_ConsoleSubsystem::GetCommandOrigin(const FString& Command) const {
  const TArray<FQD_ConsoleToken> Tokens = TokenizeCommandLine(Command);
  if (Tokens.empty()) return EQD_ConsoleOrigin::Unreal;
  return ResolveCommand(GetPlayerController(), Tokens[0].Text).Origin;
}

// The pointer refers to an element of History, so it must not be kept across an insert or a prune.
// Null means the record is not in the list.
const FQD_ConsoleRecord* UQD_ConsoleSubsystem::FindRecord(const FString& Id) const {
  for (const FQD_ConsoleRecord& Record : History) {
    if (QD::Ascii::Equals(Record.Id, Id)) return &Record;
  }
  return nullptr;
}

void UQD_ConsoleSubsystem::Toggle() {
  if (bVisible) {
    Close();
    return;
  }
  OpenPanel(true);
}

// Passing false lets the panel open without a player controller, which Toggle does not allow. An
// already open panel counts as success.
bool UQD_ConsoleSubsystem::OpenPanelForPicture() { return bVisible || OpenPanel(false); }

// Does not check bVisible itself; both callers here do that first. Every step that can fail comes
// before bVisible is set, so a false result leaves no half-open panel, though a toast has already
// been dismissed by then.
bool UQD_ConsoleSubsystem::OpenPanel(bool bNeedController) {
  if (Toast) Toast->Dismiss();
  APlayerController* Player = GetPlayerController();
  if (!Player && bNeedController) return false;
  // The panel's classes stand in for script classes, which register when first asked for.
  UDeveloperConsoleView::StaticClass();
  UDeveloperConsoleInputLayer::StaticClass();
  UClass* ViewClass = FindClassByPath("/Script/Angelscript.DeveloperConsoleView");
  UClass* LayerClass = FindClassByPath("/Script/Angelscript.DeveloperConsoleInputLayer");
  // The classes are found by path, so their base types are checked before widgets are made from
  // them; the casts below depend on that.
  if (!ViewClass || !ViewClass->IsChildOf(UQD_ConsoleView::StaticClass()) || !LayerClass ||
      !LayerClass->IsChildOf(UQD_ConsoleInputLayer::StaticClass())) {
    return false;
  }
  ApplyPanelPreferences();
  LoadHistory();
  ULocalPlayer* Local = GetLocalPlayer();
  auto* NewView = Cast<UQD_ConsoleView>(CreateWidget(Local, ViewClass));
  if (!NewView) return false;
  NewView->Initialize();
  auto* Layer = Cast<UQD_ConsoleInputLayer>(CreateWidget(Local, LayerClass));
  if (!Layer) {
    // Without a layer the new view would never be shown, so it is discarded here, before any
    // member points to it.
    NewView->MarkAsGarbage();
    return false;
  }
  Layer->SetView(NewView);
  // The layer's callback holds only a weak pointer, so it does not keep the subsystem alive. Its
  // bVisible test stops a loop: CloseConsole clears the flag before deactivating the layer, so the
  // callback does not call Close a second time.
  TWeakObjectPtr<UQD_ConsoleSubsystem> WeakThis(this);
  Layer->OnDeactivated().AddLambda([WeakThis] {
    if (UQD_ConsoleSubsystem* Self = WeakThis.Get(); Self && Self->bVisible) Self->Close();
  });
  UGameViewportSubsystem* Viewport = UGameViewportSubsystem::Get(Local);
  // An engine console that is already open is closed first, so that two consoles do not take
  // typing at once.
  if (UConsole* EngineConsole = Viewport ? Viewport->GetViewportConsole() : nullptr; EngineConsole && EngineConsole->IsOpen()) {
    EngineConsole->FakeGotoState(NAME_None);
  }
  NewView->Console = this;
  if (NewView->InputLine) NewView->InputLine->BindConsole(this);
  View = NewView;
  InputWidget = NewView->InputLine;
  OpenedController = Player;
  // Must be read before the layer is activated and the input line takes focus; otherwise
  // CloseConsole would have no earlier widget to return to.
  FocusBeforeOpening = Viewport ? Viewport->GetKeyboardFocusedWidget() : nullptr;
  bVisible = true;
  InputLayer = Layer;
  Layer->AddToPlayerScreen(10000);
  Layer->ActivateWidget();
  if (Viewport && NewView->InputLine) Viewport->SetKeyboardFocus(NewView->InputLine);
  LastRefreshedInput.reset();
  RefreshInput();
  return true;
}

// Drops the oldest entries until the new one fits both limits. If the character limit were 100,
// with 90 held and 20 arriving, entries would go until at most 80 characters remain. An entry
// longer than the whole limit empties the log and is still added. ConsoleLogCharacters has to stay
// equal to the summed text lengths.
void UQD_ConsoleSubsystem::PushLog(const FQD_ConsoleOutputMessage& Entry) {
  while (!ConsoleLog.empty() &&
         (Num(ConsoleLog) >= MaxLogEntries || ConsoleLogCharacters + Entry.Text.Len() > MaxLogCharacters)) {
    ConsoleLogCharacters -= ConsoleLog.front().Text.Len();
    ConsoleLog.erase(ConsoleLog.begin());
  }
  ConsoleLog.push_back(Entry);
  ConsoleLogCharacters += Entry.Text.Len();
  ++LogRevision;
}

// The joined text is rebuilt only when LogRevision has moved, so code that changes ConsoleLog must
// raise the revision or readers get old text. Entries are joined without a separator; line breaks
// have to be in the entries.
FString UQD_ConsoleSubsystem::GetLog() const {
  if (CachedLogRevision != LogRevision) {
    CachedLog.clear();
    CachedLog.reserve(static_cast<std::size_t>(ConsoleLogCharacters));
    for (const FQD_ConsoleOutputMessage& Entry : ConsoleLog) CachedLog += Entry.Text;
    CachedLogRevision = LogRevision;
  }
  return CachedLog;
}

// Joins neighbouring entries that share level and category, working on copies so the log keeps its
// own entries. Two errors of category A, one of B and another of A give three messages, because
// only neighbours merge.
TArray<FQD_ConsoleOutputMessage> UQD_ConsoleSubsystem::GetLogMessages() const {
  TArray<FQD_ConsoleOutputMessage> Messages;
  for (const FQD_ConsoleOutputMessage& Entry : ConsoleLog) {
    if (!Messages.empty() && Messages.back().Level == Entry.Level &&
        QD::Ascii::Equals(Messages.back().Category, Entry.Category)) {
      Messages.back().Text += Entry.Text;
    } else {
      Messages.push_back(Entry);
    }
  }
  return Messages;
}

FString UQD_ConsoleSubsystem::GetLogTail() const {
  FString Tail;
  for (const FQD_ConsoleOutputMessage& Entry : LatestCommandOutput) Tail += Entry.Text;
  return Tail;
}

// Adds to the log only; history and latest output stay as they are. Empty text is dropped, so it
// does not raise LogRevision.
void UQD_ConsoleSubsystem::AddLogMessage(const FQD_ConsoleOutputMessage& Message) {
  if (bShuttingDown) return;
  FQD_ConsoleOutputMessage Entry = Message;
  Entry.Text = Entry.Text.Left(QD_ConsoleLimits::MaxOutputCharacters);
  if (!Entry.Text.IsEmpty()) PushLog(Entry);
}

// Created on first use and released in Deinitialize, so other code has to test Toast before using
// it directly.
std::shared_ptr<FQD_ConsoleExecutionToast> UQD_ConsoleSubsystem::GetToast() {
  if (!Toast) Toast = std::make_shared<FQD_ConsoleExecutionToast>();
  return Toast;
}

// Saves at once after closing, except during shutdown, where Deinitialize does its own save.
void UQD_ConsoleSubsystem::Close() {
  CloseConsole(true);
  if (!bShuttingDown) Save();
}

void UQD_ConsoleSubsystem::FocusInput() {
  UQD_ConsoleInput* Line = InputWidget.Get();
  UGameViewportSubsystem* Viewport = Line ? UGameViewportSubsystem::Get(GetLocalPlayer()) : nullptr;
  if (Viewport) Viewport->SetKeyboardFocus(Line);
}

// For a caller that wants focus left where it is: the widget focused before opening is not given
// focus again.
void UQD_ConsoleSubsystem::CloseKeepingFocus() {
  CloseConsole(false);
  if (!bShuttingDown) Save();
}

// The first three steps run even if the panel is already closed; the rest runs once per opening.
// bVisible is cleared before any widget is touched, so callbacks fired during the close find the
// panel already closed.
void UQD_ConsoleSubsystem::CloseConsole(bool bRestoreFocus) {
  ClearStateSummary();
  EndResize();
  CancelScheduled(&UQD_ConsoleSubsystem::PendingRefresh);
  if (!bVisible) return;
  bVisible = false;
  if (UQD_ConsoleView* Closing = View.Get()) {
    if (Closing->Preferences) Closing->Preferences->Close();
    Closing->Console = nullptr;
  }
  View = nullptr;
  InputWidget = nullptr;
  if (UQD_ConsoleInputLayer* Layer = InputLayer.Get()) {
    // The member is cleared before the layer is deactivated, so code reached from that call no
    // longer finds a layer here; the local pointer finishes the work.
    InputLayer = nullptr;
    Layer->DeactivateWidget();
    Layer->RemoveFromParent();
    Layer->SetView(nullptr);
  }
  OpenedController = nullptr;
  UWidget* Previous = FocusBeforeOpening.Get();
  FocusBeforeOpening = nullptr;
  const UWorld* World = GetLocalPlayer() ? GetLocalPlayer()->GetWorld() : nullptr;
  // Focus is left alone during shutdown or while the world is being torn down. Otherwise it
  // returns to the earlier widget, or is cleared if that widget is gone or refuses it.
  if (bRestoreFocus && !bShuttingDown && World && !World->bIsTearingDown) {
    if (UGameViewportSubsystem* Viewport = UGameViewportSubsystem::Get(GetLocalPlayer())) {
      if (!Previous || !Viewport->SetKeyboardFocus(Previous)) Viewport->ClearKeyboardFocus();
    }
  }
}

// The revision rises only if there was something to clear, so repeated calls on an empty summary
// look like no change.
void UQD_ConsoleSubsystem::ClearStateSummary() {
  // No state request is ever started in this build, so there is none to end on the server.
  if (!StateEntries.empty() || !StateStatus.IsEmpty()) ++StateRevision;
  StateEntries.clear();
  StateStatus.Empty();
}

namespace {
bool IsCategoryOn(const FQD_ConsoleStateCategories& Switches, EQD_ConsoleStateCategory Category) {
  switch (Category) {
    case EQD_ConsoleStateCategory::Gameplay: return Switches.Gameplay;
    case EQD_ConsoleStateCategory::DebugTools: return Switches.DebugTools;
    case EQD_ConsoleStateCategory::Rendering: return Switches.Rendering;
    case EQD_ConsoleStateCategory::Scalability: return Switches.Scalability;
    case EQD_ConsoleStateCategory::Audio: return Switches.Audio;
    case EQD_ConsoleStateCategory::Networking: return Switches.Networking;
    case EQD_ConsoleStateCategory::Other: return Switches.Other;
  }
  return false;
}

// The four-iterator form of std::equal also compares lengths. A field left out of this comparison
// could change without UpdateStateSummary publishing it.
bool SameEntries(const TArray<FQD_ConsoleStateEntry>& A, const TArray<FQD_ConsoleStateEntry>& B) {
  return std::equal(A.begin(), A.end(), B.begin(), B.end(), [](const FQD_ConsoleStateEntry& X, const FQD_ConsoleStateEntry& Y) {
    return X.Id == Y.Id && X.Label == Y.Label && X.Value == Y.Value && X.DefaultValue == Y.DefaultValue &&
           X.Detail == Y.Detail && X.Origin == Y.Origin && X.bServer == Y.bServer && X.bAvailable == Y.bAvailable;
  });
}
}  // namespace

// Tries the sources in a fixed order: a server state on a client stops early, then a console
// variable, then an actor count, then a reader function. An actor class therefore wins over a
// reader.
FQD_ConsoleStateEntry UQD_ConsoleSubsystem::ReadStateEntry(const UQD_ConsoleCommandBuilder& Command,
                                                            const UQD_ConsoleStateBuilder& State, EQD_ConsoleOrigin Origin,
                                                            APlayerController* Player) {
  FQD_ConsoleStateEntry Entry;
  const bool bCVar = State.Kind == EQD_ConsoleStateKind::CVar;
  Entry.Id = bCVar ? Command.TargetName : State.Id.ToString();
  Entry.Label = State.DisplayLabel.IsEmpty() ? Entry.Id : State.DisplayLabel;
  Entry.DefaultValue = State.Baseline.value_or(FString());
  Entry.Origin = Origin;
  const UWorld* World = Player ? Player->GetWorld() : nullptr;
  // A missing world counts as the server machine, so the read goes on locally. On a client, a
  // state with Inherit scope whose command has the Server route is reported as unavailable with a
  // note instead of a local value that could differ.
  const bool bServerMachine = !World || World->GetNetMode() != NM_Client;
  const bool bServerState = State.Scope == EQD_ConsoleStateScope::Server ||
                            (State.Scope == EQD_ConsoleStateScope::Inherit && Command.Route == EQD_ConsoleRoute::Server);
  Entry.bServer = bServerState;
  if (bServerState && !bServerMachine) {
    Entry.Value = "Read on the server";
    Entry.bAvailable = false;
    return Entry;
  }
  if (bCVar) {
    IConsoleVariable* Variable = IConsoleManager::Get().FindConsoleVariable(Command.TargetName);
    Entry.bAvailable = Variable != nullptr;
    Entry.Value = Variable ? Variable->GetString() : FString("No such console variable");
    if (Variable) Entry.Detail = Variable->GetHelp().Left(UQD_ConsoleStateContext::MaxValueCharacters);
    return Entry;
  }
  // A temporary object that carries the player in and the result out. It is marked as garbage once
  // its values have been copied into the entry.
  auto* Context = NewObject<UQD_ConsoleStateContext>(GetTransientPackage());
  Context->Player = Player;
  if (UClass* Counted = State.ActorClass) {
    int32 Count = 0;
    if (World) {
      for (AActor* Actor : TActorRange<AActor>(World, Counted)) Count += Actor ? 1 : 0;
    }
    if (World) Context->Number(Count);
    else Context->Unavailable("No world");
  } else if (UFunction* Function = State.ReaderClass ? State.ReaderClass->FindFunctionByName(State.Reader) : nullptr) {
    // Readers are const functions of the declaring class: its defaults answer.
    FValueBuffer Parameters(Function);
    // Parameters come first in a function's property list, so the loop can stop at the first
    // property that is not one. Each object parameter receives the same context; others keep the
    // buffer's initial value.
    for (FProperty* Parameter : Function->GetOwnProperties()) {
      if (!Parameter->HasAnyPropertyFlags(CPF_Parm)) break;
      if (const auto* Object = CastField<FObjectPropertyBase>(Parameter)) {
        Object->SetObjectPropertyValue(Parameter->ContainerPtrToValuePtr<void>(Parameters.Get()), Context);
      }
    }
    State.ReaderClass->GetDefaultObject()->ProcessEvent(Function, Parameters.Get());
  }
  // If there was neither an actor class nor a reader function, these are the context's starting
  // values.
  Entry.Value = Context->Value;
  Entry.bAvailable = Context->bAvailable;
  // A default supplied during the read replaces the baseline declared with the state.
  if (Context->DefaultValue) Entry.DefaultValue = *Context->DefaultValue;
  Context->MarkAsGarbage();
  return Entry;
}

// Builds a complete new list and swaps it in only if entries or status differ, so StateRevision
// stays still while values do.
void UQD_ConsoleSubsystem::UpdateStateSummary() {
  if (!bVisible || !bStateSummary || bShuttingDown) return;
  const UQD_ConsoleRegistry* Registry = UQD_ConsoleRegistry::GetIfExists();
  const UQD_ConsoleEditorSettings* Settings = UQD_ConsoleEditorSettings::Get();
  APlayerController* Player = GetPlayerController();
  TArray<FQD_ConsoleStateEntry> Entries;
  // The conditional yields a copy of the command list, or an empty one without a registry, so a
  // reader that changes the registry does not disturb this loop.
  for (const TObjectPtr<UQD_ConsoleCommandBuilder>& Entry : Registry ? Registry->Commands : TArray<TObjectPtr<UQD_ConsoleCommandBuilder>>()) {
    const UQD_ConsoleCommandBuilder* Command = Entry.Get();
    if (!Command || Command->bInvalid || Command->States.empty()) continue;
    const EQD_ConsoleOrigin Origin = GetCommandOrigin(Command->CommandName);
    const FQD_ConsoleStateCategories& Switches = Origin == EQD_ConsoleOrigin::Project ? Settings->TarnwickState : Settings->UnrealState;
    for (const TObjectPtr<UQD_ConsoleStateBuilder>& State : Command->States) {
      // A state without a category counts as gameplay, the category shown by default.
      if (!State || !State->bValid || !IsCategoryOn(Switches, State->StateCategory.value_or(EQD_ConsoleStateCategory::Gameplay))) {
        continue;
      }
      FQD_ConsoleStateEntry Read = ReadStateEntry(*Command, *State, Origin, Player);
      // With nobody playing here (a dedicated server's panel) a state read for a player has only
      // "no player" reasons to show; the status says so once.
      if (Player || Read.bAvailable) Entries.push_back(std::move(Read));
    }
  }
  const FString Status = Player ? FString() : FString("No player on this machine: states read for a player are not shown.");
  if (SameEntries(Entries, StateEntries) && Status == StateStatus) return;
  StateEntries = std::move(Entries);
  StateStatus = Status;
  ++StateRevision;
}

void UQD_ConsoleSubsystem::Refresh() {
  ClearStateSummary();
  LastRefreshedInput.reset();
}

// Runs the line only if no word starts after the caret. In "god on" with the caret at 1, "on"
// starts at 4, so the first Enter moves the caret to its end and the second runs the line.
void UQD_ConsoleSubsystem::SubmitInput(bool bKeepOpen) {
  if (!bVisible || bShuttingDown) return;
  // The stored caret can lie outside the current text, so it is clamped before being compared with
  // token positions.
  const int32 Caret = std::clamp(CaretPosition, 0, Input.Len());
  for (const FQD_ConsoleToken& Token : TokenizeCommandLine(Input)) {
    if (Token.Start > Caret) {
      // Enter inside a line steps to the end of the next word instead of running it.
      CaretPosition = Token.End;
      return;
    }
  }
  APlayerController* Player = GetPlayerController();
  const FQD_ConsoleParseResult Parsed = Player ? ParseCommandLine(Player, Input) : FQD_ConsoleParseResult();
  if (Player && Parsed.bSuccess) {
    Execute(Input, "Console", bKeepOpen);
    return;
  }
  // A line that cannot run gets one trailing space if the caret is at its end, so further typing
  // starts a new word. The EndsWith test keeps repeated Enters from adding more.
  if (Caret == Input.Len() && !Input.EndsWith(" ")) {
    Input += " ";
    CaretPosition = Input.Len();
  }
  Hint = Player ? Parsed.Message : FString();
  bHintError = true;
}

FString UQD_ConsoleSubsystem::Describe(const FString& Command) const {
  APlayerController* Player = GetPlayerController();
  if (!FindTransport(Player)) return "Unavailable | no execution transport";
  return DescribeRoute(Player, Command);
}

// Stores the record before checking the parse result or the transport, so failed commands appear
// in the history too. Source "Console" marks typed lines; only those touch the input line, the
// hint and the panel.
void UQD_ConsoleSubsystem::Execute(const FString& Command, const FString& Source, bool bKeepOpen) {
  APlayerController* Player = GetPlayerController();
  // Blank lines are ignored, but only lines within the length limit are tested for that. A longer
  // one is always recorded, with its stored text cut to the limit.
  if (!Player || (Command.Len() <= QD_ConsoleLimits::MaxLineLength && Command.TrimStartAndEnd().IsEmpty())) return;
  if (Source == "Console") SelectedHistoryId.reset();
  UQD_ConsoleTransport* Transport = FindTransport(Player);
  UWorld* World = Player->GetWorld();
  FQD_ConsoleRecord Record;
  Record.Id = FGuid::NewGuid().ToString();
  Record.Command = Command.Left(QD_ConsoleLimits::MaxLineLength);
  Record.Time = FDateTime::UtcNow().ToString("%Y-%m-%dT%H:%M:%S.%sZ");
  Record.Context = NetModeWord(World) + " | " + (World ? World->GetName() : FString());
  Record.Route = Transport ? DescribeRoute(Player, Command) : FString("Unavailable | no execution transport");
  Record.Source = Source;
  Record.State = "Dispatching";
  const FQD_ConsoleParseResult Parsed = ParseCommandLine(Player, Command);
  Record.ResolvedCommand = Parsed.ResolvedLine;
  const FString Id = Record.Id;
  const FString Route = Record.Route;
  // Newest records go to the front. From here on the record is addressed by Id, because pruning
  // and later inserts can move or remove elements.
  History.insert(History.begin(), Record);
  // Both id sets hold upper-case keys, so additions and lookups must convert the id the same way.
  SessionRecordIds.insert(Id.ToUpper());
  DirtyRecordIds.insert(Id.ToUpper());
  ++HistoryRevision;
  PruneHistory();
  ScheduleHistorySave();
  // Checked before the transport, so a line with both problems reports the parse error. A typed
  // line is put back into the input for correction.
  if (!Parsed.bSuccess) {
    if (Source == "Console") {
      Input = Command.Left(QD_ConsoleLimits::MaxLineLength);
      CaretPosition = Input.Len();
      Hint = Parsed.Message;
      bHintError = true;
    }
    AppendRecordOutput(Id, {FQD_ConsoleOutputMessage{Parsed.Message, EQD_ConsoleOutputLevel::Error, FString()}},
                       "Validation failed");
    return;
  }
  if (!Transport) {
    AppendRecordOutput(Id,
                       {FQD_ConsoleOutputMessage{"This player has no console execution transport.",
                                                 EQD_ConsoleOutputLevel::Error, Route}},
                       "Unavailable");
    return;
  }
  DispatchParsedLine(Player, Parsed, Id);
  if (Source == "Console") {
    Input.Empty();
    CaretPosition = 0;
    // Calls CloseConsole directly, leaving the write to the save scheduled above. The toast comes
    // after the close, and the record is looked up again because dispatching may have changed
    // History.
    if (!bKeepOpen && bVisible && bAutoCloseOnExecute) {
      CloseConsole(true);
      if (const FQD_ConsoleRecord* Issued = FindRecord(Id)) GetToast()->Show(GetLocalPlayer(), Id, Command, *Issued);
    }
  }
}

// An empty State means the command's status is unchanged: the record keeps its state and the text
// gets no added line break. "ab" stays "ab" then, but becomes "ab" plus a newline when a state is
// given. Ids no longer in History are ignored.
void UQD_ConsoleSubsystem::AppendRecordOutput(const FString& Id, const TArray<FQD_ConsoleOutputMessage>& Messages,
                                              const FString& State, bool bEcho) {
  if (bShuttingDown) return;
  auto It = std::find_if(History.begin(), History.end(),
                         [&Id](const FQD_ConsoleRecord& Record) { return QD::Ascii::Equals(Record.Id, Id); });
  if (It == History.end()) return;
  // Records from the engine's own console also print there, but only when an echo is requested or
  // the command failed before dispatch. This uses the full text, before the cut below.
  if (It->Source == "Original console" && !Messages.empty() &&
      (bEcho || State == "Validation failed" || State == "Unavailable")) {
    const UGameViewportSubsystem* Viewport = UGameViewportSubsystem::Get(GetLocalPlayer());
    if (UConsole* ViewportConsole = Viewport ? Viewport->GetViewportConsole() : nullptr) {
      for (const FQD_ConsoleOutputMessage& Message : Messages) ViewportConsole->OutputText(Message.Text);
    }
  }
  // Latest output covers one call only, so new messages replace the previous ones. A call that
  // only changes the state leaves them in place.
  if (!Messages.empty()) LatestCommandOutput.clear();
  for (const FQD_ConsoleOutputMessage& Message : Messages) {
    FQD_ConsoleOutputMessage Entry = Message;
    Entry.Text = Entry.Text.Left(QD_ConsoleLimits::MaxOutputCharacters);
    if (Entry.Text.IsEmpty()) continue;
    if (!State.IsEmpty() && !Entry.Text.EndsWith("\n")) Entry.Text += "\n";
    It->AppendOutput(Entry);
    PushLog(Entry);
    FQD_ConsoleOutputMessage Latest = Entry;
    Latest.Text = Latest.Text.Right(MaxLatestOutputCharacters);
    LatestCommandOutput.push_back(Latest);
    int32 Total = 0;
    for (const FQD_ConsoleOutputMessage& Kept : LatestCommandOutput) Total += Kept.Text.Len();
    // Trims from the oldest end so the newest text survives. If the limit were 100, entries of 70
    // and 50 characters total 120, so the first loses its leading 20. A front entry shorter than
    // the excess is removed whole and the loop goes on to the next.
    while (Total > MaxLatestOutputCharacters && !LatestCommandOutput.empty()) {
      FString& Front = LatestCommandOutput.front().Text;
      const int32 Cut = std::min(Front.Len(), Total - MaxLatestOutputCharacters);
      Front = Front.Mid(Cut);
      Total -= Cut;
      if (Front.IsEmpty()) LatestCommandOutput.erase(LatestCommandOutput.begin());
    }
    ++OutputRevision;
  }
  if (!State.IsEmpty()) It->State = State;
  // Raised once per call, even if only the state changed, while OutputRevision rises for each
  // message kept.
  ++HistoryRevision;
  MarkRecordChanged(It->Id);
  if (Toast && !Messages.empty()) Toast->UpdateOutput(It->Id, *It);
}

void UQD_ConsoleSubsystem::Initialize(FSubsystemCollectionBase& Collection) {
  Super::Initialize(Collection);
  StorageFolder = GetConsoleStorageFolder();
  // The signal can be null, so it is tested here and again on removal. The handle is kept so
  // Deinitialize can detach exactly this binding.
  if (FQD_OnConsolePreferenceListChanged* Signal = UQD_ConsoleEditorSettings::OnFavouritesChanged())
    FavouritesHandle = Signal->AddUObject(this, &UQD_ConsoleSubsystem::CopyFavourites);
  if (FQD_OnConsolePreferenceListChanged* Signal = UQD_ConsoleEditorSettings::OnGroupsChanged())
    GroupsHandle = Signal->AddUObject(this, &UQD_ConsoleSubsystem::CopyGroups);
  // A reload can replace script classes, so state values are dropped and the catalogue is marked
  // as not built before a suggestion refresh is scheduled.
  ScriptReloadHandle = FScriptHostEvents::OnPostReload.AddWeakLambda(this, [this](bool) {
    ClearStateSummary();
    CatalogueWorld = nullptr;
    bCatalogueBuilt = false;
    ScheduleSuggestionRefresh();
  });
  // The signals report later changes only, so the current lists have to be copied once here.
  CopyFavourites();
  CopyGroups();
  ApplyPanelPreferences();
  LoadHistory();
  // The console shortcut opens the panel before the engine console sees the key; while the
  // panel is open its view takes the keys.
  if (UGameViewportSubsystem* Viewport = UGameViewportSubsystem::Get(GetLocalPlayer())) {
    ShortcutViewport = Viewport;
    TWeakObjectPtr<UQD_ConsoleSubsystem> WeakThis(this);
    ShortcutHandle = Viewport->AddKeyDownPreProcessor([WeakThis](const FKeyEvent& Event) {
      UQD_ConsoleSubsystem* Self = WeakThis.Get();
      // Key repeats are ignored, so holding the key does not toggle again. If the panel fails to
      // open, the handler returns false and the key passes on to the engine console.
      if (!Self || Self->bVisible || Self->bShuttingDown || Event.bRepeat || !UQD_ConsoleView::IsConsoleShortcut(Event)) {
        return false;
      }
      Self->Toggle();
      return Self->bVisible;
    });
  }
}

void UQD_ConsoleSubsystem::CopyFavourites() { Favourites = UQD_ConsoleEditorSettings::Get()->FavouriteCommands; }
void UQD_ConsoleSubsystem::CopyGroups() { Groups = UQD_ConsoleEditorSettings::Get()->CommandGroups; }

double UQD_ConsoleSubsystem::GetClockSeconds() { return FTSTicker::GetCoreTicker().GetCurrentTime(); }

void UQD_ConsoleSubsystem::Deinitialize() {
  // Set before anything is torn down: it makes Close skip its save, blocks late output and stops
  // CloseConsole from moving focus.
  bShuttingDown = true;
  // The viewport is held weakly and may already be gone, in which case there is nothing to
  // unregister.
  if (UGameViewportSubsystem* Viewport = ShortcutViewport.Get(); Viewport && ShortcutHandle) {
    Viewport->RemoveKeyDownPreProcessor(ShortcutHandle);
  }
  ShortcutHandle = 0;
  CloseConsole(true);
  if (Toast) Toast->Dismiss();
  Toast.reset();
  // Commands still waiting at shutdown will get no more output here, so their records are marked
  // as interrupted. They are also added to the dirty set before Save.
  for (FQD_ConsoleRecord& Record : History) {
    if (Record.State == "Pending output" || Record.State == "Dispatching") {
      Record.State = QD_ConsoleStorage::InterruptedState;
      DirtyRecordIds.insert(Record.Id.ToUpper());
    }
  }
  Save();
  // Goes through the handles as member pointers, so a new scheduled callback has to be added to
  // this list to be cancelled at shutdown.
  for (FDelegateHandle UQD_ConsoleSubsystem::*Handle : {&UQD_ConsoleSubsystem::ScheduledSave,
                                                         &UQD_ConsoleSubsystem::PendingRefresh,
                                                         &UQD_ConsoleSubsystem::PendingSuggestionRefresh}) {
    CancelScheduled(Handle);
  }
  if (FQD_OnConsolePreferenceListChanged* Signal = UQD_ConsoleEditorSettings::OnFavouritesChanged())
    Signal->Remove(FavouritesHandle);
  if (FQD_OnConsolePreferenceListChanged* Signal = UQD_ConsoleEditorSettings::OnGroupsChanged())
    Signal->Remove(GroupsHandle);
  FScriptHostEvents::OnPostReload.Remove(ScriptReloadHandle);
  SaveSlots.reset();
  Super::Deinitialize();
}

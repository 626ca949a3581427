// Input assistance: the native command catalogue, the input refresh that derives hint, help
// and ranked suggestions from the input line, suggestion acceptance, and the save-slot cache.

#include <algorithm>

#include "Core/Console.h"
#include "Core/StoragePipe.h"
#include "Framework/CheatManager.h"
#include "Framework/Pawn.h"
#include "Framework/PlayerController.h"
#include "Object/Class.h"
#include "QD_ConsoleArgumentBuilder.h"
#include "QD_ConsoleCommandBuilder.h"
#include "QD_ConsoleRegistry.h"
#include "QD_ConsoleSchema.h"
#include "QD_ConsoleShowFlags.h"
#include "QD_ConsoleSubsystem.h"
#include "QD_ConsoleView.h"
#include "UI/GameViewportSubsystem.h"
#include "World/LocalPlayer.h"
#include "QD_ConsoleValueProvider.h"
#include "Input/InputCoreTypes.h"
#include "UI/Widget.h"
#include "World/Ticker.h"
#include "World/World.h"

// Slots stays unset until a scan has finished, which tells "not loaded yet" from "no slots found".
// During a rescan it keeps the previous list.
struct FQD_ConsoleSaveSlotCache {
  FString Folder;
  TOptional<TArray<FQD_ConsoleOption>> Slots;
  // The scan in progress: the result is read only once Done is set.
  struct FScan {
    // Stored with release order after Result is written and loaded with acquire order before
    // Result is read, so the reader sees the whole array without a lock.
    std::atomic<bool> Done{false};
    TArray<FQD_ConsoleOption> Result;
  };
  // Shared with the job on the storage pipe. If this cache is replaced in mid-scan, the job still
  // writes into memory that its own reference keeps alive.
  std::shared_ptr<FScan> Scan;
  // Set when a scan is launched and again when its result is collected, so the rescan interval
  // counts from the collection.
  TOptional<double> LastScanTime;
};

namespace {
constexpr double SuggestionRefreshDelay = 0.05;
constexpr double SaveSlotRescanSeconds = 10.0;
constexpr const char* TruncatedHint = "Input truncated to the 4096-character command limit.";

// An empty Part matches any text. The search compares byte by byte with both sides lowered, so
// "Bar" is found in "foobar".
bool ContainsIgnoringCase(const FString& Text, const FString& Part) {
  if (Part.IsEmpty()) return true;
  if (Part.Len() > Text.Len()) return false;
  const auto It = std::search(Text.begin(), Text.end(), Part.begin(), Part.end(), [](char A, char B) {
    return QD::Ascii::ToLower(A) == QD::Ascii::ToLower(B);
  });
  return It != Text.end();
}

bool StartsWithIgnoringCase(const FString& Text, const FString& Prefix) {
  // The length test comes first, so the view taken from Text is exactly as long as Prefix when the
  // two are compared.
  return Prefix.Len() <= Text.Len() && QD::Ascii::Equals(std::string_view(Text).substr(0, Prefix.size()), Prefix);
}

// Options with equal labels keep their relative order, so same-named commands stay in the order in
// which the catalogue lists them.
void StableSortByLabel(TArray<FQD_ConsoleOption>& Options) {
  std::stable_sort(Options.begin(), Options.end(), [](const FQD_ConsoleOption& A, const FQD_ConsoleOption& B) {
    return QD::Ascii::Compare(A.Label, B.Label) < 0;
  });
}

bool IsRegisteredObject(IConsoleObject* Object) { return Object && !(Object->GetFlags() & ECVF_Unregistered); }

// A command line ending inside an open quote.
bool EndsInsideQuote(const FString& Line) {
  const TArray<FQD_ConsoleToken> Tokens = TokenizeCommandLine(Line);
  return !Tokens.empty() && !Tokens.back().bClosed;
}

// Help and parameter defaults of the native-defaults file, where the function has none.
void ApplyNativeDefaults(FQD_ConsoleCommandInfo& Info, const FJsonObject* Defaults) {
  if (!Defaults || !Info.Function) return;
  const FString Path = Info.Function->GetPathName();
  FString Text;
  // Keys are the function's path name plus ".Help" or "." and the argument's name. Text the
  // function already carries is never replaced.
  if (Info.Help.IsEmpty() && Defaults->TryGetStringField(*(Path + ".Help"), Text)) Info.Help = Text;
  for (FQD_ConsoleArgumentInfo& Argument : Info.Arguments) {
    if (!Argument.Default && Defaults->TryGetStringField(*(Path + "." + Argument.Name), Text)) Argument.Default = Text;
  }
}

// Walks from the object's own class up to the root, so the most derived version of a function is
// met first. Own spans one object and drops the overridden versions; Seen spans all receivers and
// only marks repeats, which stay in the catalogue as shadowed rows.
void AddExecFunctions(UObject* Object, TArray<FQD_ConsoleCommandInfo>& Catalogue, const FJsonObject* Defaults,
                      TSet<FString>& Seen) {
  if (!IsValid(Object)) return;
  if (const auto* Actor = Cast<AActor>(Object); Actor && Actor->IsActorBeingDestroyed()) return;
  TSet<FString> Own;  // an override is one function
  for (const UClass* Class = Object->GetClass(); Class; Class = Class->GetSuperClass()) {
    for (const auto& [Name, Function] : Class->GetOwnFunctions()) {
      if (!Function || !Function->HasAnyFunctionFlags(FUNC_Exec)) continue;
      const FString Key = Name.ToString().ToLower();
      if (!Own.insert(Key).second) continue;
      FQD_ConsoleCommandInfo Info = DescribeFunction(Function);
      ApplyNativeDefaults(Info, Defaults);
      // Must be read before Key goes into Seen, or each function would shadow itself.
      Info.bShadowed = Seen.contains(Key);
      Seen.insert(Key);
      Catalogue.push_back(std::move(Info));
    }
  }
}

// A description whose function no receiver of the player offers any more.
bool IsUnreachableFunction(APlayerController* Player, const FQD_ConsoleCommandInfo& Info) {
  // Descriptions without a function, such as console objects, do not depend on a receiver and so
  // never count as unreachable.
  if (!Info.Function) return false;
  const UQD_ConsoleCommandBuilder* Declaration = Info.Declaration.Get();
  // The declared class, if there is one, is passed on so that the search for a receiver can take
  // it into account.
  return !FindReceiver(Player, Info.Function, Declaration ? Declaration->ExecClass : nullptr);
}
}  // namespace

// ---- Catalogue ------------------------------------------------------------------------------

void UQD_ConsoleSubsystem::BuildNativeCatalogue(APlayerController* Player,
                                               TArray<FQD_ConsoleCommandInfo>& Catalogue) const {
  // Four passes fill the list, and their order decides who owns a name: Exec functions, console
  // objects, auto-complete entries, then declared commands. The last two add a row only for a name
  // that has no unshadowed row yet.
  Catalogue.clear();
  if (!IsValid(Player) || Player->IsActorBeingDestroyed()) return;
  const TSharedPtr<FJsonObject> Defaults = GetNativeDefaults();
  TSet<FString> Seen;
  // The order of the receivers sets the precedence: the first one to offer a name keeps it, and
  // Seen marks the same name on later receivers as shadowed.
  for (UObject* Receiver : GetReceivers(Player)) AddExecFunctions(Receiver, Catalogue, Defaults.get(), Seen);

  // One name can have several rows, one per receiver, hence a list of indexes. Indexes are used
  // because pointers into Catalogue would break when it grows.
  TMap<FString, TArray<int32>> ExecIndex;
  for (int32 Index = 0; Index < Num(Catalogue); ++Index) ExecIndex[Catalogue[Index].Name.ToLower()].push_back(Index);

  // Console objects win over Exec functions of their name.
  const UQD_ConsoleRegistry* Registry = UQD_ConsoleRegistry::GetIfExists();
  TArray<std::pair<FString, IConsoleObject*>> Objects;
  IConsoleManager::Get().ForEachConsoleObject(
      [&Objects](const char* Name, IConsoleObject* Object) { Objects.emplace_back(FString(Name), Object); });
  for (const auto& [Name, Object] : Objects) {
    if (!IsRegisteredObject(Object)) continue;
    // Objects whose names the registry claims as its own are not described here; the passes below
    // can still list them.
    if (Registry && Registry->IsRegisteredObjectName(Name)) continue;
    const auto Shadowed = ExecIndex.find(Name.ToLower());
    if (Shadowed != ExecIndex.end()) {
      // Every Exec row of this name is marked, including the one that had been the winner, so only
      // the console object remains for the name lookups.
      for (int32 Index : Shadowed->second) Catalogue[Index].bShadowed = true;
    }
    Catalogue.push_back(DescribeConsoleObject(Name, Object));
  }

  TArray<FAutoCompleteCommand> AutoComplete;
  AddShowFlagSuggestions(AutoComplete);
  // Maps each lower-cased name to its unshadowed row. emplace keeps the first row if a name occurs
  // twice.
  TMap<FString, int32> Names;
  for (int32 Index = 0; Index < Num(Catalogue); ++Index) {
    if (!Catalogue[Index].bShadowed) Names.emplace(Catalogue[Index].Name.ToLower(), Index);
  }
  for (const FAutoCompleteCommand& Entry : AutoComplete) {
    if (Entry.Desc == ">" || Entry.Command.TrimStartAndEnd().IsEmpty() || EndsInsideQuote(Entry.Command)) continue;
    const TArray<FQD_ConsoleToken> Tokens = TokenizeCommandLine(Entry.Command);
    if (Tokens.empty()) continue;
    // The first token is the command and the second a possible value: "Foo Bar" leads to the row
    // "Foo" and may add the option "Bar" to it.
    const FString& First = Tokens[0].Text;
    auto Found = Names.find(First.ToLower());
    int32 Index = 0;
    if (Found != Names.end()) {
      Index = Found->second;
    } else {
      // No row has this name yet, so the command is resolved and gets one, unless nothing could
      // run it.
      FQD_ConsoleCommandInfo Described = ResolveCommand(Player, First);
      if (IsUnreachableFunction(Player, Described)) continue;
      const UQD_ConsoleCommandBuilder* Declaration = Described.Declaration.Get();
      // A declared command with neither an Exec class nor a handler, typed under a name other than
      // its ExecName, is listed only while a console object is registered under that ExecName.
      if (Declaration && !Declaration->ExecClass && !Declaration->HandlerClass &&
          !QD::Ascii::Equals(First, Described.ExecName) &&
          !IsRegisteredObject(IConsoleManager::Get().FindConsoleObject(Described.ExecName))) {
        continue;
      }
      Described.Name = First;
      Index = Num(Catalogue);
      Catalogue.push_back(std::move(Described));
      Names.emplace(First.ToLower(), Index);
    }
    // Taken only after the push_back above, which may move the array and would leave an earlier
    // reference dangling.
    FQD_ConsoleCommandInfo& E = Catalogue[Index];
    if (Num(Tokens) > 1) {
      // The entry shows that the command takes something, but nothing describes what, so one
      // rest-of-line argument stands in. Reflected functions, variables and declared commands have
      // a description of their own and are left as they are.
      if (E.Arguments.empty() && !E.bReflected && !E.bConsoleVariable && !E.Declaration.Get()) {
        FQD_ConsoleArgumentInfo Rest;
        Rest.Name = "Arguments";
        Rest.Type = "FString";
        Rest.bRestOfLine = true;
        E.Arguments.push_back(Rest);
      }
      const FString& Second = Tokens[1].Text;
      // Only an entry of exactly two tokens, for a command with a single non-enum argument, yields
      // a value. "Foo A" and "Foo B" thus become two options of one row, while "Foo A B" adds no
      // option.
      if (Num(Tokens) == 2 && !Second.IsEmpty() && Num(E.Arguments) == 1 && !E.Arguments[0].Enum) {
        FQD_ConsoleArgumentInfo& Argument = E.Arguments[0];
        const UQD_ConsoleArgumentBuilder* Spec = Argument.Declaration.Get();
        // An argument with a provider gets its values from there when asked, so fixed entries are
        // not mixed in.
        const bool bProvided = Spec && (Spec->ValueProvider.Get() || Spec->ExampleProvider.Get());
        const bool bListed = std::any_of(Argument.Options.begin(), Argument.Options.end(),
                                         [&](const FQD_ConsoleOption& O) { return QD::Ascii::Equals(O.Value, Second); });
        if (!bProvided && !bListed) {
          FQD_ConsoleOption Option;
          Option.Value = Option.Label = Second;
          Option.Detail = Entry.Desc;
          Argument.Options.push_back(std::move(Option));
        }
      }
    } else if (E.Help.IsEmpty()) {
      // An entry that is just the command's name carries only help text, and the first non-empty
      // text wins.
      E.Help = Entry.Desc;
    }
  }

  // The project's declared commands under the names they are typed with.
  if (!Registry) return;
  // Holds the names already on offer. It grows in the loop below, so an alias shared by two
  // declarations is listed once.
  TSet<FString> Listed;
  for (const FQD_ConsoleCommandInfo& Info : Catalogue) {
    if (!Info.bShadowed) Listed.insert(Info.Name.ToLower());
  }
  for (const UQD_ConsoleCommandBuilder* Command : Registry->Commands) {
    if (!Command || Command->bInvalid) continue;
    // A declaration for a console object is offered only while that object is registered.
    if (Command->IsConsoleObjectEntry() &&
        !IsRegisteredObject(IConsoleManager::Get().FindConsoleObject(Command->TargetName))) {
      continue;
    }
    TArray<FString> CommandNames = Command->Aliases;
    const bool bAliasName = std::any_of(Command->Aliases.begin(), Command->Aliases.end(),
                                        [&](const FString& Alias) { return QD::Ascii::Equals(Alias, Command->CommandName); });
    // Without a handler, a command named like its target brings no new name, so only its aliases
    // are added.
    const bool bTargetName = !Command->HandlerClass && QD::Ascii::Equals(Command->CommandName, Command->TargetName);
    if (!bAliasName && !bTargetName) CommandNames.push_back(Command->CommandName);
    for (const FString& Name : CommandNames) {
      if (Listed.contains(Name.ToLower())) continue;
      FQD_ConsoleCommandInfo Described = ResolveCommand(Player, Name);
      if (IsUnreachableFunction(Player, Described)) continue;
      // The description may carry the target's name; the row must show the name the user types,
      // since lookups and insertion use it.
      Described.Name = Name;
      Listed.insert(Name.ToLower());
      Catalogue.push_back(std::move(Described));
    }
  }
}

// Returns a copy of the unshadowed row, or an empty description for an unknown name. The index is
// filled when RefreshInput rebuilds the catalogue, so the answer is as old as the last rebuild.
FQD_ConsoleCommandInfo UQD_ConsoleSubsystem::FindCatalogueEntry(const FString& Name) const {
  const auto It = CatalogueNameIndex.find(Name.ToLower());
  if (It == CatalogueNameIndex.end() || !IsValidIndex(NativeCatalogue, It->second)) return {};
  return NativeCatalogue[It->second];
}

// ---- Input ----------------------------------------------------------------------------------

void UQD_ConsoleSubsystem::SetInput(const FString& Text, int32 Caret) {
  // The shortened text fits the limit, so the nested call takes the normal path. The hint has to
  // be set after it, because RefreshInput clears Hint and bHintError.
  if (Text.Len() > QD_ConsoleLimits::MaxLineLength) {
    const FString Kept = LeftOnCharacterBoundary(Text, QD_ConsoleLimits::MaxLineLength);
    SetInput(Kept, std::min(Caret, Kept.Len()));
    Hint = TruncatedHint;
    bHintError = true;
    return;
  }
  // The old value is put back at the end instead of false, so a nested call does not lift the
  // outer call's guard. While the flag is set, HandleInputTextChanged ignores changes reported by
  // the widget.
  const bool bWasUpdating = bUpdatingInput;
  bUpdatingInput = true;
  // Moving only the caret keeps the history selection; a changed text ends it.
  if (Text != Input && SelectedHistoryId) SelectedHistoryId.reset();
  Input = Text;
  CaretPosition = std::clamp(Caret, 0, Input.Len());
  if (UQD_ConsoleInput* Line = InputWidget.Get()) {
    Line->SetTextFromConsole(Input, CaretPosition);
    if (UGameViewportSubsystem* Viewport = UGameViewportSubsystem::Get(GetLocalPlayer())) Viewport->SetKeyboardFocus(Line);
  }
  // Ends a running Tab cycle, so the next acceptance starts from this new text.
  bSuggestionAccepted = false;
  RefreshInput();
  bUpdatingInput = bWasUpdating;
}

void UQD_ConsoleSubsystem::HandleInputTextChanged(const FString& Text, int32 Caret) {
  if (!bVisible || bUpdatingInput) return;
  // A report that repeats the current state is dropped, which keeps an accepted suggestion and its
  // cycle intact.
  if (Text == Input && Caret == CaretPosition) return;
  if (Text.Len() > QD_ConsoleLimits::MaxLineLength) {
    // SetInput also writes the shortened text back into the widget, which would otherwise go on
    // showing the long one.
    SetInput(Text, Caret);
    return;
  }
  if (Text != Input) SelectedHistoryId.reset();
  Input = Text;
  CaretPosition = std::clamp(Caret, 0, Input.Len());
  bSuggestionAccepted = false;
  // Several edits in one frame make one refresh.
  ScheduleOnce(&UQD_ConsoleSubsystem::PendingRefresh, "DeveloperConsoleInputRefresh", 0.0,
               &UQD_ConsoleSubsystem::RunInputRefresh);
}

// Derives all assistance state from Input and CaretPosition and returns the clamped caret. It runs
// at once and cancels a pending refresh, since that would only repeat the work.
int32 UQD_ConsoleSubsystem::RefreshInput() {
  // 1. Start over.
  CancelScheduled(&UQD_ConsoleSubsystem::PendingRefresh);
  VisibleEntries.clear();
  Selected.reset();
  ++SuggestionsRevision;
  // An empty ActiveCommand also tells GetSuggestionInsertText that a command name, not an
  // argument, is being completed.
  ActiveCommand.Empty();
  ActiveArgument.Empty();
  Hint.Empty();
  HelpCommand.Empty();
  HelpArguments.Empty();
  HelpDescription.Empty();
  bHintError = false;
  CaretPosition = std::clamp(CaretPosition, 0, Input.Len());
  // An empty range at the caret: if no token is found there, an accepted suggestion is inserted
  // and replaces nothing.
  ActiveTokenStart = ActiveTokenEnd = CaretPosition;
  bSuggestingCommands = true;

  // 2.
  APlayerController* Player = GetPlayerController();
  // Everything has been reset by now, so an empty line or a missing player shows no suggestions
  // and no help.
  if (Input.IsEmpty() || !Player) return CaretPosition;

  // 3. The catalogue, rebuilt when what it was built for changed.
  APawn* Pawn = Player->GetPawn();
  const UClass* ControllerClass = Player->GetClass();
  const UClass* PawnClass = Pawn ? Pawn->GetClass() : nullptr;
  const UClass* CheatClass = Player->CheatManager ? Player->CheatManager->GetClass() : nullptr;
  // Classes are compared, not instances: a respawned pawn of the same class keeps the catalogue,
  // while a different pawn class or a newly created cheat manager rebuilds it.
  if (!bCatalogueBuilt || CatalogueWorld.Get() != Player->GetWorld() || CatalogueControllerClass != ControllerClass ||
      CataloguePawnClass != PawnClass || CatalogueCheatClass != CheatClass) {
    BuildNativeCatalogue(Player, NativeCatalogue);
    bCatalogueBuilt = true;
    CatalogueWorld = Player->GetWorld();
    CatalogueControllerClass = ControllerClass;
    CataloguePawnClass = PawnClass;
    CatalogueCheatClass = CheatClass;
    // Both lists refer to rows of the old catalogue and must be rebuilt with it. Clearing the
    // provider key makes the value options be collected again from the new rows.
    CatalogueNameIndex.clear();
    CommandOptions.clear();
    ProviderCacheKey.reset();
    CommandOptions.reserve(NativeCatalogue.size());
    for (int32 Index = 0; Index < Num(NativeCatalogue); ++Index) {
      const FQD_ConsoleCommandInfo& Entry = NativeCatalogue[Index];
      // Shadowed rows are left out of the index but still become options below, with a status that
      // says so.
      if (!Entry.bShadowed) CatalogueNameIndex.emplace(Entry.Name.ToLower(), Index);
      FQD_ConsoleOption Option;
      Option.Value = Option.Label = Entry.Name;
      Option.Detail = MakeUsageText(Entry);
      Option.Origin = Entry.Origin;
      // The first matching case wins, so a shadowed server command is reported as shadowed.
      const char* Route = Entry.bShadowed ? "shadowed by earlier receiver"
                          : Entry.bServer ? "Server"
                          : (Entry.bConsoleVariable || Entry.bReflected) ? "Local"
                                                                        : "Command-defined";
      Option.Status = Entry.Owner + " | " + Route;
      CommandOptions.push_back(std::move(Option));
    }
    StableSortByLabel(CommandOptions);
  }

  // 4. The token under the caret.
  const TArray<FQD_ConsoleToken> Tokens = TokenizeCommandLine(Input);
  // Num(Tokens) stands for a new token after the last one. In "Foo " with the caret at 4, "Foo"
  // ends at 3, so A stays 1 and the first argument is being started.
  int32 A = Num(Tokens);
  for (int32 Index = 0; Index < Num(Tokens); ++Index) {
    // The end is inclusive, so a caret directly behind a token still edits it: in "Foo Ba" with
    // the caret at 6, token 1 spans 4 to 6 and the prefix is "Ba".
    if (Tokens[Index].Start <= CaretPosition && CaretPosition <= Tokens[Index].End) {
      A = Index;
      ActiveTokenStart = Tokens[Index].Start;
      ActiveTokenEnd = Tokens[Index].End;
      break;
    }
  }
  TypedPrefix = Input.Mid(ActiveTokenStart, CaretPosition - ActiveTokenStart);
  // Option values carry no quotes of the command line, so a half-typed quoted argument matches
  // only once its quotes are removed.
  TypedPrefix.erase(std::remove(TypedPrefix.begin(), TypedPrefix.end(), '"'), TypedPrefix.end());

  // F points into E.Arguments, and step 9 still reads it, so E must live until the end of the
  // function and must not be changed once F is set.
  const FQD_ConsoleArgumentInfo* F = nullptr;
  FQD_ConsoleCommandInfo E;
  if (A != 0 && !Tokens.empty()) {
    // 6. The command being typed.
    bSuggestingCommands = false;
    ActiveCommand = Tokens[0].Text;
    const auto Found = CatalogueNameIndex.find(ActiveCommand.ToLower());
    const bool bFound = Found != CatalogueNameIndex.end();
    if (bFound) {
      // Works on a copy, which may gain an argument depending on the tokens, so the catalogue row
      // stays unchanged.
      E = AddServerFlagArgument(NativeCatalogue[Found->second], Tokens);
    } else {
      // With no description to name the argument, its position on the line is shown instead.
      ActiveArgument = FString::FromInt(A);
    }
    // 7. The argument under the caret, and whether the providers are asked again.
    F = bFound && IsValidIndex(E.Arguments, A - 1) ? &E.Arguments[A - 1] : nullptr;
    FQD_ConsoleValueContext Context;
    UQD_ConsoleValueProvider* VP = nullptr;
    UQD_ConsoleValueProvider* EP = nullptr;
    bool bRefresh = false;
    FString Key;
    if (F) {
      Context = MakeValueContext(Player, E, Tokens, A - 1);
      Context.Input = TypedPrefix;
      const UQD_ConsoleArgumentBuilder* Spec = F->Declaration.Get();
      const UQD_ConsoleRegistry* Registry = UQD_ConsoleRegistry::GetIfExists();
      if (Spec && Registry) {
        VP = Registry->FindProvider(Spec->ValueProvider.Get());
        EP = Registry->FindProvider(Spec->ExampleProvider.Get());
      }
      // The key holds the text before the active token, plus the typed part only if a provider
      // filters by it. For "Foo Ba" it is "Foo |local", which typing on does not change, so the
      // options are kept and merely filtered in step 9; with a filtering provider it is "Foo
      // Ba|local".
      Key = Input.Left(ActiveTokenStart);
      if ((VP && VP->bFilterByInput) || (EP && EP->bFilterByInput)) Key += TypedPrefix;
      Key += Context.bRemoteValues ? "|remote" : "|local";
      TOptional<float> Interval;
      // The value provider's interval takes precedence; the example provider's counts only when
      // there is no value provider.
      if (VP) Interval = VP->RefreshSeconds;
      else if (EP) Interval = EP->RefreshSeconds;
      APlayerController* QueryPlayer = Context.Player.Get();
      const UObject* QueryPawn = QueryPlayer ? QueryPlayer->GetPawn() : nullptr;
      // Cached options are kept only for the same key, player and pawn, and no longer than the
      // interval. Without an interval, age does not matter.
      const bool bReuse = ProviderCacheKey && QD::Ascii::Equals(*ProviderCacheKey, Key) &&
                          CachedQueryPlayer.Get() == QueryPlayer && CachedPawn.Get() == QueryPawn &&
                          (!Interval || (LastProviderCallTime && GetClockSeconds() - *LastProviderCallTime <= *Interval));
      bRefresh = !bReuse;
    } else {
      // No argument here: nothing to reuse.
      bRefresh = true;
      Key = Input.Left(ActiveTokenStart) + "|local";
    }
    if (bRefresh) ValueOptions.clear();

    // 8. Help and values.
    if (bFound) {
      HelpCommand = E.Name;
      HelpArguments = MakeUsageText(E);
      HelpDescription = E.Help;
      if (F) {
        ActiveArgument = F->Name;
        if (bRefresh) {
          ValueOptions = F->Options;
          // The default is offered even if neither the declaration nor the enum lists it. An empty
          // default keeps its empty Value but gets a label that can be seen.
          if (F->Default && std::none_of(ValueOptions.begin(), ValueOptions.end(), [&](const FQD_ConsoleOption& O) {
                return QD::Ascii::Equals(O.Value, *F->Default);
              })) {
            FQD_ConsoleOption Option;
            Option.Value = *F->Default;
            Option.Label = F->Default->IsEmpty() ? FString("Default (empty)") : *F->Default;
            Option.Detail = "Default";
            ValueOptions.push_back(std::move(Option));
          }
        }
      }
      if (bRefresh) {
        ProviderCacheKey = Key;
        CachedQueryPlayer = Context.Player;
        APlayerController* QueryPlayer = Context.Player.Get();
        CachedPawn = QueryPlayer ? static_cast<UObject*>(QueryPlayer->GetPawn()) : nullptr;
        LastProviderCallTime = GetClockSeconds();
        if (F) {
          for (UQD_ConsoleValueProvider* Provider : {VP, EP}) {
            if (!Provider) continue;
            TArray<FQD_ConsoleOption> Offered;
            {
              // The scope covers both provider calls and ends with this block, before the results
              // are processed.
              FQD_ConsoleProviderPlayerScope Scope(Provider, Context.Player.Get());
              ++ProviderCalls;
              Offered = Provider->Complete(Context);
              // The provider has more to come, so another refresh is scheduled; RefreshSuggestions
              // drops the cache key, which makes the provider be asked again.
              if (Provider->IsRefreshPending(Context)) ScheduleSuggestionRefresh();
            }
            for (FQD_ConsoleOption& Option : Offered) {
              Option.Provider = Provider->GetClass();
              // Sorting and matching both use the label, so it falls back to the value.
              if (Option.Label.IsEmpty()) Option.Label = Option.Value;
              ValueOptions.push_back(std::move(Option));
            }
          }
        }
        if (F && F->bNumeric) {
          // Numbers keep the order in which they were offered, since sorting by text would put
          // "10" before "2". Of equal values the first survives, so a declared option wins over a
          // provider's.
          TArray<FQD_ConsoleOption> Unique;
          for (FQD_ConsoleOption& Option : ValueOptions) {
            if (std::none_of(Unique.begin(), Unique.end(),
                             [&](const FQD_ConsoleOption& U) { return QD::Ascii::Equals(U.Value, Option.Value); })) {
              Unique.push_back(std::move(Option));
            }
          }
          ValueOptions = std::move(Unique);
        } else {
          StableSortByLabel(ValueOptions);
        }
      }
    }
  }

  // 9. The visible list: the typed value, then 27 buckets of destination, resolution and match.
  const TArray<FQD_ConsoleOption>& Source = GetSource();
  const bool bNumeric = F && F->bNumeric;
  // The whole token, unlike TypedPrefix, which stops at the caret: with the caret inside "125"
  // after the 1, the entry to keep is still "125".
  const FString ActiveText = Input.Mid(ActiveTokenStart, ActiveTokenEnd - ActiveTokenStart);
  bool bTypedEntry = false;
  if (bNumeric && !ActiveText.IsEmpty()) {
    TypedValueEntry = FQD_ConsoleOption();
    TypedValueEntry.Value = TypedValueEntry.Label = ActiveText;
    TypedValueEntry.Detail = "Keep typed value";
    bTypedEntry = true;
    // Placed first and so preselected, which means that accepting does not swap the typed number
    // for a suggested one. The false flag makes GetSuggestion return TypedValueEntry, and the
    // index is not used.
    VisibleEntries.push_back({0, false});
  }
  TArray<TArray<int32>> Buckets(27);
  for (int32 Index = 0; Index < Num(Source); ++Index) {
    const FQD_ConsoleOption& Option = Source[Index];
    if (bNumeric) {
      if (bTypedEntry && QD::Ascii::Equals(Option.Value, TypedValueEntry.Value)) continue;
      const bool bDefault = F->Default && QD::Ascii::Equals(Option.Value, *F->Default);
      // Numeric options are not filtered by the typed text; the default comes first, then the rest
      // in source order.
      Buckets[bDefault ? 0 : 1].push_back(Index);
      continue;
    }
    // With nothing typed, all options pass with the same quality, so only destination and
    // resolution rank them.
    int32 Quality = 2;
    if (!TypedPrefix.IsEmpty()) {
      if (!ContainsIgnoringCase(Option.Value, TypedPrefix) && !ContainsIgnoringCase(Option.Label, TypedPrefix)) continue;
      if (QD::Ascii::Equals(Option.Value, TypedPrefix) || QD::Ascii::Equals(Option.Label, TypedPrefix)) Quality = 0;
      else if (StartsWithIgnoringCase(Option.Value, TypedPrefix) || StartsWithIgnoringCase(Option.Label, TypedPrefix))
        Quality = 1;
    }
    // Destination weighs most, then resolution, then match quality (0 exact, 1 prefix, 2
    // elsewhere); lower buckets come first. Quality 1, resolution 2 and destination 1 give 1 + 6 +
    // 9 = 16. Within a bucket the source order remains.
    const int32 Bucket = Quality + 3 * static_cast<int32>(Option.Resolution) + 9 * static_cast<int32>(Option.Destination);
    Buckets[std::clamp(Bucket, 0, 26)].push_back(Index);
  }
  for (const TArray<int32>& Bucket : Buckets) {
    for (int32 Index : Bucket) VisibleEntries.push_back({Index, true});
  }

  // 10.
  if (SelectedHistoryId) {
    VisibleEntries.clear();
  } else if (!VisibleEntries.empty()) {
    Selected = 0;
  }
  return CaretPosition;
}

bool UQD_ConsoleSubsystem::HandleInputKey(const FKeyEvent& KeyEvent) {
  const FKey& Key = KeyEvent.Key;
  // Swallowed without effect, so that it does not reach other handlers.
  if (Key == EKeys::Tab && KeyEvent.bShift) return true;
  const bool bActsOnSuggestions = Key == EKeys::Tab || Key == EKeys::Enter || Key == EKeys::Up || Key == EKeys::Down;
  // An edit in this frame may still wait for its refresh; without this, the key would act on
  // suggestions for the previous text.
  if (bActsOnSuggestions && PendingRefresh.IsValid()) RefreshInput();
  if (Key == EKeys::Tab) {
    if (GetSuggestionCount() > 0) {
      AcceptSuggestion(true);
      const TArray<FQD_ConsoleToken> Tokens = TokenizeCommandLine(Input);
      const UQD_ConsoleRegistry* Registry = UQD_ConsoleRegistry::GetIfExists();
      const UQD_ConsoleCommandBuilder* Command = Registry && !Tokens.empty() ? Registry->FindByName(Tokens[0].Text) : nullptr;
      // For declared commands, Tab also moves on to the next argument. Token 0 is the command, so
      // Index < Num(ArgumentNames) means another argument follows: with one argument, completing
      // the command adds a space and completing the argument does not.
      for (int32 Index = 0; Command && Index < Num(Tokens); ++Index) {
        if (Tokens[Index].Start != ActiveTokenStart) continue;
        if (Index < Num(Command->ArgumentNames)) {
          if (Index == Num(Tokens) - 1) {
            // This space is not part of TypedBeforeAccept, so the next Tab rebuilds the line
            // without it and spaces do not pile up.
            Input.insert(static_cast<std::size_t>(CaretPosition), " ");
            ++CaretPosition;
          } else {
            CaretPosition = Tokens[Index + 1].End;
          }
        }
        break;
      }
    }
    return true;
  }
  if (Key == EKeys::Enter) {
    SubmitInput(KeyEvent.bCtrl);
    return true;
  }
  if (Key == EKeys::Escape) {
    // A refresh still pending would bring the list back right after it was dismissed. The first
    // Escape hides the list and the next one closes the console.
    CancelScheduled(&UQD_ConsoleSubsystem::PendingRefresh);
    if (GetSuggestionCount() == 0) {
      Close();
    } else {
      VisibleEntries.clear();
      Selected.reset();
    }
    return true;
  }
  if (Key == EKeys::Up || Key == EKeys::Down) {
    const int32 Step = Key == EKeys::Up ? -1 : 1;
    const int32 Count = GetSuggestionCount();
    if (Selected && !SelectedHistoryId && Count > 0) {
      // Count is added so that the sum stays positive: with 5 entries, Up from entry 0 gives (5 +
      // 0 - 1) % 5 = 4.
      Selected = (Count + *Selected + Step) % Count;
      return true;
    }
    if (History.empty()) return true;
    // -1 means that no history entry is shown. Up then takes entry 0 and later moves to higher
    // indexes until it stops at the last; Down goes back.
    int32 Current = -1;
    for (int32 Index = 0; SelectedHistoryId && Index < Num(History); ++Index) {
      if (QD::Ascii::Equals(History[Index].Id, *SelectedHistoryId)) Current = Index;
    }
    if (Step < 0) {
      SelectHistory(History[Current < 0 ? 0 : std::min(Current + 1, Num(History) - 1)].Id);
    } else if (Current >= 1) {
      SelectHistory(History[Current - 1].Id);
    } else if (SelectedHistoryId) {
      // Down from entry 0 leaves the history and restores the line typed before it was entered.
      const FString Typed = TypedBeforeHistory;
      SetInput(Typed, Typed.Len());
      SelectedHistoryId.reset();
    }
    // Setting the line may have filled the list again; it is cleared so that the next arrow key
    // stays in the history.
    VisibleEntries.clear();
    Selected.reset();
    return true;
  }
  return false;
}

// ---- Suggestions ----------------------------------------------------------------------------

FQD_ConsoleOption UQD_ConsoleSubsystem::GetSuggestion(int32 Index) const {
  // An index out of range gives an empty option, so callers need no check of their own.
  if (!IsValidIndex(VisibleEntries, Index)) return FQD_ConsoleOption();
  const FVisibleEntry& Entry = VisibleEntries[Index];
  if (!Entry.bFromSource) return TypedValueEntry;
  const TArray<FQD_ConsoleOption>& Source = GetSource();
  return IsValidIndex(Source, Entry.SourceIndex) ? Source[Entry.SourceIndex] : FQD_ConsoleOption();
}

FString UQD_ConsoleSubsystem::GetSuggestionInsertText(int32 Index) const {
  const FString Value = GetSuggestion(Index).Value;
  // Arguments are quoted for the command line; a command name is inserted as it is.
  return ActiveCommand.IsEmpty() ? Value : QuoteArgument(Value);
}

void UQD_ConsoleSubsystem::AcceptSuggestion(bool bCycle) {
  if (!Selected || !IsValidIndex(VisibleEntries, *Selected)) return;
  SelectedHistoryId.reset();
  // The first acceptance saves the typed line and takes the selected entry as it is; only repeated
  // calls with bCycle advance, wrapping at the end.
  if (!bSuggestionAccepted) {
    TypedBeforeAccept = Input;
  } else if (bCycle) {
    Selected = (*Selected + 1) % Num(VisibleEntries);
  }
  const FString Text = GetSuggestionInsertText(*Selected);
  const int32 Start = std::min(ActiveTokenStart, TypedBeforeAccept.Len());
  // Always built from the saved line, so cycling replaces the previous suggestion. "Foo Ba" with
  // the token at 4 to 6 becomes "Foo Bar", then "Foo Baz", and the caret goes to 4 + 3 = 7.
  // RefreshInput is not called, because it would replace the list and the token range that the
  // cycle relies on.
  Input = TypedBeforeAccept.Left(Start) + Text + TypedBeforeAccept.Mid(std::min(ActiveTokenEnd, TypedBeforeAccept.Len()));
  bSuggestionAccepted = true;
  CaretPosition = ActiveTokenStart + Text.Len();
  // No input widget is bound in this build: the view mirrors Input and the caret.
}

// Rebuilds the context from the current line, with the same server-flag step as RefreshInput, so
// that argument names and positions agree. An unknown or empty command gives an empty context.
FQD_ConsoleValueContext UQD_ConsoleSubsystem::GetValueContext() const {
  const auto Found = CatalogueNameIndex.find(ActiveCommand.ToLower());
  if (ActiveCommand.IsEmpty() || Found == CatalogueNameIndex.end()) return FQD_ConsoleValueContext();
  const TArray<FQD_ConsoleToken> Tokens = TokenizeCommandLine(Input);
  const FQD_ConsoleCommandInfo Info = AddServerFlagArgument(NativeCatalogue[Found->second], Tokens);
  int32 K = -1;
  for (int32 Index = 0; Index < Num(Info.Arguments); ++Index) {
    if (QD::Ascii::Equals(Info.Arguments[Index].Name, ActiveArgument)) {
      K = Index;
      break;
    }
  }
  FQD_ConsoleValueContext Context = MakeValueContext(GetPlayerController(), Info, Tokens, K);
  // No argument of this name was found, so no parameter class may be reported.
  if (K < 0) Context.ParameterClass = nullptr;
  return Context;
}

void UQD_ConsoleSubsystem::ScheduleSuggestionRefresh() {
  if (!bVisible || bShuttingDown) return;
  ScheduleOnce(&UQD_ConsoleSubsystem::PendingSuggestionRefresh, "DeveloperConsoleSuggestionRefresh",
               SuggestionRefreshDelay, &UQD_ConsoleSubsystem::RefreshSuggestions);
}

void UQD_ConsoleSubsystem::RefreshSuggestions() {
  CancelScheduled(&UQD_ConsoleSubsystem::PendingSuggestionRefresh);
  if (!bVisible || bShuttingDown) return;
  TOptional<FString> Remembered;
  // Remembered by value, because the refreshed list can hold the same suggestion at another index.
  if (Selected) Remembered = GetSuggestion(*Selected).Value;
  // Without this, RefreshInput could reuse the cached options and not ask the providers again.
  ProviderCacheKey.reset();
  RefreshInput();
  // If the remembered value is gone from the new list, the selection made by RefreshInput stands.
  if (!Remembered) return;
  for (int32 Index = 0; Index < Num(VisibleEntries); ++Index) {
    if (QD::Ascii::Equals(GetSuggestion(Index).Value, *Remembered)) {
      Selected = Index;
      return;
    }
  }
}

// ---- Save slots -----------------------------------------------------------------------------

TArray<FQD_ConsoleOption> UQD_ConsoleSubsystem::GetSaveSlots(const FString& Folder) {
  if (bShuttingDown) return {};
  // Only one folder is cached. Asking for another starts over with no slots, and a scan of the old
  // folder ends unseen.
  if (!SaveSlots || !QD::Ascii::Equals(SaveSlots->Folder, Folder)) {
    SaveSlots = std::make_shared<FQD_ConsoleSaveSlotCache>();
    SaveSlots->Folder = Folder;
  }
  FQD_ConsoleSaveSlotCache& Cache = *SaveSlots;
  const double Now = GetClockSeconds();
  // A finished scan is collected before the age check, so its fresh time stops a new scan from
  // starting in the same call.
  if (Cache.Scan && Cache.Scan->Done.load(std::memory_order_acquire)) {
    Cache.Slots = std::move(Cache.Scan->Result);
    Cache.Scan.reset();
    Cache.LastScanTime = Now;
  }
  if (!Cache.Scan && (!Cache.LastScanTime || Now - *Cache.LastScanTime > SaveSlotRescanSeconds)) {
    Cache.LastScanTime = Now;
    Cache.Scan = std::make_shared<FQD_ConsoleSaveSlotCache::FScan>();
    // The job captures its own copies of the scan pointer and the folder and not this object, so
    // it does not depend on the subsystem's lifetime.
    GetConsoleStoragePipe().Launch([Scan = Cache.Scan, Folder] {
      Scan->Result = ListSaveSlots(Folder);
      Scan->Done.store(true, std::memory_order_release);
    });
  }
  if (Cache.Scan) {
    // Shown only for the first load of a folder, and never over a hint that is already set.
    if (!Cache.Slots && Hint.IsEmpty()) Hint = "Loading save slots...";
    // Repeated on each call while the scan runs, so the refreshes poll until Done is seen.
    // Meanwhile the old list, if there is one, is returned.
    ScheduleSuggestionRefresh();
  }
  return Cache.Slots ? *Cache.Slots : TArray<FQD_ConsoleOption>();
}

/*
 * Holds the console's per-user preferences on one shared settings object, and changes them through
 * setters that skip unchanged values and save the rest. Simple setters only update the cached
 * configuration; the favourite and group lists are flushed at once and then announced through two
 * signals. The signals have an explicit lifetime, and once they are destroyed the list stores do
 * nothing. The console shortcut is kept on the input command rather than here, so its functions
 * work through FQD_ConsoleCommands. The group helpers share one rule: a short run of digits is a
 * position, anything else is a name.
 */
#include "QD_ConsoleEditorSettings.h"

#include <algorithm>
#include <cmath>

#include "Core/Config.h"
#include "Object/PropertyConfig.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "QD_ConsoleCommands.h"

QD_IMPLEMENT_ENUM(EQD_ConsoleUIToggle, QDDeveloperConsole) {
  E.Value("None", 0);
  E.Value("History", 1);
  E.Value("Log", 2);
  E.Value("Common", 3);
  E.Value("Favourites", 4);
  E.Value("Maximize", 5);
  E.Value("AutoClose", 6);
  E.Value("AutoScroll", 7);
  E.Value("StateSummary", 8);
  E.Value("OverrideDefaultConsole", 9);
  E.Value("Groups", 10);
}

QD_IMPLEMENT_STRUCT(FQD_ConsoleCommandGroup, QDDeveloperConsole) {
  R.Property("Name", &FQD_ConsoleCommandGroup::Name);
  R.Property("Commands", &FQD_ConsoleCommandGroup::Commands);
}

QD_IMPLEMENT_CLASS(UQD_ConsoleEditorSettings, QDDeveloperConsole) {
  R.Config("EditorPerProjectUserSettings");
  // SavePreference writes only properties that carry CPF_Config, so a property registered without
  // it would be lost between sessions.
  constexpr uint64 Flags = CPF_Config | CPF_Edit;
  R.Property("bOverrideDefaultConsole", &UQD_ConsoleEditorSettings::bOverrideDefaultConsole, Flags | CPF_BlueprintVisible);
  R.Property("bShowHistory", &UQD_ConsoleEditorSettings::bShowHistory, Flags);
  R.Property("bShowLog", &UQD_ConsoleEditorSettings::bShowLog, Flags);
  R.Property("bShowGroups", &UQD_ConsoleEditorSettings::bShowGroups, Flags);
  R.Property("bShowFavourites", &UQD_ConsoleEditorSettings::bShowFavourites, Flags);
  R.Property("bShowCommon", &UQD_ConsoleEditorSettings::bShowCommon, Flags);
  R.Property("bShowStateSummary", &UQD_ConsoleEditorSettings::bShowStateSummary, Flags);
  R.Property("bAutoCloseOnExecute", &UQD_ConsoleEditorSettings::bAutoCloseOnExecute, Flags | CPF_BlueprintVisible);
  R.Property("bAutoCloseOnFocusLost", &UQD_ConsoleEditorSettings::bAutoCloseOnFocusLost, Flags | CPF_BlueprintVisible);
  R.Property("CommandFeedbackDuration", &UQD_ConsoleEditorSettings::CommandFeedbackDuration, Flags);
  R.Property("bMaximized", &UQD_ConsoleEditorSettings::bMaximized, Flags);
  R.Property("bAutoScrollToLatest", &UQD_ConsoleEditorSettings::bAutoScrollToLatest, Flags);
  R.Property("PanelHeight", &UQD_ConsoleEditorSettings::PanelHeight, Flags);
  R.Property("BackgroundOpacity", &UQD_ConsoleEditorSettings::BackgroundOpacity, Flags);
  R.Property("TarnwickState", &UQD_ConsoleEditorSettings::TarnwickState, Flags);
  R.Property("UnrealState", &UQD_ConsoleEditorSettings::UnrealState, Flags);
  R.Property("FavouriteCommands", &UQD_ConsoleEditorSettings::FavouriteCommands, Flags);
  R.Property("CommandGroups", &UQD_ConsoleEditorSettings::CommandGroups, Flags);
}

namespace {
// Null until CreateSignals and again after DestroySignals, so whoever calls OnFavouritesChanged or
// OnGroupsChanged must test the pointer.
std::unique_ptr<FQD_OnConsolePreferenceListChanged> GFavouritesChanged;
std::unique_ptr<FQD_OnConsolePreferenceListChanged> GGroupsChanged;
// Tells destroyed signals from signals not created yet: it starts false, and only DestroySignals
// sets it. Stores are therefore accepted before the first CreateSignals, just without a broadcast.
bool GSignalsGone = false;

// Finite values are clamped, others replaced: for the range 0 to 1, 1.5 gives 1 but NaN gives
// Fallback. The test is needed because std::clamp would pass NaN through.
float LimitOr(float Value, float Min, float Max, float Fallback) {
  return std::isfinite(Value) ? std::clamp(Value, Min, Max) : Fallback;
}

FString TrimBothEnds(const FString& Text) { return Text.TrimStartAndEnd(); }

// Nine digits at most keeps the number, up to 999999999, within int32. A run of ten digits counts
// as a name, both when searching and when validating.
bool IsShortDigitRun(const FString& Text) {
  return Text.Len() >= 1 && Text.Len() <= 9 && std::all_of(Text.begin(), Text.end(), [](char C) { return C >= '0' && C <= '9'; });
}

bool HasSpaceOrQuote(const FString& Text) {
  return std::any_of(Text.begin(), Text.end(), [](char C) {
    const unsigned char U = static_cast<unsigned char>(C);
    // Bytes from 0x80 up belong to multi-byte characters and are not tested, so no locale can take
    // one of them for a space.
    return C == '"' || (U < 0x80 && std::isspace(U));
  });
}
}  // namespace

// The class default object is the single instance, so code that calls Get shares the same values.
UQD_ConsoleEditorSettings* UQD_ConsoleEditorSettings::Get() {
  return StaticClass()->GetDefaultObject<UQD_ConsoleEditorSettings>();
}

FQD_OnConsolePreferenceListChanged* UQD_ConsoleEditorSettings::OnFavouritesChanged() { return GFavouritesChanged.get(); }
FQD_OnConsolePreferenceListChanged* UQD_ConsoleEditorSettings::OnGroupsChanged() { return GGroupsChanged.get(); }

// Existing signals are kept along with their subscribers, so a repeated call does no harm. It also
// lifts the block that DestroySignals put on the list stores.
void UQD_ConsoleEditorSettings::CreateSignals() {
  if (!GFavouritesChanged) GFavouritesChanged = std::make_unique<FQD_OnConsolePreferenceListChanged>();
  if (!GGroupsChanged) GGroupsChanged = std::make_unique<FQD_OnConsolePreferenceListChanged>();
  GSignalsGone = false;
}

// Pointers obtained earlier from OnFavouritesChanged or OnGroupsChanged dangle after this, so they
// must not be kept across it.
void UQD_ConsoleEditorSettings::DestroySignals() {
  GFavouritesChanged.reset();
  GGroupsChanged.reset();
  GSignalsGone = true;
}

bool UQD_ConsoleEditorSettings::AreSignalsGone() { return GSignalsGone; }

// The one mapping from toggle to field, used for both reading and writing. None and values outside
// the enum give null, which GetToggle reports as false and SetToggle ignores.
bool* UQD_ConsoleEditorSettings::FindToggle(EQD_ConsoleUIToggle Toggle) {
  switch (Toggle) {
    case EQD_ConsoleUIToggle::OverrideDefaultConsole: return &bOverrideDefaultConsole;
    case EQD_ConsoleUIToggle::History: return &bShowHistory;
    case EQD_ConsoleUIToggle::Log: return &bShowLog;
    case EQD_ConsoleUIToggle::Common: return &bShowCommon;
    case EQD_ConsoleUIToggle::Favourites: return &bShowFavourites;
    case EQD_ConsoleUIToggle::Groups: return &bShowGroups;
    case EQD_ConsoleUIToggle::StateSummary: return &bShowStateSummary;
    case EQD_ConsoleUIToggle::Maximize: return &bMaximized;
    case EQD_ConsoleUIToggle::AutoClose: return &bAutoCloseOnExecute;
    case EQD_ConsoleUIToggle::AutoScroll: return &bAutoScrollToLatest;
    case EQD_ConsoleUIToggle::None: break;
  }
  return nullptr;
}

bool UQD_ConsoleEditorSettings::GetToggle(EQD_ConsoleUIToggle Toggle) const {
  // The cast lets the const getter share FindToggle; the value is only read through it.
  const bool* Value = const_cast<UQD_ConsoleEditorSettings*>(this)->FindToggle(Toggle);
  return Value && *Value;
}

void UQD_ConsoleEditorSettings::SetToggle(EQD_ConsoleUIToggle Toggle, bool bValue) {
  bool* Property = FindToggle(Toggle);
  if (!Property || *Property == bValue) return;
  *Property = bValue;
  // Must cover the same toggles as FindToggle, since at() fails on a missing key. The names must
  // also match the registered property names, because SavePreference finds the field by comparing
  // them and would write nothing for a misspelt one.
  static const TMap<EQD_ConsoleUIToggle, FName> Names = {
      {EQD_ConsoleUIToggle::OverrideDefaultConsole, FName("bOverrideDefaultConsole")},
      {EQD_ConsoleUIToggle::History, FName("bShowHistory")},
      {EQD_ConsoleUIToggle::Log, FName("bShowLog")},
      {EQD_ConsoleUIToggle::Common, FName("bShowCommon")},
      {EQD_ConsoleUIToggle::Favourites, FName("bShowFavourites")},
      {EQD_ConsoleUIToggle::Groups, FName("bShowGroups")},
      {EQD_ConsoleUIToggle::StateSummary, FName("bShowStateSummary")},
      {EQD_ConsoleUIToggle::Maximize, FName("bMaximized")},
      {EQD_ConsoleUIToggle::AutoClose, FName("bAutoCloseOnExecute")},
      {EQD_ConsoleUIToggle::AutoScroll, FName("bAutoScrollToLatest")},
  };
  SavePreference(Names.at(Toggle), false);
}

void UQD_ConsoleEditorSettings::SetAutoCloseOnFocusLost(bool bValue) {
  if (bAutoCloseOnFocusLost == bValue) return;
  bAutoCloseOnFocusLost = bValue;
  SavePreference(FName("bAutoCloseOnFocusLost"), false);
}

void UQD_ConsoleEditorSettings::SetBackgroundOpacity(float Opacity) {
  // A non-finite value is ignored and the current opacity stays, unlike on reading, where it
  // becomes the default.
  if (!std::isfinite(Opacity)) return;
  const float Limited = std::clamp(Opacity, 0.f, 1.f);
  // Compared after clamping, so asking for 1.7 when the opacity is already 1 saves nothing.
  if (BackgroundOpacity == Limited) return;
  BackgroundOpacity = Limited;
  SavePreference(FName("BackgroundOpacity"), false);
}

void UQD_ConsoleEditorSettings::SetCommandFeedbackDuration(float Seconds) {
  if (!std::isfinite(Seconds)) return;
  // A duration of 0 is valid and turns the execution toast off.
  const float Limited = std::clamp(Seconds, 0.f, MaxCommandFeedbackDuration);
  if (CommandFeedbackDuration == Limited) return;
  CommandFeedbackDuration = Limited;
  SavePreference(FName("CommandFeedbackDuration"), false);
}

float UQD_ConsoleEditorSettings::GetBackgroundOpacity() const {
  // Limited again on reading, because a value loaded from the configuration does not pass through
  // the setter.
  return LimitOr(BackgroundOpacity, 0.f, 1.f, DefaultBackgroundOpacity);
}

float UQD_ConsoleEditorSettings::GetCommandFeedbackDuration() const {
  return LimitOr(CommandFeedbackDuration, 0.f, MaxCommandFeedbackDuration, MaxCommandFeedbackDuration);
}

// Writes out what earlier saves with bFlush false left in the cached configuration.
void UQD_ConsoleEditorSettings::FlushPreferences() { GConfig->Flush(GetClass()->GetConfigName().ToString()); }

// Without a flush only the named property is saved, or every config property if the name is None.
// With a flush every config property is saved whatever the name, and the name only decides which
// signal fires. So a changed Log toggle writes bShowLog alone, while a changed favourite list
// writes everything, flushes and broadcasts.
void UQD_ConsoleEditorSettings::SavePreference(FName Property, bool bFlush) {
  // Height and opacity are repaired in the object on every save, even one that names another
  // property, so a full save cannot write a non-finite or out-of-range value for them.
  PanelHeight = LimitOr(PanelHeight, MinPanelHeight, MaxPanelHeight, DefaultPanelHeight);
  BackgroundOpacity = LimitOr(BackgroundOpacity, 0.f, 1.f, DefaultBackgroundOpacity);
  const UClass* Class = GetClass();
  const FString ConfigName = Class->GetConfigName().ToString();
  const FString Section = Class->GetPathName();
  // The configuration keeps changes in memory until it is flushed, so a save without a flush
  // only changes the cached file.
  for (FProperty* P : Class->GetAllProperties()) {
    if (!P->HasAnyPropertyFlags(CPF_Config)) continue;
    if (!bFlush && !Property.IsNone() && P->GetFName() != Property) continue;
    SaveConfigProperty(P, P->ContainerPtrToValuePtr<void>(this), Section, ConfigName);
  }
  if (bFlush) GConfig->Flush(ConfigName);
  // Broadcast comes last, so a listener that reads the settings finds the new list already saved.
  // The pointer is null while no signals exist.
  if (Property == FName("FavouriteCommands") && GFavouritesChanged) GFavouritesChanged->Broadcast();
  if (Property == FName("CommandGroups") && GGroupsChanged) GGroupsChanged->Broadcast();
}

// Every field goes back to its default before LoadConfig, so a preference the configuration does
// not supply ends at its default and not at its last value in memory. The function itself raises
// neither list signal.
void UQD_ConsoleEditorSettings::ReloadPreferences() {
  bOverrideDefaultConsole = false;
  bShowHistory = false;
  bShowLog = false;
  bShowGroups = true;
  bShowFavourites = true;
  bShowCommon = true;
  bShowStateSummary = true;
  bAutoCloseOnExecute = true;
  bAutoCloseOnFocusLost = true;
  CommandFeedbackDuration = MaxCommandFeedbackDuration;
  bMaximized = false;
  bAutoScrollToLatest = true;
  PanelHeight = DefaultPanelHeight;
  BackgroundOpacity = DefaultBackgroundOpacity;
  TarnwickState = FQD_ConsoleStateCategories::All();
  UnrealState = FQD_ConsoleStateCategories();
  FavouriteCommands.clear();
  CommandGroups.clear();
  LoadConfig();
}

// ---- The console shortcut ----------------------------------------------------------------

namespace {
// Null when no command set is registered; the three shortcut functions each handle that case.
std::shared_ptr<FUICommandInfo> GetToggleConsoleCommand() {
  const std::shared_ptr<FQD_ConsoleCommands> Commands = FQD_ConsoleCommands::Get();
  return Commands ? Commands->ToggleConsole : nullptr;
}

// Mouse buttons are not keyboard keys (this engine lists no mouse keys, so their names tell).
bool IsMouseButton(const FKey& Key) { return Key.GetFName().ToString().Contains("MouseButton"); }
}  // namespace

// Returns an empty text on success and otherwise a message for the user, in which case the binding
// is left as it was. The chord is checked for kind first, then for clashes, and set last.
FText UQD_ConsoleEditorSettings::SetConsoleShortcut(const FInputChord& Chord) {
  const std::shared_ptr<FUICommandInfo> Command = GetToggleConsoleCommand();
  if (!Command) {
    return NSLOCTEXT("QDConsoleEditorSettings", "Unavailable", "Console shortcuts are not available in this session.");
  }
  const std::shared_ptr<const FInputChord> Active = Command->GetActiveChord(EMultipleKeyBindingIndex::Primary);
  if (Active && *Active == Chord) return FText();
  // An invalid key does not count as a wrong kind of key: it passes on to the next step, where it
  // means that the shortcut should be cleared.
  if (IsMouseButton(Chord.Key) || (Chord.Key.IsValid() && (Chord.Key.IsGamepadKey() || Chord.Key.IsModifierKey()))) {
    return NSLOCTEXT("QDDeveloperConsoleCommands", "KeyboardOnly",
                     "Choose a keyboard key, optionally with Ctrl, Alt or Shift.");
  }
  if (!Chord.Key.IsValid()) {
    // Clearing returns before the clash search, since an empty chord cannot collide with another
    // command.
    Command->SetActiveChord(FInputChord(), EMultipleKeyBindingIndex::Primary);
    return FText();
  }
  TArray<std::shared_ptr<FUICommandInfo>> Others;
  // Only commands in the console's own context are compared, on both their primary and secondary
  // chords. Ctrl+One, for example, is refused while the first favourite slot still uses it.
  FInputBindingManager::Get().GetCommandInfosFromContext(Command->GetBindingContext(), Others);
  for (const std::shared_ptr<FUICommandInfo>& Other : Others) {
    if (!Other || Other == Command) continue;
    for (EMultipleKeyBindingIndex Index : {EMultipleKeyBindingIndex::Primary, EMultipleKeyBindingIndex::Secondary}) {
      const std::shared_ptr<const FInputChord> Used = Other->GetActiveChord(Index);
      if (Used && Used->IsValidChord() && *Used == Chord) {
        return FText::Format(NSLOCTEXT("QDDeveloperConsoleCommands", "Conflict",
                                       "This shortcut is already assigned to {0}. Choose another shortcut."),
                             {Other->GetLabel()});
      }
    }
  }
  Command->SetActiveChord(Chord, EMultipleKeyBindingIndex::Primary);
  return FText();
}

// An empty chord is returned both when the command is missing and when it has no active binding.
FInputChord UQD_ConsoleEditorSettings::GetConsoleShortcut() const {
  const std::shared_ptr<FUICommandInfo> Command = GetToggleConsoleCommand();
  const std::shared_ptr<const FInputChord> Active =
      Command ? Command->GetActiveChord(EMultipleKeyBindingIndex::Primary) : nullptr;
  return Active ? *Active : FInputChord();
}

FInputChord UQD_ConsoleEditorSettings::GetDefaultConsoleShortcut() const {
  const std::shared_ptr<FUICommandInfo> Command = GetToggleConsoleCommand();
  return Command ? Command->GetDefaultChord(EMultipleKeyBindingIndex::Primary) : FInputChord();
}

// ---- Groups and favourites --------------------------------------------------------------

TOptional<int32> FindCommandGroup(const TArray<FQD_ConsoleCommandGroup>& Groups, const FString& Text) {
  const FString Trimmed = TrimBothEnds(Text);
  if (Trimmed.IsEmpty()) return {};
  // Digits are always a position and never fall through to the name search, which is why
  // ValidateGroupName refuses such names.
  if (IsShortDigitRun(Trimmed)) {
    // Positions count from one: "3" gives index 2, while "0" gives -1 and so no group.
    const int64 Index = std::stoll(std::string(Trimmed)) - 1;
    if (Index >= 0 && Index < Num(Groups)) return static_cast<int32>(Index);
    return {};
  }
  for (int32 Index = 0; Index < Num(Groups); ++Index) {
    // With duplicate names the first group wins.
    if (QD::Ascii::Equals(TrimBothEnds(Groups[Index].Name), Trimmed)) return Index;
  }
  return {};
}

TOptional<int32> FindCommandGroup(const FString& Text) {
  return FindCommandGroup(UQD_ConsoleEditorSettings::Get()->CommandGroups, Text);
}

// An empty text means the name is accepted. Index is the group being named, so it may keep its own
// name; an index that matches no group, such as -1, makes every existing name a conflict.
FText ValidateGroupName(const TArray<FQD_ConsoleCommandGroup>& Groups, int32 Index, const FString& Name) {
  if (Name.IsEmpty()) return NSLOCTEXT("QDConsoleGroups", "EmptyName", "Enter a group name.");
  if (HasSpaceOrQuote(Name))
    return NSLOCTEXT("QDConsoleGroups", "NameSpaces", "Group names cannot contain spaces or quotes.");
  if (IsShortDigitRun(Name)) {
    return NSLOCTEXT("QDConsoleGroups", "NumericName",
                     "Group names cannot be only digits: a number selects a group by its position.");
  }
  // Name cannot be a short digit run at this point, so this lookup goes by name and not by
  // position.
  const TOptional<int32> Found = FindCommandGroup(Groups, Name);
  if (Found && *Found != Index) {
    return FText::Format(NSLOCTEXT("QDConsoleGroups", "DuplicateName", "Another group is already named {0}."),
                         {FText::FromString(Groups[*Found].Name)});
  }
  return FText();
}

void StoreConsoleFavourites(const TArray<FString>& List) {
  // Checked before Get, so a store that arrives after DestroySignals does not touch the settings
  // object.
  if (UQD_ConsoleEditorSettings::AreSignalsGone()) return;
  UQD_ConsoleEditorSettings* Settings = UQD_ConsoleEditorSettings::Get();
  const TArray<FString>& Stored = Settings->FavouriteCommands;
  // The counts are compared first because std::equal walks List for as many elements as Stored
  // has.
  const bool bSame = Num(Stored) == Num(List) &&
                     std::equal(Stored.begin(), Stored.end(), List.begin(),
                                [](const FString& A, const FString& B) { return QD::Ascii::Equals(A, B); });
  if (bSame) return;
  // Assigned before saving, since SavePreference writes the field's current value and then tells
  // the listeners. An unchanged list never gets here, so a listener that stores the same list
  // again does not start a loop.
  Settings->FavouriteCommands = List;
  Settings->SavePreference(FName("FavouriteCommands"), true);
}

void StoreConsoleGroups(const TArray<FQD_ConsoleCommandGroup>& List) {
  if (UQD_ConsoleEditorSettings::AreSignalsGone()) return;
  UQD_ConsoleEditorSettings* Settings = UQD_ConsoleEditorSettings::Get();
  if (Settings->CommandGroups == List) return;  // names and lines exactly, letter case included
  Settings->CommandGroups = List;
  Settings->SavePreference(FName("CommandGroups"), true);
}

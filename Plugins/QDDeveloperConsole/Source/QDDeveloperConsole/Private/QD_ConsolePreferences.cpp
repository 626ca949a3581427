// The console's favourites, groups and panel preferences, as the view changes them.

#include <algorithm>
#include <cmath>

#include "QD_ConsoleSubsystem.h"

namespace {
// To is the element's index in the finished list, because the insert happens after the erase. With
// [A, B, C, D], From 0 and To 2, erasing A leaves [B, C, D] and inserting at 2 gives [B, C, A, D].
// Equal or out-of-range indices return false, and the callers then store nothing.
template <typename T>
bool MoveElement(TArray<T>& List, int32 From, int32 To) {
  if (From == To || From < 0 || To < 0 || From >= Num(List) || To >= Num(List)) return false;
  T Element = std::move(List[From]);
  List.erase(List.begin() + From);
  List.insert(List.begin() + To, std::move(Element));
  return true;
}

// The favourite and group edits test this before they store a list, so a late edit is dropped.
bool IsShutDown() { return UQD_ConsoleEditorSettings::AreSignalsGone(); }
}  // namespace

// ---- Favourites -------------------------------------------------------------------------

bool UQD_ConsoleSubsystem::IsFavourite(const FString& Command) const {
  // Both sides are reduced to their identity first, so two spellings with the same identity count
  // as one favourite.
  const FString Identity = GetCommandIdentity(Command);
  return std::any_of(Favourites.begin(), Favourites.end(), [&](const FString& Favourite) {
    return QD::Ascii::Equals(GetCommandIdentity(Favourite), Identity);
  });
}

void UQD_ConsoleSubsystem::ToggleFavourite(const FString& Command) {
  const FString Identity = GetCommandIdentity(Command);
  // Target switches to the spelling already held in Favourites. The removal below compares whole
  // entries, not identities, so without this step a second spelling would be added instead of the
  // first being removed.
  FString Target = Command;
  for (const FString& Favourite : Favourites) {
    if (QD::Ascii::Equals(GetCommandIdentity(Favourite), Identity)) {
      Target = Favourite;
      break;
    }
  }
  if (IsShutDown() || Target.TrimStartAndEnd().IsEmpty()) return;
  TArray<FString> List = UQD_ConsoleEditorSettings::Get()->FavouriteCommands;
  const auto Matches = [&Target](const FString& Entry) { return QD::Ascii::Equals(Entry, Target); };
  if (std::any_of(List.begin(), List.end(), Matches)) {
    // Drops each matching entry, so duplicates in the stored list go in one toggle.
    List.erase(std::remove_if(List.begin(), List.end(), Matches), List.end());
  } else {
    List.push_back(Target);
  }
  StoreConsoleFavourites(List);
}

void UQD_ConsoleSubsystem::MoveFavourite(int32 From, int32 To) {
  if (IsShutDown()) return;
  // From and To index the list in the settings. The edit is made on a copy, and a refused move
  // stores nothing.
  TArray<FString> List = UQD_ConsoleEditorSettings::Get()->FavouriteCommands;
  if (MoveElement(List, From, To)) StoreConsoleFavourites(List);
}

// ---- Groups -----------------------------------------------------------------------------

int32 UQD_ConsoleSubsystem::AddGroup() {
  if (IsShutDown()) return -1;
  TArray<FQD_ConsoleCommandGroup> List = UQD_ConsoleEditorSettings::Get()->CommandGroups;
  // Starts after the current count and climbs past taken names. With Group1 and Group3 present, N
  // starts at 3, finds Group3 taken and settles on Group4.
  int32 N = Num(List) + 1;
  while (FindCommandGroup(List, FString::Printf("Group%d", N))) ++N;
  FQD_ConsoleCommandGroup Group;
  Group.Name = FString::Printf("Group%d", N);
  List.push_back(Group);
  StoreConsoleGroups(List);
  return Num(List) - 1;
}

void UQD_ConsoleSubsystem::RemoveGroup(int32 Index) {
  if (IsShutDown()) return;
  TArray<FQD_ConsoleCommandGroup> List = UQD_ConsoleEditorSettings::Get()->CommandGroups;
  if (Index < 0 || Index >= Num(List)) return;
  List.erase(List.begin() + Index);
  StoreConsoleGroups(List);
}

// Empty text means there is no error to show. That covers success, and also a bad index or a
// shutdown, where nothing is renamed.
FText UQD_ConsoleSubsystem::RenameGroup(int32 Index, const FString& Name) {
  TArray<FQD_ConsoleCommandGroup> List = UQD_ConsoleEditorSettings::Get()->CommandGroups;
  if (IsShutDown() || Index < 0 || Index >= Num(List)) return FText();
  const FString Trimmed = Name.TrimStartAndEnd();
  // The trimmed name is both checked and stored, so the validator judges exactly the text that is
  // kept.
  FText Error = ValidateGroupName(List, Index, Trimmed);
  if (!Error.IsEmpty()) return Error;
  List[Index].Name = Trimmed;
  StoreConsoleGroups(List);
  return FText();
}

void UQD_ConsoleSubsystem::MoveGroup(int32 From, int32 To) {
  if (IsShutDown()) return;
  TArray<FQD_ConsoleCommandGroup> List = UQD_ConsoleEditorSettings::Get()->CommandGroups;
  if (MoveElement(List, From, To)) StoreConsoleGroups(List);
}

void UQD_ConsoleSubsystem::SetGroupCommands(int32 Index, const TArray<FString>& Commands) {
  if (IsShutDown()) return;
  TArray<FQD_ConsoleCommandGroup> List = UQD_ConsoleEditorSettings::Get()->CommandGroups;
  if (Index < 0 || Index >= Num(List)) return;
  List[Index].Commands = Commands;
  StoreConsoleGroups(List);
}

// ---- Panel preferences ------------------------------------------------------------------

void UQD_ConsoleSubsystem::ApplyPanelPreferences() {
  const UQD_ConsoleEditorSettings* Settings = UQD_ConsoleEditorSettings::Get();
  bLibrary = Settings->bShowHistory;
  bLog = Settings->bShowLog;
  bCommon = Settings->bShowCommon;
  bFavourites = Settings->bShowFavourites;
  bGroups = Settings->bShowGroups;
  // Compares the old flag with the new setting, so it must run before the flag is overwritten. The
  // summary is cleared only on the change from shown to hidden.
  if (bStateSummary && !Settings->bShowStateSummary) ClearStateSummary();
  bStateSummary = Settings->bShowStateSummary;
  bAutoCloseOnExecute = Settings->bAutoCloseOnExecute;
  bOverrideDefaultConsole = Settings->bOverrideDefaultConsole;
  bMaximized = Settings->bMaximized;
  bAutoScrollToLatest = Settings->bAutoScrollToLatest;
  BackgroundOpacity = Settings->GetBackgroundOpacity();
  // During a resize the live height wins; otherwise a toggle changed in mid-drag would snap the
  // panel back to its stored height.
  if (!bResizing) PanelHeight = Settings->PanelHeight;
}

void UQD_ConsoleSubsystem::SetPanelVisible(EQD_ConsoleUIToggle Panel, bool bEnabled) {
  // The setting is written first and the members are then reloaded from it, so the two cannot
  // drift apart here.
  UQD_ConsoleEditorSettings::Get()->SetToggle(Panel, bEnabled);
  ApplyPanelPreferences();
}

void UQD_ConsoleSubsystem::SetSidePanels(bool bShowCommon, bool bShowFavourites) {
  UQD_ConsoleEditorSettings* Settings = UQD_ConsoleEditorSettings::Get();
  Settings->SetToggle(EQD_ConsoleUIToggle::Common, bShowCommon);
  Settings->SetToggle(EQD_ConsoleUIToggle::Favourites, bShowFavourites);
  ApplyPanelPreferences();
}

void UQD_ConsoleSubsystem::SetStateSummary(bool bEnabled) { SetPanelVisible(EQD_ConsoleUIToggle::StateSummary, bEnabled); }
void UQD_ConsoleSubsystem::SetMaximized(bool bEnabled) { SetPanelVisible(EQD_ConsoleUIToggle::Maximize, bEnabled); }
void UQD_ConsoleSubsystem::SetAutoCloseOnExecute(bool bEnabled) {
  SetPanelVisible(EQD_ConsoleUIToggle::AutoClose, bEnabled);
}
void UQD_ConsoleSubsystem::SetAutoScrollToLatest(bool bEnabled) {
  SetPanelVisible(EQD_ConsoleUIToggle::AutoScroll, bEnabled);
}

void UQD_ConsoleSubsystem::EndResize() {
  if (!bResizing) return;
  // Once the flag is down, ApplyPanelPreferences takes the height from the settings again, so the
  // live height is written there next. A second call returns early.
  bResizing = false;
  UQD_ConsoleEditorSettings* Settings = UQD_ConsoleEditorSettings::Get();
  Settings->PanelHeight = PanelHeight;
  Settings->SavePreference(FName("PanelHeight"), true);
}

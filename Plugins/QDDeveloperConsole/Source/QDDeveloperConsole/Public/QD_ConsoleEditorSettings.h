#pragma once
// The console's per-user preferences, favourites and command groups: configuration properties
// of one developer-settings object kept in "EditorPerProjectUserSettings". Every change goes
// through the setters below, which limit the values and save them (the list stores flush to
// disk at once; the other setters change the configuration in memory until the next flush).

#include <memory>

#include "Framework/DeveloperSettings.h"
#include "Object/Delegates.h"
#include "QD_ConsoleState.h"
#include "UI/InputChord.h"

enum class EQD_ConsoleUIToggle : uint8 {
  None = 0,
  History = 1,
  Log = 2,
  Common = 3,
  Favourites = 4,
  Maximize = 5,
  AutoClose = 6,
  AutoScroll = 7,
  StateSummary = 8,
  OverrideDefaultConsole = 9,
  Groups = 10,
};
QD_DECLARE_ENUM(EQD_ConsoleUIToggle)

struct FQD_ConsoleCommandGroup {
  QD_STRUCT(FQD_ConsoleCommandGroup)
  FString Name;
  TArray<FString> Commands;
  bool operator==(const FQD_ConsoleCommandGroup&) const = default;
};

DECLARE_MULTICAST_DELEGATE(FQD_OnConsolePreferenceListChanged);

class UQD_ConsoleEditorSettings : public UDeveloperSettings {
  QD_CLASS(UQD_ConsoleEditorSettings, UDeveloperSettings)

  static constexpr float MinPanelHeight = 160.f;
  static constexpr float MaxPanelHeight = 1600.f;
  static constexpr float DefaultPanelHeight = 360.f;
  static constexpr float DefaultBackgroundOpacity = 0.85f;
  static constexpr float MaxCommandFeedbackDuration = 2.f;

  // The class default object, where the preferences live.
  static UQD_ConsoleEditorSettings* Get();

  void SetToggle(EQD_ConsoleUIToggle Toggle, bool bValue);
  bool GetToggle(EQD_ConsoleUIToggle Toggle) const;
  void SetAutoCloseOnFocusLost(bool bValue);
  void SetBackgroundOpacity(float Opacity);
  void SetCommandFeedbackDuration(float Seconds);
  float GetBackgroundOpacity() const;
  float GetCommandFeedbackDuration() const;
  static float GetMaxCommandFeedbackDuration() { return MaxCommandFeedbackDuration; }
  // Writes the pending preference changes of the configuration file to disk.
  void FlushPreferences();
  // Assigns the console's open/close shortcut; the error text, empty on success.
  FText SetConsoleShortcut(const FInputChord& Chord);
  // The open/close command's active and default chords; empty while the command set is not
  // registered.
  FInputChord GetConsoleShortcut() const;
  FInputChord GetDefaultConsoleShortcut() const;

  // Saves one property (none: all of them) after limiting the two stored floats; with bFlush
  // the file is written at once. Raises the list signals for their properties.
  void SavePreference(FName Property, bool bFlush);

  // Back to the class's defaults, then what the configuration holds (start-up does this; tests
  // call it after pointing the saved folder elsewhere).
  void ReloadPreferences();

  // The two list signals: made when the module starts, gone after it shut down (then every list
  // change does nothing).
  static FQD_OnConsolePreferenceListChanged* OnFavouritesChanged();
  static FQD_OnConsolePreferenceListChanged* OnGroupsChanged();
  static void CreateSignals();
  static void DestroySignals();
  static bool AreSignalsGone();

  bool bOverrideDefaultConsole = false;
  bool bShowHistory = false;
  bool bShowLog = false;
  bool bShowGroups = true;
  bool bShowFavourites = true;
  bool bShowCommon = true;
  bool bShowStateSummary = true;
  bool bAutoCloseOnExecute = true;
  bool bAutoCloseOnFocusLost = true;
  float CommandFeedbackDuration = 2.f;
  bool bMaximized = false;
  bool bAutoScrollToLatest = true;
  float PanelHeight = DefaultPanelHeight;
  float BackgroundOpacity = DefaultBackgroundOpacity;
  FQD_ConsoleStateCategories TarnwickState = FQD_ConsoleStateCategories::All();
  FQD_ConsoleStateCategories UnrealState;
  TArray<FString> FavouriteCommands;
  TArray<FQD_ConsoleCommandGroup> CommandGroups;

 private:
  bool* FindToggle(EQD_ConsoleUIToggle Toggle);
};

// ---- Groups and favourites (the stored lists) -------------------------------------------
// A 1-based position for 1 to 9 decimal digits, otherwise the first group whose trimmed name
// equals the trimmed text ignoring case.
TOptional<int32> FindCommandGroup(const TArray<FQD_ConsoleCommandGroup>& Groups, const FString& Text);
TOptional<int32> FindCommandGroup(const FString& Text);
// The error text for naming group Index so (empty when acceptable).
FText ValidateGroupName(const TArray<FQD_ConsoleCommandGroup>& Groups, int32 Index, const FString& Name);
// Store a new list when it differs from the stored one, flushing to disk; nothing after the
// module shut down.
void StoreConsoleFavourites(const TArray<FString>& List);
void StoreConsoleGroups(const TArray<FQD_ConsoleCommandGroup>& List);

/*
 * Builds the console's input commands in one pass: the open and close key, a toggle for each
 * display option, and the buttons for common commands and favourite slots. RegisterCommands hands
 * MakeCommandInfo a reference to the member that should receive each command, with this object as
 * the shared binding context. The shortcut code in the settings later reads ToggleConsole and
 * searches the same context for clashes.
 */
#include "QD_ConsoleCommands.h"

#include "QD_ConsoleView.h"

FQD_ConsoleCommands::FQD_ConsoleCommands()
    : TCommands<FQD_ConsoleCommands>(FName("QDDeveloperConsole"),
                                     NSLOCTEXT("QDDeveloperConsoleCommands", "Context", "Developer console"), NAME_None,
                                     NAME_None) {}

void FQD_ConsoleCommands::RegisterCommands() {
  // Requires that a shared_ptr already owns this object, so registration cannot run from the
  // constructor.
  const std::shared_ptr<FBindingContext> Self = shared_from_this();
  FUICommandInfo::MakeCommandInfo(Self, ToggleConsole, FName("ToggleConsole"),
                                  NSLOCTEXT("QDDeveloperConsoleCommands", "ToggleConsole", "Open or close the console"),
                                  FText(), NAME_None, EUserInterfaceActionType::Button, FInputChord(EKeys::Tilde));
  struct FToggleRow {
    EQD_ConsoleUIToggle Toggle;
    const char* Name;
    const char* Label;
  };
  static constexpr FToggleRow Rows[] = {
      {EQD_ConsoleUIToggle::History, "ToggleHistory", "History"},
      {EQD_ConsoleUIToggle::Log, "ToggleLog", "Log"},
      {EQD_ConsoleUIToggle::Common, "ToggleCommon", "Common commands"},
      {EQD_ConsoleUIToggle::Favourites, "ToggleFavourites", "Favourites"},
      {EQD_ConsoleUIToggle::Maximize, "ToggleMaximize", "Maximize"},
      {EQD_ConsoleUIToggle::AutoClose, "ToggleAutoClose", "Close after running"},
      {EQD_ConsoleUIToggle::AutoScroll, "ToggleAutoScroll", "Follow the latest output"},
      {EQD_ConsoleUIToggle::StateSummary, "ToggleStateSummary", "State summary"},
      {EQD_ConsoleUIToggle::OverrideDefaultConsole, "ToggleOverrideDefaultConsole", "Replace the engine console"},
      {EQD_ConsoleUIToggle::Groups, "ToggleGroups", "Groups"},
  };
  // The enum value is itself the index: with Groups at 10 there are 11 entries, and entry 0 stays
  // null because no row uses None. Groups must stay the highest value, or the loop below would
  // write past the end.
  UIToggles.resize(static_cast<std::size_t>(EQD_ConsoleUIToggle::Groups) + 1);
  for (const FToggleRow& Row : Rows) {
    // The empty chord leaves a toggle without a default key.
    FUICommandInfo::MakeCommandInfo(Self, UIToggles[static_cast<std::size_t>(Row.Toggle)], FName(Row.Name),
                                    NSLOCTEXT("QDDeveloperConsoleCommands", Row.Name, Row.Label), FText(), NAME_None,
                                    EUserInterfaceActionType::ToggleButton, FInputChord());
  }
  // Common commands take Ctrl+Shift with their key; favourite slots Ctrl with a digit.
  for (const FQD_ConsoleCommonCommand& Common : GetCommonCommandTable()) {
    std::shared_ptr<FUICommandInfo>& Command = CommonCommands[Common.Id];
    FUICommandInfo::MakeCommandInfo(Self, Command, FName("Common" + Common.Id.ToString()),
                                    NSLOCTEXT("QDDeveloperConsoleCommands", "Common" + Common.Id.ToString(), Common.Label),
                                    FText(), NAME_None, EUserInterfaceActionType::Button,
                                    FInputChord(Common.DefaultKey, true, true));
  }
  static const char* const Digits[] = {"One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight", "Nine"};
  // Sized before the loop, because MakeCommandInfo writes into existing elements.
  FavouriteSlots.resize(NumFavouriteSlots);
  for (int32 Slot = 0; Slot < NumFavouriteSlots; ++Slot) {
    // Names count from one while slots count from zero: slot 0 becomes Favourite1 on Ctrl+One.
    // Digits has nine entries, so NumFavouriteSlots must not exceed nine.
    const FString Name = FString::Printf("Favourite%d", Slot + 1);
    FUICommandInfo::MakeCommandInfo(Self, FavouriteSlots[static_cast<std::size_t>(Slot)], FName(Name),
                                    NSLOCTEXT("QDDeveloperConsoleCommands", Name, FString::Printf("Favourite %d", Slot + 1)),
                                    FText(), NAME_None, EUserInterfaceActionType::Button,
                                    FInputChord(FKey(FName(Digits[Slot])), false, true));
  }
}

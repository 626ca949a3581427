#pragma once
// The console's UI command set: the command that opens and closes the console and one per
// panel toggle, with labels and input chords. The console only reads it; whoever wants console
// shortcuts registers it (FQD_ConsoleCommands::Register()).

#include "QD_ConsoleEditorSettings.h"
#include "UI/UICommandInfo.h"

class FQD_ConsoleCommands : public TCommands<FQD_ConsoleCommands> {
 public:
  FQD_ConsoleCommands();
  void RegisterCommands() override;

  std::shared_ptr<FUICommandInfo> ToggleConsole;
  // Indexed by EQD_ConsoleUIToggle (None has none).
  TArray<std::shared_ptr<FUICommandInfo>> UIToggles;
  // One per built-in common command, by its Id.
  TMap<FName, std::shared_ptr<FUICommandInfo>> CommonCommands;
  // One per favourite slot, in slot order.
  static constexpr int32 NumFavouriteSlots = 9;
  TArray<std::shared_ptr<FUICommandInfo>> FavouriteSlots;
};

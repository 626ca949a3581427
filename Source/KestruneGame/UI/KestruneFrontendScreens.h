#pragma once
// The front end's native screens and the front-end map's game: a press-start screen (any key
// dismisses it), the main screen (the game's title and its menu buttons), the game state that
// carries the front-end flow, and the game mode that names it.

#include "Framework/GameModeBase.h"
#include "Framework/GameStateBase.h"
#include "KestruneGame/UI/KestruneActivatableWidget.h"

class UKestruneButtonBase;
class UKestruneFrontendStateComponent;
class UQD_GameSettingScreen;

class UKestrunePressStartScreen : public UKestruneActivatableWidget {
  QD_CLASS(UKestrunePressStartScreen, UKestruneActivatableWidget)
  UKestrunePressStartScreen();
  FReply NativeOnKeyDown(const FGeometry& Geometry, const FKeyEvent& Event) override;

 protected:
  void BuildWidgetTree() override;
};

class UKestruneMainScreen : public UKestruneActivatableWidget {
  QD_CLASS(UKestruneMainScreen, UKestruneActivatableWidget)
  UKestruneMainScreen();
  // The menu's buttons by name: "HostGameButton", "JoinGameButton", "SettingsButton", "QuitButton".
  UKestruneButtonBase* FindMenuButton(FName Name) const;
  // The settings screen on the player's menu layer, above what is there; none without a layout.
  static UQD_GameSettingScreen* PushSettingsScreen(ULocalPlayer* Player);

 protected:
  void BuildWidgetTree() override;

 private:
  // Host Game hosts a new game of the game instance's main map (the default world without one)
  // for the screen's player; Join Game joins a game through the game instance; Settings opens
  // the settings screen; Quit asks the engine to end.
  void HandleHostGameClicked(class UCommonButtonBase* Button);
  void HandleJoinGameClicked(class UCommonButtonBase* Button);
  void HandleSettingsClicked(class UCommonButtonBase* Button);
  void HandleQuitClicked(class UCommonButtonBase* Button);
  APlayerController* FindOwningController() const;
};

class AKestruneFrontendGameState : public AGameStateBase {
  QD_CLASS(AKestruneFrontendGameState, AGameStateBase)
  AKestruneFrontendGameState();
  UKestruneFrontendStateComponent* GetFrontendStateComponent() const;

 private:
  TObjectPtr<UKestruneFrontendStateComponent> FrontendStateComponent;
};

class AKestruneFrontendGameMode : public AGameModeBase {
  QD_CLASS(AKestruneFrontendGameMode, AGameModeBase)
  AKestruneFrontendGameMode();
};

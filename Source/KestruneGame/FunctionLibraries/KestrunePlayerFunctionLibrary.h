#pragma once
// The players of a world: their states, controllers and local player.

#include "Object/Object.h"

class AKestrunePlayerController;
class APawn;
class APlayerController;
class APlayerState;
class ULocalPlayer;

class UKestrunePlayerFunctionLibrary : public UObject {
  QD_CLASS(UKestrunePlayerFunctionLibrary, UObject)
  // The game state's player array without missing or dying entries, in its order.
  static TArray<APlayerState*> GetAllValidPlayerStates(const UObject* WorldContextObject);
  static TArray<APlayerController*> GetAllPlayerControllers(const UObject* WorldContextObject);
  // The world's first player controller (the host's own on a listen server).
  static APlayerController* GetLocalPlayerController(const UObject* WorldContextObject);
  static ULocalPlayer* GetLocalPlayer(const APlayerController* PlayerController);
  // The player controller at a uniformly random index of the world's player controllers, when it
  // is the game's class; none without players.
  static AKestrunePlayerController* GetRandomPlayer(const UObject* WorldContextObject);
  // The pawn's controller when it is the game's class.
  static AKestrunePlayerController* GetKestrunePlayerController(const APawn* Pawn);
  // Shows or hides the mouse cursor of a game player controller (and switches its input mode).
  static void ToggleShowMouseCursor(APlayerController* PlayerController, bool NewShow);
};

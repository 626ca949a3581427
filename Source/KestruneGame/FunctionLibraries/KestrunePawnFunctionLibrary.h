#pragma once
// The pawns the players of a world control.

#include "Object/Object.h"

class APawn;

class UKestrunePawnFunctionLibrary : public UObject {
  QD_CLASS(UKestrunePawnFunctionLibrary, UObject)
  // The living pawn of each valid player state, in the game state's order.
  static TArray<APawn*> GetAllPlayerPawns(const UObject* WorldContextObject);
  static APawn* GetLocalPlayerPawn(const UObject* WorldContextObject);
};

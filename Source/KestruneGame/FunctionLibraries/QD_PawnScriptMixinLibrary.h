#pragma once
// Script methods on pawns: head offset, feet, local control, restart and teleporting.

#include "Core/Math/Rotator.h"
#include "Core/Math/Transform.h"
#include "Object/Object.h"

class APawn;

class UQD_PawnScriptMixinLibrary : public UObject {
  QD_CLASS(UQD_PawnScriptMixinLibrary, UObject)
  // A character base's head offset; zero for other pawns.
  static FVector GetCharacterHeadOffset(const APawn* Pawn);
  static FTransform GetFeetTransform(const APawn* Pawn);
  static bool IsLocalPlayerController(const APawn* Pawn);
  static void PawnClientRestart(APawn* Pawn);
  static bool TryTeleportTo(APawn* Pawn, const FVector& InDestination, const FRotator& InRotation, bool IsATest,
                            bool NoCheck);
};

/*
 * Finds the pawns that belong to players, for scripts and C++ alike. Both functions start from
 * UKestrunePlayerFunctionLibrary, one from the player states and the other from the local
 * controller, and both hand out only pawns that pass IsLive.
 */
#include "KestruneGame/FunctionLibraries/KestrunePawnFunctionLibrary.h"

#include <bit>
#include <cmath>
#include <limits>

#include "Core/Math/Matrix.h"
#include "Framework/GameStateBase.h"
#include "Framework/Pawn.h"
#include "Framework/PlayerController.h"
#include "Framework/PlayerState.h"
#include "Framework/SkeletalMeshComponent.h"
#include "Framework/StaticMeshComponent.h"
#include "Input/InputComponent.h"
#include "KestruneGame/Core/KestruneLogChannels.h"
#include "KestruneGame/FunctionLibraries/GameplayFunctionLibrariesHelpers.h"
#include "KestruneGame/FunctionLibraries/KestruneActorFunctionLibrary.h"
#include "KestruneGame/FunctionLibraries/KestrunePlayerFunctionLibrary.h"
#include "KestruneGame/FunctionLibraries/QD_ClassFunctionLibrary.h"
#include "KestruneGame/FunctionLibraries/QD_ComponentFunctionLibrary.h"
#include "KestruneGame/FunctionLibraries/QD_CounterFunctionLibrary.h"
#include "KestruneGame/FunctionLibraries/QD_MathFunctionLibrary.h"
#include "KestruneGame/Player/KestrunePlayerController.h"
#include "Object/Reflection.h"
#include "Physics/ShapeComponent.h"
#include "World/ActorIterator.h"
#include "World/LocalPlayer.h"
#include "World/World.h"

using namespace GameplayLibraries;

QD_IMPLEMENT_CLASS(UKestrunePawnFunctionLibrary, KestruneGame) {
  R.ClassFlags(CLASS_Abstract);
  QD_FUNCTION(R, GetAllPlayerPawns, Pure, {"WorldContextObject"});
  QD_FUNCTION(R, GetLocalPlayerPawn, Pure, {"WorldContextObject"});
}

TArray<APawn*> UKestrunePawnFunctionLibrary::GetAllPlayerPawns(const UObject* WorldContextObject) {
  TArray<APawn*> Result;
  UWorld* World = WorldOf(WorldContextObject);
  if (!World) return Result;
  // The result follows the order of the player states, not of the pawns. A player without a live
  // pawn adds no entry, so indices do not line up with the player states.
  for (APlayerState* PlayerState : UKestrunePlayerFunctionLibrary::GetAllValidPlayerStates(WorldContextObject)) {
    for (TActorIterator<APawn> It(World); It; ++It) {
      if (IsLive(*It) && It->GetPlayerState() == PlayerState) {
        Result.push_back(*It);
        // At most one pawn is taken for each player state. The search restarts for the next one,
        // so the cost grows with players times pawns.
        break;
      }
    }
  }
  return Result;
}

APawn* UKestrunePawnFunctionLibrary::GetLocalPlayerPawn(const UObject* WorldContextObject) {
  const APlayerController* Controller = UKestrunePlayerFunctionLibrary::GetLocalPlayerController(WorldContextObject);
  APawn* Pawn = Controller ? Controller->GetPawn() : nullptr;
  // Null covers three cases alike: no local controller, a controller without a pawn, and a pawn
  // that is no longer live.
  return IsLive(Pawn) ? Pawn : nullptr;
}

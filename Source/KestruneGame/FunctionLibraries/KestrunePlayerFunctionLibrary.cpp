/*
 * Answers questions about players from two different sources. The player-state functions read the
 * game state's player array, so they depend on a game state being there; the local and random
 * lookups walk the controller actors of the world and need only the world. Pawn and controller
 * arguments are followed directly, without a world search. Nothing is cached, so a result reflects
 * the moment of the call, and missing input ends in null or an empty array instead of an error.
 */
#include "KestruneGame/FunctionLibraries/KestrunePlayerFunctionLibrary.h"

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
#include "KestruneGame/FunctionLibraries/KestrunePawnFunctionLibrary.h"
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

QD_IMPLEMENT_CLASS(UKestrunePlayerFunctionLibrary, KestruneGame) {
  R.ClassFlags(CLASS_Abstract);
  QD_FUNCTION(R, GetAllValidPlayerStates, Pure, {"WorldContextObject"});
  QD_FUNCTION(R, GetAllPlayerControllers, Pure, {"WorldContextObject"});
  QD_FUNCTION(R, GetLocalPlayerController, Pure, {"WorldContextObject"});
  QD_FUNCTION(R, GetLocalPlayer, Pure, {"PlayerController"});
  // Registered as callable, so a script draws once per execution; a pure node would be evaluated
  // again by its consumers and could give each a different player.
  QD_FUNCTION(R, GetRandomPlayer, Callable, {"WorldContextObject"});
  QD_FUNCTION(R, GetKestrunePlayerController, Pure, {"Pawn"});
  QD_FUNCTION(R, ToggleShowMouseCursor, Callable, {"PlayerController", "NewShow"});
}

// ---- Players and pawns ----

TArray<APlayerState*> UKestrunePlayerFunctionLibrary::GetAllValidPlayerStates(const UObject* WorldContextObject) {
  TArray<APlayerState*> Result;
  const UWorld* World = WorldOf(WorldContextObject);
  const AGameStateBase* GameState = World ? World->GetGameState() : nullptr;
  if (!GameState) return Result;
  for (APlayerState* PlayerState : GameState->PlayerArray) {
    // Filtering here lets GetAllPlayerControllers dereference the entries without a check of its
    // own.
    if (IsLive(PlayerState)) Result.push_back(PlayerState);
  }
  return Result;
}

// Goes through the player states, so a controller whose state is missing from the game state's
// array is not listed, even if its actor exists in the world.
TArray<APlayerController*> UKestrunePlayerFunctionLibrary::GetAllPlayerControllers(const UObject* WorldContextObject) {
  TArray<APlayerController*> Result;
  for (APlayerState* PlayerState : GetAllValidPlayerStates(WorldContextObject)) {
    if (APlayerController* Controller = PlayerState->GetPlayerController(); IsLive(Controller)) {
      Result.push_back(Controller);
    }
  }
  return Result;
}

APlayerController* UKestrunePlayerFunctionLibrary::GetLocalPlayerController(const UObject* WorldContextObject) {
  UWorld* World = WorldOf(WorldContextObject);
  if (!World) return nullptr;
  // Stops at the first live controller in iteration order, so the result depends on that order
  // when the world holds several.
  for (TActorIterator<APlayerController> It(World); It; ++It) {
    if (IsLive(*It)) return *It;
  }
  return nullptr;
}

ULocalPlayer* UKestrunePlayerFunctionLibrary::GetLocalPlayer(const APlayerController* PlayerController) {
  return IsLive(PlayerController) ? PlayerController->GetLocalPlayer() : nullptr;
}

AKestrunePlayerController* UKestrunePlayerFunctionLibrary::GetRandomPlayer(const UObject* WorldContextObject) {
  UWorld* World = WorldOf(WorldContextObject);
  if (!World) return nullptr;
  TArray<APlayerController*> Controllers;
  for (TActorIterator<APlayerController> It(World); It; ++It) Controllers.push_back(*It);
  // Must come before the draw: with no controllers the range below would run from 0 to -1.
  if (Controllers.empty()) return nullptr;
  // Both ends of the range are inclusive, hence the minus one: four controllers give an index from
  // 0 to 3.
  const int32 Index = FMath::RandRange(0, static_cast<int32>(Controllers.size()) - 1);
  // The cast comes after the draw, so a controller of another class is not skipped but makes the
  // result null.
  return Cast<AKestrunePlayerController>(Controllers[static_cast<std::size_t>(Index)]);
}

AKestrunePlayerController* UKestrunePlayerFunctionLibrary::GetKestrunePlayerController(const APawn* Pawn) {
  return IsLive(Pawn) ? Cast<AKestrunePlayerController>(Pawn->GetController()) : nullptr;
}

void UKestrunePlayerFunctionLibrary::ToggleShowMouseCursor(APlayerController* PlayerController, bool NewShow) {
  if (auto* Game = Cast<AKestrunePlayerController>(PlayerController); IsLive(Game)) Game->ToggleShowMouseCursor(NewShow);
}

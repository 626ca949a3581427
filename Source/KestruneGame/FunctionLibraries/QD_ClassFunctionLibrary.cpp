/*
 * Turns a soft class reference into a class in three steps, cheapest first: reject a null
 * reference, return a class already in memory, and only then load it while the caller waits.
 */
#include "KestruneGame/FunctionLibraries/QD_ClassFunctionLibrary.h"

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
#include "KestruneGame/FunctionLibraries/KestrunePlayerFunctionLibrary.h"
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

QD_IMPLEMENT_CLASS(UQD_ClassFunctionLibrary, KestruneGame) {
  R.ClassFlags(CLASS_Abstract);
  QD_FUNCTION(R, LoadClass_Synchronous_DoNotOveruseThis,
             Callable, {"Class"});
}

UClass* UQD_ClassFunctionLibrary::LoadClass_Synchronous_DoNotOveruseThis(const TSoftClassPtr<UObject>& Class) {
  if (Class.IsNull()) return nullptr;
  // Get only looks for an object already in memory and gives null otherwise, so repeated calls for
  // a class that stays loaded cost no load.
  if (UClass* Loaded = Class.Get()) return Loaded;
  // Blocks the caller until the load ends. The result is null when the load fails, so callers must
  // check it.
  return Class.LoadSynchronous();
}

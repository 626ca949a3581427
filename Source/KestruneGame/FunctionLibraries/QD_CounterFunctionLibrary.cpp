/*
 * Registers a counter struct with reflection, together with the function that advances it. The
 * count lives in the caller's struct and is passed by reference, so separate variables count
 * independently and the library holds no state.
 */
#include "KestruneGame/FunctionLibraries/QD_CounterFunctionLibrary.h"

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
#include "KestruneGame/FunctionLibraries/QD_ClassFunctionLibrary.h"
#include "KestruneGame/FunctionLibraries/QD_ComponentFunctionLibrary.h"
#include "KestruneGame/FunctionLibraries/QD_MathFunctionLibrary.h"
#include "KestruneGame/Player/KestrunePlayerController.h"
#include "Object/Reflection.h"
#include "Physics/ShapeComponent.h"
#include "World/ActorIterator.h"
#include "World/LocalPlayer.h"
#include "World/World.h"

using namespace GameplayLibraries;

QD_IMPLEMENT_STRUCT(FQD_Counter, KestruneGame) { QD_PROPERTY(R, Counter, CPF_BlueprintVisible); }
QD_IMPLEMENT_CLASS(UQD_CounterFunctionLibrary, KestruneGame) {
  R.ClassFlags(CLASS_Abstract);
  // The increment comes before the return, so a fresh counter at 0 gives 1, then 2. It is Callable
  // rather than Pure because each call changes its argument, and a pure node can be evaluated
  // again for each use of its result.
  QD_FUNCTION(R, IncAndGet, Callable, {"Counter"});
}

// ---- Counters and classes ----

int32 UQD_CounterFunctionLibrary::IncAndGet(FQD_Counter& Counter) { return ++Counter.Counter; }

/*
 * Looks up a component by class, logging when the search comes up empty, and registers components
 * that are not registered yet. The lookup has one failure path for bad arguments and for a
 * component that is not there, and it ends in a log line and null.
 */
#include "KestruneGame/FunctionLibraries/QD_ComponentFunctionLibrary.h"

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
#include "KestruneGame/FunctionLibraries/QD_CounterFunctionLibrary.h"
#include "KestruneGame/FunctionLibraries/QD_MathFunctionLibrary.h"
#include "KestruneGame/Player/KestrunePlayerController.h"
#include "Object/Reflection.h"
#include "Physics/ShapeComponent.h"
#include "World/ActorIterator.h"
#include "World/LocalPlayer.h"
#include "World/World.h"

using namespace GameplayLibraries;

QD_IMPLEMENT_CLASS(UQD_ComponentFunctionLibrary, KestruneGame) {
  R.ClassFlags(CLASS_Abstract);
  QD_FUNCTION(R, GetExpected, Callable,
             {"ComponentClass", "Actor", "bEnsureIfNotFound"});
  QD_FUNCTION(R, RegisterComponent, Callable, {"Component"});
}

// ---- Components ----

UActorComponent* UQD_ComponentFunctionLibrary::GetExpected(UClass* ComponentClass, AActor* Actor,
                                                           bool bEnsureIfNotFound) {
  // A null class or an actor that IsLive turns down skips the search and lands in the logging
  // below.
  UActorComponent* Found = IsLive(Actor) && ComponentClass ? Actor->FindComponentByClass(ComponentClass) : nullptr;
  if (Found) return Found;
  // Both arguments are checked for null again because either may be the reason for the failure.
  // Any temporary string behind a c_str pointer lives until the end of this full expression, so
  // Printf can still read it.
  const FString Message = FString::Printf("Component of class '%s' was not found on actor '%s' (of class '%s')",
                                          ComponentClass ? ComponentClass->GetName().c_str() : "None",
                                          Actor ? Actor->GetName().c_str() : "None",
                                          Actor ? Actor->GetClass()->GetName().c_str() : "None");
  // The flag picks only the log level; execution goes on and the result is null either way.
  if (bEnsureIfNotFound) {
    UE_LOG(LogKestrune, Error, "%s", Message.c_str());
  } else {
    UE_LOG(LogKestrune, Warning, "%s", Message.c_str());
  }
  return nullptr;
}

void UQD_ComponentFunctionLibrary::RegisterComponent(UActorComponent* Component) {
  // A registered component is skipped, so a second call has no further effect.
  if (IsValid(Component) && !Component->IsRegistered()) Component->RegisterComponent();
}

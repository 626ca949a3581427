/*
 * Tells scripts from the name of an object's world whether the object is in the main level.
 */
#include "FunctionLibraries/QD_WorldFunctionLibrary.h"

#include "Object/Reflection.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_WorldFunctionLibrary, KestruneGame) {
  R.ClassFlags(CLASS_Abstract);
  R.Function("IsInMainLevel", &UQD_WorldFunctionLibrary::IsInMainLevel,
             FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure, {"WorldContextObject"});
}

bool UQD_WorldFunctionLibrary::IsInMainLevel(const UObject* WorldContextObject) {
  const UWorld* World = WorldContextObject ? WorldContextObject->GetWorld() : nullptr;
  // A substring match, so a world named Test_mainlevel_2 counts too.
  return World && World->GetName().Contains("MainLevel", ESearchCase::IgnoreCase);
}

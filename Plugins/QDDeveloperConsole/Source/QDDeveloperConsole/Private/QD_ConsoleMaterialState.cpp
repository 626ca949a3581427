/*
 * Reads one scalar of a material parameter collection for the console's state display, taking the
 * value from the collection's instance in the context's world and falling back to the declared
 * default when there is none.
 */
#include "QD_ConsoleMaterialState.h"

#include <cmath>

#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "QD_ConsoleState.h"
#include "Render/MaterialParameterCollection.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_ConsoleMaterialState, QDDeveloperConsole) {
  QD_FUNCTION(R, ReadScalar, FUNC_Native | FUNC_Static,
             {"Context", "Collection", "Parameter"});
}

void UQD_ConsoleMaterialState::ReadScalar(UQD_ConsoleStateContext* Context, UMaterialParameterCollection* Collection,
                                          FName Parameter) {
  if (!Context) return;
  UWorld* World = Context->GetWorld();
  if (!IsValid(Collection) || !World) {
    Context->Unavailable("No loaded material collection or world.");
    return;
  }
  const FCollectionScalarParameter* Declared = Collection->GetScalarParameterByName(Parameter);
  if (!Declared) {
    Context->Unavailable("The material collection has no matching scalar.");
    return;
  }
  const float Default = Declared->DefaultValue;
  // Starts as the default, which is what gets reported if the search below finds no instance.
  float Value = Default;
  // The first live instance of this collection in the reader's world, in object order.
  UMaterialParameterCollectionInstance* Instance = nullptr;
  ForEachObjectOfClass(
      UMaterialParameterCollectionInstance::StaticClass(),
      [&](UObject* Object) {
        auto* Candidate = static_cast<UMaterialParameterCollectionInstance*>(Object);
        // The walk is not cut short after a match; the remaining objects just return here.
        if (Instance || !IsValid(Candidate) || Candidate->GetOuter() != World) return;
        if (Candidate->GetCollection() == Collection) Instance = Candidate;
      },
      true, false);
  // An instance that cannot supply the value is reported as unavailable, not covered up with the
  // default.
  if (Instance && !Instance->GetScalarParameterValue(Parameter, Value)) {
    Context->Unavailable("Material scalar could not be read.");
    return;
  }
  Context->Number(Value);
  // A default that is infinite or not a number is cleared, so no default is shown for comparison.
  if (std::isfinite(Default)) {
    Context->DefaultNumber(Default);
  } else {
    Context->DefaultValue.reset();
  }
}

/*
 * Keeps per-world values for parameter collections. The script-facing library finds the world from
 * a context object, asks that world's subsystem for the collection's instance, and reads or writes
 * by name. The asset holds declarations and defaults and is not changed by these calls; the
 * instance stores just the values that were set. Each access checks the asset's declarations
 * first, so the asset decides which names exist. An instance is made on first use, by a read as
 * well as by a write.
 */
#include "Render/MaterialParameterCollection.h"

#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "World/World.h"

QD_IMPLEMENT_STRUCT(FCollectionScalarParameter, Engine) {
  QD_PROPERTY(R, ParameterName, CPF_Edit);
  QD_PROPERTY(R, DefaultValue, CPF_Edit);
}

QD_IMPLEMENT_STRUCT(FCollectionVectorParameter, Engine) {
  QD_PROPERTY(R, ParameterName, CPF_Edit);
  QD_PROPERTY(R, DefaultValue, CPF_Edit);
}

QD_IMPLEMENT_CLASS(UMaterialParameterCollection, Engine) {
  QD_PROPERTY(R, ScalarParameters, CPF_Edit);
  QD_PROPERTY(R, VectorParameters, CPF_Edit);
}

QD_IMPLEMENT_CLASS(UMaterialParameterCollectionInstance, Engine) {
  // Transient properties are left out of saved data, so values set at run time do not persist with
  // the instance.
  QD_PROPERTY(R, Collection, CPF_Transient);
  QD_PROPERTY(R, ScalarParameterValues, CPF_Transient);
  QD_PROPERTY(R, VectorParameterValues, CPF_Transient);
}

// The Instances map is not registered as a property, so AddReferencedObjects has to report what it
// holds.
QD_IMPLEMENT_CLASS(UMaterialParameterCollectionSubsystem, Engine) {}

QD_IMPLEMENT_CLASS(UKismetMaterialLibrary, Engine) {
  const EFunctionFlags Callable = FUNC_Native | FUNC_BlueprintCallable;
  // The names follow the C++ parameters in order; change both together.
  QD_FUNCTION(R, SetScalarParameterValue, Callable,
             {"WorldContextObject", "Collection", "ParameterName", "ParameterValue"});
  QD_FUNCTION(R, SetVectorParameterValue, Callable,
             {"WorldContextObject", "Collection", "ParameterName", "ParameterValue"});
  QD_FUNCTION(R, GetScalarParameterValue, Callable,
             {"WorldContextObject", "Collection", "ParameterName"});
  QD_FUNCTION(R, GetVectorParameterValue, Callable,
             {"WorldContextObject", "Collection", "ParameterName"});
}

const FCollectionScalarParameter* UMaterialParameterCollection::GetScalarParameterByName(FName ParameterName) const {
  // A linear search in which the first of two equal names wins. The result points into the array,
  // so do not keep it across a change to ScalarParameters.
  for (const FCollectionScalarParameter& P : ScalarParameters) {
    if (P.ParameterName == ParameterName) return &P;
  }
  return nullptr;
}

const FCollectionVectorParameter* UMaterialParameterCollection::GetVectorParameterByName(FName ParameterName) const {
  for (const FCollectionVectorParameter& P : VectorParameters) {
    if (P.ParameterName == ParameterName) return &P;
  }
  return nullptr;
}

bool UMaterialParameterCollectionInstance::SetScalarParameterValue(FName ParameterName, float ParameterValue) {
  const UMaterialParameterCollection* Owner = Collection.Get();
  // A missing collection and an undeclared name both fail here, before the map is touched, so no
  // undeclared key is stored.
  if (!Owner || !Owner->GetScalarParameterByName(ParameterName)) return false;
  ScalarParameterValues[ParameterName] = ParameterValue;
  return true;
}

bool UMaterialParameterCollectionInstance::SetVectorParameterValue(FName ParameterName,
                                                                   const FLinearColor& ParameterValue) {
  const UMaterialParameterCollection* Owner = Collection.Get();
  if (!Owner || !Owner->GetVectorParameterByName(ParameterName)) return false;
  // Scalars and vectors live in separate maps and are checked against separate lists, so one name
  // may be used for both kinds.
  VectorParameterValues[ParameterName] = ParameterValue;
  return true;
}

bool UMaterialParameterCollectionInstance::GetScalarParameterValue(FName ParameterName, float& OutParameterValue) const {
  const UMaterialParameterCollection* Owner = Collection.Get();
  // The declaration is looked up even when a value is stored: a name since taken out of the
  // collection reads as undeclared. On failure the output keeps what the caller put in it.
  const FCollectionScalarParameter* Declared = Owner ? Owner->GetScalarParameterByName(ParameterName) : nullptr;
  if (!Declared) return false;
  auto It = ScalarParameterValues.find(ParameterName);
  // Presence in the map decides, not the value. With a default of 0.5, storing 0 reads back 0, and
  // 0.5 comes back only if nothing was stored.
  OutParameterValue = It != ScalarParameterValues.end() ? It->second : Declared->DefaultValue;
  return true;
}

bool UMaterialParameterCollectionInstance::GetVectorParameterValue(FName ParameterName,
                                                                   FLinearColor& OutParameterValue) const {
  const UMaterialParameterCollection* Owner = Collection.Get();
  const FCollectionVectorParameter* Declared = Owner ? Owner->GetVectorParameterByName(ParameterName) : nullptr;
  if (!Declared) return false;
  auto It = VectorParameterValues.find(ParameterName);
  OutParameterValue = It != VectorParameterValues.end() ? It->second : Declared->DefaultValue;
  return true;
}

void UMaterialParameterCollectionSubsystem::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  // Reports the instances, which the map alone would not make known to the collector. The keys are
  // raw pointers used for lookup; the asset is referred to by each instance's Collection.
  for (auto& Entry : Instances) Collector.AddReferencedObject(Entry.second);
}

UMaterialParameterCollectionInstance* UMaterialParameterCollectionSubsystem::GetParameterCollectionInstance(
    const UObject* WorldContextObject, UMaterialParameterCollection* Collection) {
  UWorld* World = WorldContextObject ? WorldContextObject->GetWorld() : nullptr;
  auto* Subsystem = World ? World->GetSubsystem<UMaterialParameterCollectionSubsystem>() : nullptr;
  // The condition groups as (Subsystem && Collection), so a missing world, subsystem or collection
  // gives null and creates nothing.
  return Subsystem && Collection ? Subsystem->FindOrAddInstance(Collection) : nullptr;
}

UMaterialParameterCollectionInstance* UMaterialParameterCollectionSubsystem::FindOrAddInstance(
    UMaterialParameterCollection* Collection) {
  if (!IsValid(Collection)) return nullptr;
  // An entry whose instance is no longer valid is not returned. The code below then makes a new
  // one and overwrites the entry, and its values start again from the defaults.
  if (auto It = Instances.find(Collection); It != Instances.end() && IsValid(It->second.Get())) return It->second.Get();
  // The world is the instance's outer, as readers that look for a world's instance expect.
  auto* Instance = NewObject<UMaterialParameterCollectionInstance>(GetWorld());
  // Must be set before the instance is used, since its getters and setters all fail without a
  // collection.
  Instance->Collection = Collection;
  Instances[Collection] = Instance;
  return Instance;
}

void UKismetMaterialLibrary::SetScalarParameterValue(UObject* WorldContextObject,
                                                     UMaterialParameterCollection* Collection, FName ParameterName,
                                                     float ParameterValue) {
  if (auto* Instance = UMaterialParameterCollectionSubsystem::GetParameterCollectionInstance(WorldContextObject, Collection)) {
    // The result is dropped, so a script gets no sign that the name was undeclared.
    Instance->SetScalarParameterValue(ParameterName, ParameterValue);
  }
}

void UKismetMaterialLibrary::SetVectorParameterValue(UObject* WorldContextObject,
                                                     UMaterialParameterCollection* Collection, FName ParameterName,
                                                     const FLinearColor& ParameterValue) {
  if (auto* Instance = UMaterialParameterCollectionSubsystem::GetParameterCollectionInstance(WorldContextObject, Collection)) {
    Instance->SetVectorParameterValue(ParameterName, ParameterValue);
  }
}

float UKismetMaterialLibrary::GetScalarParameterValue(UObject* WorldContextObject,
                                                      UMaterialParameterCollection* Collection, FName ParameterName) {
  float Value = 0.0f;
  auto* Instance = UMaterialParameterCollectionSubsystem::GetParameterCollectionInstance(WorldContextObject, Collection);
  // Short-circuiting keeps a null instance from being used. A result of 0 may therefore be a real
  // value or a failed lookup.
  return Instance && Instance->GetScalarParameterValue(ParameterName, Value) ? Value : 0.0f;
}

FLinearColor UKismetMaterialLibrary::GetVectorParameterValue(UObject* WorldContextObject,
                                                             UMaterialParameterCollection* Collection,
                                                             FName ParameterName) {
  FLinearColor Value(0.0f, 0.0f, 0.0f, 0.0f);
  auto* Instance = UMaterialParameterCollectionSubsystem::GetParameterCollectionInstance(WorldContextObject, Collection);
  // The fallback has zero alpha as well as zero colour.
  return Instance && Instance->GetVectorParameterValue(ParameterName, Value) ? Value : FLinearColor(0.0f, 0.0f, 0.0f, 0.0f);
}

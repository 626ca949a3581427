/*
 * Writes a single value into the parameter bag of a graph instance and tells the instance when the
 * write succeeded. The setters all run through SetParameter, which checks the instance, applies a
 * typed write passed in as a lambda and sends the notification. Most of them are generated by a
 * macro and differ just in value type and bag call.
 */
#include "QD_PCGBlueprintFunctionLibrary.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UQD_PCGBlueprintFunctionLibrary, QDPCGExtensions) {}

namespace {
// Setter receives the bag by reference and returns the outcome of its write, which keeps the check
// and the notification in one place for all value types.
template <typename SetterT>
EPropertyBagResult SetParameter(UPCGGraphInstance* Instance, FName PropertyName, const SetterT& Setter) {
  // This must come before the bag is fetched, because the next line dereferences the instance. An
  // object that exists but is no longer valid is turned away like a null one.
  if (!Instance || !IsValid(Instance)) return EPropertyBagResult::TypeMismatch;
  const EPropertyBagResult Result = Setter(*Instance->GetMutableUserParametersStruct());
  // A failed write sends no notification, so listeners do not react to a parameter that was not
  // set.
  if (Result == EPropertyBagResult::Success) Instance->OnGraphParametersChanged(EPCGGraphParameterEvent::ValueModifiedLocally, PropertyName);
  return Result;
}
// Call is pasted into the lambda body, so it can use the names Bag, PropertyName and Value. The
// macro must be used outside the unnamed namespace, as it is below, because it defines members of
// the class.
#define QD_PCG_SETTER(Function, Type, Call)                                                                     \
  EPropertyBagResult UQD_PCGBlueprintFunctionLibrary::Function(UPCGGraphInstance* Instance, FName PropertyName, Type Value) { \
    return SetParameter(Instance, PropertyName, [&](FInstancedPropertyBag& Bag) { return Call; });            \
  }
}  // namespace

// Written out because its parameter is called bValue, whereas the macro names it Value.
EPropertyBagResult UQD_PCGBlueprintFunctionLibrary::SetGraphParameterBool(UPCGGraphInstance* Instance, FName PropertyName, bool bValue) {
  return SetParameter(Instance, PropertyName, [&](FInstancedPropertyBag& Bag) { return Bag.SetValueBool(PropertyName, bValue); });
}
QD_PCG_SETTER(SetGraphParameterByte, uint8, Bag.SetValueByte(PropertyName, Value))
QD_PCG_SETTER(SetGraphParameterInt, int32, Bag.SetValueInt32(PropertyName, Value))
QD_PCG_SETTER(SetGraphParameterInt64, int64, Bag.SetValueInt64(PropertyName, Value))
QD_PCG_SETTER(SetGraphParameterFloat, float, Bag.SetValueFloat(PropertyName, Value))
QD_PCG_SETTER(SetGraphParameterDouble, double, Bag.SetValueDouble(PropertyName, Value))
QD_PCG_SETTER(SetGraphParameterName, FName, Bag.SetValueName(PropertyName, Value))
QD_PCG_SETTER(SetGraphParameterString, const FString&, Bag.SetValueString(PropertyName, Value))
QD_PCG_SETTER(SetGraphParameterObject, UObject*, Bag.SetValueObject(PropertyName, Value))
QD_PCG_SETTER(SetGraphParameterClass, UClass*, Bag.SetValueObject(PropertyName, Value))
QD_PCG_SETTER(SetGraphParameterSoftObject, const TSoftObjectPtr<UObject>&, Bag.SetValueSoftPath(PropertyName, Value.ToSoftObjectPath()))
QD_PCG_SETTER(SetGraphParameterSoftClass, const TSoftClassPtr<UObject>&, Bag.SetValueSoftPath(PropertyName, Value.ToSoftObjectPath()))
QD_PCG_SETTER(SetGraphParameterVector, const FVector&, Bag.SetValueStruct(PropertyName, Value))
QD_PCG_SETTER(SetGraphParameterVector2D, const FVector2D&, Bag.SetValueStruct(PropertyName, Value))
QD_PCG_SETTER(SetGraphParameterVector4, const FVector4&, Bag.SetValueStruct(PropertyName, Value))
QD_PCG_SETTER(SetGraphParameterRotator, const FRotator&, Bag.SetValueStruct(PropertyName, Value))
QD_PCG_SETTER(SetGraphParameterQuat, const FQuat&, Bag.SetValueStruct(PropertyName, Value))
QD_PCG_SETTER(SetGraphParameterTransform, const FTransform&, Bag.SetValueStruct(PropertyName, Value))

EPropertyBagResult UQD_PCGBlueprintFunctionLibrary::SetGraphParameterSoftPath(UPCGGraphInstance* Instance, FName PropertyName,
                                                                              const FSoftObjectPath& Value) {
  // Both attempts sit in one setter, so the instance is notified at most once, from the final
  // result. The structure write is tried after a type mismatch alone; a success or another failure
  // is returned as it is.
  return SetParameter(Instance, PropertyName, [&](FInstancedPropertyBag& Bag) {
    const EPropertyBagResult Result = Bag.SetValueSoftPath(PropertyName, Value);
    return Result == EPropertyBagResult::TypeMismatch ? Bag.SetValueStruct(PropertyName, Value) : Result;
  });
}

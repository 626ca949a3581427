#pragma once
// Script setters of a graph instance's user parameters, one per value type. Each returns the
// bag's result and, on success only, notifies the instance that a value was set locally. A
// missing instance is a type mismatch.

#include "PCG/PCGGraphInstance.h"

class UQD_PCGBlueprintFunctionLibrary : public UObject {
  QD_CLASS(UQD_PCGBlueprintFunctionLibrary, UObject)

  static EPropertyBagResult SetGraphParameterBool(UPCGGraphInstance* Instance, FName PropertyName, bool bValue);
  static EPropertyBagResult SetGraphParameterByte(UPCGGraphInstance* Instance, FName PropertyName, uint8 Value);
  static EPropertyBagResult SetGraphParameterInt(UPCGGraphInstance* Instance, FName PropertyName, int32 Value);
  static EPropertyBagResult SetGraphParameterInt64(UPCGGraphInstance* Instance, FName PropertyName, int64 Value);
  static EPropertyBagResult SetGraphParameterFloat(UPCGGraphInstance* Instance, FName PropertyName, float Value);
  static EPropertyBagResult SetGraphParameterDouble(UPCGGraphInstance* Instance, FName PropertyName, double Value);
  static EPropertyBagResult SetGraphParameterName(UPCGGraphInstance* Instance, FName PropertyName, FName Value);
  static EPropertyBagResult SetGraphParameterString(UPCGGraphInstance* Instance, FName PropertyName, const FString& Value);
  static EPropertyBagResult SetGraphParameterObject(UPCGGraphInstance* Instance, FName PropertyName, UObject* Value);
  static EPropertyBagResult SetGraphParameterClass(UPCGGraphInstance* Instance, FName PropertyName, UClass* Value);
  static EPropertyBagResult SetGraphParameterSoftObject(UPCGGraphInstance* Instance, FName PropertyName, const TSoftObjectPtr<UObject>& Value);
  static EPropertyBagResult SetGraphParameterSoftClass(UPCGGraphInstance* Instance, FName PropertyName, const TSoftClassPtr<UObject>& Value);
  // Soft path first; a soft-object-path structure parameter takes it as a structure value.
  static EPropertyBagResult SetGraphParameterSoftPath(UPCGGraphInstance* Instance, FName PropertyName, const FSoftObjectPath& Value);
  static EPropertyBagResult SetGraphParameterVector(UPCGGraphInstance* Instance, FName PropertyName, const FVector& Value);
  static EPropertyBagResult SetGraphParameterVector2D(UPCGGraphInstance* Instance, FName PropertyName, const FVector2D& Value);
  static EPropertyBagResult SetGraphParameterVector4(UPCGGraphInstance* Instance, FName PropertyName, const FVector4& Value);
  static EPropertyBagResult SetGraphParameterRotator(UPCGGraphInstance* Instance, FName PropertyName, const FRotator& Value);
  static EPropertyBagResult SetGraphParameterQuat(UPCGGraphInstance* Instance, FName PropertyName, const FQuat& Value);
  static EPropertyBagResult SetGraphParameterTransform(UPCGGraphInstance* Instance, FName PropertyName, const FTransform& Value);
};

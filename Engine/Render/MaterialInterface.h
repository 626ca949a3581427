#pragma once
// Materials as data records: nothing is drawn headless, so a material is something to point at
// that declares its parameters by name, and a dynamic instance keeps the values game code sets
// on it for others to read.

#include "Core/CoreMinimal.h"
#include "Core/Math/Color.h"
#include "Object/Class.h"
#include "Object/Object.h"
#include "Object/WeakObjectPtr.h"

class UMaterialInterface : public UObject {
  QD_CLASS(UMaterialInterface, UObject)

  // The material at the root of the instance chain (itself for a material).
  virtual UMaterialInterface* GetBaseMaterial() { return this; }

  // The parameters the material declares, with their defaults. A material that declares none
  // accepts any name on its instances (records authored before parameters were listed).
  TMap<FName, float> ScalarParameterDefaults;
  TMap<FName, FLinearColor> VectorParameterDefaults;
  // Scalar parameters fed from a primitive's custom data, by their slot.
  TMap<FName, int32> ScalarParameterPrimitiveDataIndices;

  // False when the material does not have the scalar parameter; else OutIndex is its custom
  // primitive data slot, -1 when primitive data does not drive it.
  virtual bool GetScalarParameterPrimitiveDataIndex(FName Name, int32& OutIndex);
};

// A material made at run time from a parent: the parameter values game code set on it. Names
// the base material does not declare are ignored, as the renderer would.
class UMaterialInstanceDynamic : public UMaterialInterface {
  QD_CLASS(UMaterialInstanceDynamic, UMaterialInterface)
  void AddReferencedObjects(FReferenceCollector& Collector) override;

  // A new instance of Parent inside Outer; none without a parent.
  static UMaterialInstanceDynamic* Create(UMaterialInterface* ParentMaterial, UObject* InOuter);

  UMaterialInterface* GetBaseMaterial() override;
  bool GetScalarParameterPrimitiveDataIndex(FName Name, int32& OutIndex) override;
  UMaterialInterface* GetParentMaterial() const { return Cast<UMaterialInterface>(Parent.Get()); }

  void SetScalarParameterValue(FName Name, float Value);
  void SetVectorParameterValue(FName Name, const FLinearColor& Value);
  void SetTextureParameterValue(FName Name, UObject* Value) { TextureParameters[Name] = Value; }
  // The value set, else the base material's default, else 0.
  float GetScalarParameterValue(FName Name) const;
  FLinearColor GetVectorParameterValue(FName Name) const;
  void ClearParameterValues();

  TObjectPtr<UObject> Parent;
  TMap<FName, float> ScalarParameters;
  TMap<FName, FLinearColor> VectorParameters;
  TMap<FName, TObjectPtr<UObject>> TextureParameters;
};

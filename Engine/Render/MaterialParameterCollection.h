#pragma once
// Material parameter collections: an asset declares scalar and vector parameters with their
// defaults; each world holds one instance of a collection, whose values materials would read.
// Names the collection does not declare are ignored.

#include "Core/Math/Color.h"
#include "Object/Class.h"
#include "Object/WeakObjectPtr.h"
#include "Object/Object.h"
#include "World/WorldSubsystem.h"

struct FCollectionScalarParameter {
  QD_STRUCT(FCollectionScalarParameter)
  FName ParameterName;
  float DefaultValue = 0.0f;
};

struct FCollectionVectorParameter {
  QD_STRUCT(FCollectionVectorParameter)
  FName ParameterName;
  FLinearColor DefaultValue = FLinearColor(0.0f, 0.0f, 0.0f, 0.0f);
};

class UMaterialParameterCollection : public UObject {
  QD_CLASS(UMaterialParameterCollection, UObject)

  const FCollectionScalarParameter* GetScalarParameterByName(FName ParameterName) const;
  const FCollectionVectorParameter* GetVectorParameterByName(FName ParameterName) const;

  TArray<FCollectionScalarParameter> ScalarParameters;
  TArray<FCollectionVectorParameter> VectorParameters;
};

class UMaterialParameterCollectionInstance : public UObject {
  QD_CLASS(UMaterialParameterCollectionInstance, UObject)

  // False, changing nothing, for a name the collection does not declare.
  bool SetScalarParameterValue(FName ParameterName, float ParameterValue);
  bool SetVectorParameterValue(FName ParameterName, const FLinearColor& ParameterValue);
  // The value set, else the collection's default; false for an undeclared name.
  bool GetScalarParameterValue(FName ParameterName, float& OutParameterValue) const;
  bool GetVectorParameterValue(FName ParameterName, FLinearColor& OutParameterValue) const;
  UMaterialParameterCollection* GetCollection() const { return Collection.Get(); }

  TObjectPtr<UMaterialParameterCollection> Collection;
  TMap<FName, float> ScalarParameterValues;
  TMap<FName, FLinearColor> VectorParameterValues;
};

// The world's collection instances, one per collection, made when first asked for.
class UMaterialParameterCollectionSubsystem : public UWorldSubsystem {
  QD_CLASS(UMaterialParameterCollectionSubsystem, UWorldSubsystem)
  void AddReferencedObjects(FReferenceCollector& Collector) override;

  // None without a collection or a world.
  static UMaterialParameterCollectionInstance* GetParameterCollectionInstance(const UObject* WorldContextObject,
                                                                              UMaterialParameterCollection* Collection);
  UMaterialParameterCollectionInstance* FindOrAddInstance(UMaterialParameterCollection* Collection);

 private:
  TMap<const UMaterialParameterCollection*, TObjectPtr<UMaterialParameterCollectionInstance>> Instances;
};

// The script-facing reads and writes of a world's collection instance, by name.
class UKismetMaterialLibrary : public UObject {
  QD_CLASS(UKismetMaterialLibrary, UObject)

  static void SetScalarParameterValue(UObject* WorldContextObject, UMaterialParameterCollection* Collection,
                                      FName ParameterName, float ParameterValue);
  static void SetVectorParameterValue(UObject* WorldContextObject, UMaterialParameterCollection* Collection,
                                      FName ParameterName, const FLinearColor& ParameterValue);
  // 0 (and black) for an undeclared name or without a world.
  static float GetScalarParameterValue(UObject* WorldContextObject, UMaterialParameterCollection* Collection,
                                       FName ParameterName);
  static FLinearColor GetVectorParameterValue(UObject* WorldContextObject, UMaterialParameterCollection* Collection,
                                              FName ParameterName);
};

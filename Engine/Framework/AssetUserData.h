#pragma once
// UAssetUserData: data an asset carries for whoever knows its class; created inline on the
// asset that holds it. Objects that can carry it implement IInterface_AssetUserData.

#include "Object/Class.h"
#include "Object/Object.h"

class UAssetUserData : public UObject {
  QD_CLASS(UAssetUserData, UObject)
};

class UInterface_AssetUserData : public UInterface {
  QD_CLASS(UInterface_AssetUserData, UInterface)
};
class IInterface_AssetUserData {
 public:
  virtual ~IInterface_AssetUserData() = default;
  virtual void AddAssetUserData(UAssetUserData* InUserData) = 0;
  virtual UAssetUserData* GetAssetUserDataOfClass(const UClass* InUserDataClass) const = 0;
  virtual void RemoveUserDataOfClass(const UClass* InUserDataClass) = 0;
};

// The list an implementer keeps: one entry per class (adding replaces one of the same class).
struct FAssetUserDataList {
  void Add(UAssetUserData* InUserData);
  UAssetUserData* Find(const UClass* Class) const;
  void Remove(const UClass* Class);
  TArray<TObjectPtr<UAssetUserData>> Entries;
};

#pragma once
// Reading asset user data on any object that can carry it.

#include "Object/Object.h"

class UAssetUserData;

class UQD_AssetUserDataFunctionLibrary : public UObject {
  QD_CLASS(UQD_AssetUserDataFunctionLibrary, UObject)
  // None for a null object or one that carries no asset user data.
  static UAssetUserData* GetAssetUserData(UObject* Object, UClass* Class);
  static UAssetUserData* GetAssetUserData_NoTypeEnsure(UObject* Object, UClass* Class);
};

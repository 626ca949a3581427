#pragma once
// The game's tag user data on objects, actors and hit meshes.

#include "Object/Object.h"

class UKestruneTagAssetUserData;
struct FHitResult;

class UKestruneAssetUserDataBlueprintFunctionLibrary : public UObject {
  QD_CLASS(UKestruneAssetUserDataBlueprintFunctionLibrary, UObject)
  // An actor stands for its root component.
  static UKestruneTagAssetUserData* GetTagAssetUserData(UObject* Object);
  // As GetTagAssetUserData, creating the user data when there is none.
  static UKestruneTagAssetUserData* AddTagAssetUserData(UObject* Object);
  // The tag user data of the static mesh that was hit.
  static UKestruneTagAssetUserData* GetHitTagUserData(const FHitResult& Hit);
};

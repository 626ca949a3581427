#pragma once
// A state reader's access to material parameter collections: the current value of one scalar
// in the reading player's world, with the collection's default beside it.

#include "Object/Object.h"

class UMaterialParameterCollection;
class UQD_ConsoleStateContext;

class UQD_ConsoleMaterialState : public UObject {
  QD_CLASS(UQD_ConsoleMaterialState, UObject)

  // The world's instance value of Parameter (the collection's default while the world has no
  // instance of it); unavailable when the collection, the world or the scalar is missing.
  static void ReadScalar(UQD_ConsoleStateContext* Context, UMaterialParameterCollection* Collection, FName Parameter);
};

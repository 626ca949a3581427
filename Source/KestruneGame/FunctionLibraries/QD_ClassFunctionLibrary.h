#pragma once
// Resolving soft class references.

#include "Object/SoftObjectPath.h"

class UQD_ClassFunctionLibrary : public UObject {
  QD_CLASS(UQD_ClassFunctionLibrary, UObject)
  // The class, loaded synchronously when needed (a hitch: keep it out of hot paths); none when
  // the reference does not name a class.
  static UClass* LoadClass_Synchronous_DoNotOveruseThis(const TSoftClassPtr<UObject>& Class);
};

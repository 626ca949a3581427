/*
 * Keeps an asset's user data in a list searched by class, where a class also matches objects
 * derived from it.
 */
#include "Framework/AssetUserData.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UAssetUserData, QDFramework) { R.ClassFlags(CLASS_Abstract); }

QD_IMPLEMENT_CLASS(UInterface_AssetUserData, QDFramework) {}

void FAssetUserDataList::Add(UAssetUserData* InUserData) {
  if (!InUserData) return;
  // Clears entries of the new object's class or its subclasses, so Find on that exact class
  // returns the newcomer.
  Remove(InUserData->GetClass());
  Entries.emplace_back(InUserData);
}

UAssetUserData* FAssetUserDataList::Find(const UClass* Class) const {
  for (const TObjectPtr<UAssetUserData>& Entry : Entries) {
    if (Entry && Entry->IsA(Class)) return Entry.Get();
  }
  return nullptr;
}

void FAssetUserDataList::Remove(const UClass* Class) {
  std::erase_if(Entries, [Class](const TObjectPtr<UAssetUserData>& E) { return !E || E->IsA(Class); });
}

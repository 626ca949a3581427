#pragma once
// UQD_GurrowIdentityCollection: every identity data class of the game, by kind and name.

#include "Core/CoreMinimal.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentityTypes.h"
#include "Framework/PrimaryDataAsset.h"
#include "Object/SubclassOf.h"

class UQD_BaseGurrowIdentityData;

class UQD_GurrowIdentityCollection : public UPrimaryDataAsset {
  QD_CLASS(UQD_GurrowIdentityCollection, UPrimaryDataAsset)

  using FIdentityList = TMap<FName, TSubclassOf<UQD_BaseGurrowIdentityData>>;

  // Refills the lists from every identity data class under IdentityDataPath.
  void GatherIdentities();
  // Lists a class under its default object's name and kind; the first class of a name stays,
  // a later one is logged as a duplicate. Classes without a name or of another kind are skipped.
  void AddIdentityClass(UClass* Class);
  // The Druvel, authored and randomized names, sorted.
  TArray<FName> GetAllIdentityNames() const;
  // The class default object of the described identity; null for other kinds or unknown names.
  UQD_BaseGurrowIdentityData* GetIdentityObject(const FQD_GurrowIdentityDescription& InDescription) const;
  // A uniformly random Druvel name; None when there is none.
  FName GetRandomDruvelIdentity() const;
  // The list of a kind; null for kinds without one.
  const FIdentityList* GetList(EQD_GurrowIdentityType Type) const;

  FString IdentityDataPath;
  FIdentityList AuthoredGurrowIdentityList;
  FIdentityList RandomizedGurrowIdentityList;
  FIdentityList DruvelIdentityList;
};

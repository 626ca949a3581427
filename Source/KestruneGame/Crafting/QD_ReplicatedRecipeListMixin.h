#pragma once
// Script functions on recipe lists.

#include "KestruneGame/Crafting/QD_ReplicatedRecipeList.h"
#include "Object/Object.h"

class UQD_ReplicatedRecipeListMixin : public UObject {
  QD_CLASS(UQD_ReplicatedRecipeListMixin, UObject)

  static bool Add(FQD_ReplicatedRecipeList& List, const FPrimaryAssetId& Recipe) { return List.Add(Recipe); }
  static bool Contains(const FQD_ReplicatedRecipeList& List, const FPrimaryAssetId& Recipe) {
    return List.Contains(Recipe);
  }
  static TArray<FPrimaryAssetId> GetRecipes(const FQD_ReplicatedRecipeList& List) { return List.GetRecipes(); }
  static int64 GetRevision(const FQD_ReplicatedRecipeList& List) { return List.GetRevision(); }
  static bool IsReady(const FQD_ReplicatedRecipeList& List) { return List.IsReady(); }
  // The holder loaded the list's contents.
  static void OnLoaded(FQD_ReplicatedRecipeList& List) { List.OnLoaded(); }
  // The holder finished changing the list.
  static void Publish(FQD_ReplicatedRecipeList& List) { List.Publish(); }
};

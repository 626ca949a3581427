#pragma once
// Gameplay tag helpers for scripts.

#include "Tags/GameplayTagContainer.h"
#include "Tags/GameplayTagsManager.h"

class UQD_GameplayTagMixinLibrary : public UObject {
  QD_CLASS(UQD_GameplayTagMixinLibrary, UObject)

  // The tag's last segment ("Cost" of "Ability.ActivateFail.Cost"); None for an unknown tag.
  static FName GetSimpleName(const FGameplayTag& InTag);
  // The leaf tags below the tag, depth first in child order; the tag itself when it is a leaf.
  static FGameplayTagContainer GetSubTags(const FGameplayTag& InTagCategory);
  // Appends the leaves below Node (Node itself when it has none), depth first in child order;
  // with bAll every inner node too, before its children.
  static void GatherSubTagNodes(const FGameplayTagNode* Node, TArray<const FGameplayTagNode*>& OutNodes, bool bAll);
};

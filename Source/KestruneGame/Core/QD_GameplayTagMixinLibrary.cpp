/*
 * Answers script questions about gameplay tags from the tag manager's node tree. GetSubTags looks
 * up the category's node, lets GatherSubTagNodes recurse to the leaves and turns the nodes found
 * back into complete tags.
 */
#include "KestruneGame/Core/QD_GameplayTagMixinLibrary.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UQD_GameplayTagMixinLibrary, KestruneGame) {
  R.ClassFlags(CLASS_Abstract);
  const EFunctionFlags Pure = FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure;
  QD_FUNCTION(R, GetSimpleName, Pure, {"InTag"});
  QD_FUNCTION(R, GetSubTags, Pure, {"InTagCategory"});
}

FName UQD_GameplayTagMixinLibrary::GetSimpleName(const FGameplayTag& InTag) {
  // The manager looks the node up under its lock; nodes live as long as the process.
  const FGameplayTagNode* Node = UGameplayTagsManager::Get().FindTagNode(InTag);
  return Node ? Node->GetSimpleTagName() : NAME_None;
}

FGameplayTagContainer UQD_GameplayTagMixinLibrary::GetSubTags(const FGameplayTag& InTagCategory) {
  FGameplayTagContainer Result;
  if (!InTagCategory.IsValid()) return Result;
  TArray<const FGameplayTagNode*> Nodes;
  // A valid tag without a node gives null here, which the walk takes as nothing to add.
  GatherSubTagNodes(UGameplayTagsManager::Get().FindTagNode(InTagCategory), Nodes, false);
  for (const FGameplayTagNode* Node : Nodes) Result.AddTag(Node->GetCompleteTag());
  return Result;
}

void UQD_GameplayTagMixinLibrary::GatherSubTagNodes(const FGameplayTagNode* Node,
                                                   TArray<const FGameplayTagNode*>& OutNodes, bool bAll) {
  if (!Node) return;
  const TArray<FGameplayTagNode*>& Children = Node->GetChildTagNodes();
  if (Children.empty()) {
    OutNodes.push_back(Node);
    return;
  }
  for (const FGameplayTagNode* Child : Children) {
    // If A holds B and C, and B holds D, the result for A is D, C, or B, D, C with bAll. Leaves
    // are skipped here because their own call adds them; otherwise they would appear twice.
    if (bAll && !Child->GetChildTagNodes().empty()) OutNodes.push_back(Child);
    GatherSubTagNodes(Child, OutNodes, bAll);
  }
}

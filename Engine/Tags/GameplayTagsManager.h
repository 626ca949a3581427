#pragma once
// UGameplayTagsManager: the tag tree and every way of getting a tag into it.
//
// Tags come from two sources: native tags (FNativeGameplayTag, queued during static
// initialisation of each module and registered ahead of the config) and the tag config, "+GameplayTagList=(Tag="A.B",DevComment="…")"
// lines of the "[/Script/GameplayTags.GameplayTagsSettings]" section of the "GameplayTags"
// config (Config/DefaultGameplayTags.ini). The config is read lazily by the first lookup, not at
// start-up: static initialisers may queue native tags before the config or the project
// folders are usable, and nothing may depend on which module initialises first.
//
// Nodes are never removed, so a node pointer stays valid for the life of the process (its child
// list may still grow while tags are being added). Lookups take a shared lock and may run on
// worker threads; adding tags takes the lock exclusively. Tag names are FNames, so a tag prints
// with the first spelling of its name the process saw.

#include <memory>
#include <mutex>
#include <shared_mutex>

#include "Core/CoreMinimal.h"
#include "Object/Delegates.h"
#include "Tags/GameplayTag.h"
#include "Tags/GameplayTagContainer.h"

DECLARE_LOG_CATEGORY_EXTERN(LogGameplayTags, Log, All)

// One node of the tag tree: "Player" under "Druvel" under "Character".
class FGameplayTagNode {
 public:
  // The last segment of the tag: "Player" for "Character.Druvel.Player".
  FName GetSimpleTagName() const { return SimpleTagName; }
  const FGameplayTag& GetCompleteTag() const { return CompleteTag; }
  FName GetCompleteTagName() const { return CompleteTag.GetTagName(); }
  FString GetCompleteTagString() const { return CompleteTag.ToString(); }
  // Null for a top-level tag.
  const FGameplayTagNode* GetParentTagNode() const { return ParentNode; }
  // Sorted by simple name in FName lexical order: ASCII case-insensitive, with a trailing "_N"
  // compared as a number ("Level_2" before "Level_10"). Sorting rather than keeping insertion
  // order makes the tree, and every listing walked from it, independent of the order in which
  // modules happen to register their tags.
  const TArray<FGameplayTagNode*>& GetChildTagNodes() const { return ChildTags; }
  // True when the tag itself was registered, false when it exists only as a parent of one.
  bool IsExplicitTag() const { return bIsExplicitTag; }
  const FString& GetDevComment() const { return DevComment; }
  // Number of segments: 1 for "Character", 3 for "Character.Druvel.Player".
  int32 GetDepth() const;

 private:
  friend class UGameplayTagsManager;

  FName SimpleTagName;
  FGameplayTag CompleteTag;
  FGameplayTagNode* ParentNode = nullptr;
  TArray<FGameplayTagNode*> ChildTags;
  FString DevComment;
  bool bIsExplicitTag = false;
};

DECLARE_MULTICAST_DELEGATE(FOnGameplayTagTreeChanged);

class UGameplayTagsManager {
 public:
  // Created on first use (also during static initialisation) and never destroyed, so native
  // tags of any module can register and be read at any point of the process's life.
  static UGameplayTagsManager& Get();

  UGameplayTagsManager(const UGameplayTagsManager&) = delete;
  UGameplayTagsManager& operator=(const UGameplayTagsManager&) = delete;

  // The tag of that name, or the empty tag; None gives the empty tag without an error.
  FGameplayTag RequestGameplayTag(FName TagName, bool bErrorIfNotFound = true) const;

  // Registers the tag and all its parents; registering the same text again (in any case) gives
  // the same tag, and the first comment given stays. An invalid string is refused with an error and gives the empty tag.
  FGameplayTag AddNativeGameplayTag(FName TagName, const FString& TagDevComment = FString());

  // Reads the tag config and adds its tags. Lookups do this once by themselves; calling it again
  // re-reads the config (after its folder changed, for example) and adds what is new.
  void LoadTagsFromConfig();

  // True when TagString can name a tag; otherwise OutError says why.
  bool IsValidGameplayTagString(const FString& TagString, FText* OutError = nullptr) const;

  const FGameplayTagNode* FindTagNode(const FGameplayTag& Tag) const;
  const FGameplayTagNode* FindTagNode(FName TagName) const;

  // The tag and its parents, nearest first; empty for an unregistered tag.
  FGameplayTagContainer RequestGameplayTagParents(const FGameplayTag& Tag) const;
  // Every tag below Tag (not Tag itself), depth first in child order.
  FGameplayTagContainer RequestGameplayTagChildren(const FGameplayTag& Tag) const;
  FGameplayTag RequestGameplayTagDirectParent(const FGameplayTag& Tag) const;
  // Adds every tag of the tree, depth first in child order. With bOnlyIncludeDictionaryTags, only
  // tags registered themselves; parents that exist only through their children are skipped.
  void RequestAllGameplayTags(FGameplayTagContainer& OutTags, bool bOnlyIncludeDictionaryTags) const;

  // The number of segments of a registered tag; 0 for others.
  int32 GetNumberOfTagNodes(const FGameplayTag& Tag) const;
  // How many levels from the root the two tags share.
  int32 GameplayTagsMatchDepth(const FGameplayTag& TagA, const FGameplayTag& TagB) const;

  // True when Tag is Parent or lies below it; one lock for all of Tags in the second form.
  bool IsTagOrChildOf(const FGameplayTag& Tag, const FGameplayTag& Parent) const;
  bool AnyTagIsOrIsChildOf(const TArray<FGameplayTag>& Tags, const FGameplayTag& Parent) const;

  // Called after tags were added. Add and remove listeners on the game thread; a change made on
  // another thread is announced through the game-thread queue.
  FOnGameplayTagTreeChanged OnGameplayTagTreeChanged;

 private:
  UGameplayTagsManager();
  ~UGameplayTagsManager();

  struct FAddResult {
    FGameplayTag Tag;
    bool bTreeChanged = false;
  };

  // Both under an exclusive lock held by the caller.
  FAddResult AddTagToTree(const FString& TagString, const FString& DevComment);
  FGameplayTagNode* FindOrAddChild(FGameplayTagNode& Parent, FName SimpleName);
  // Shared lock held by the caller.
  const FGameplayTagNode* FindNodeLocked(FName TagName) const;
  // True when Parent is a proper ancestor of the tag's node.
  bool HasAncestorLocked(FName TagName, const FGameplayTag& Parent) const;

  // Reads the config the first time any lookup runs.
  void EnsureConfigLoaded() const;
  // Returns true when the tree changed.
  bool AddTagsFromConfig();
  void BroadcastTreeChanged();

  mutable std::shared_mutex TagMapLock;
  std::unique_ptr<FGameplayTagNode> RootNode;
  TArray<std::unique_ptr<FGameplayTagNode>> AllNodes;
  TMap<FName, FGameplayTagNode*> NodesByName;

  mutable std::once_flag ConfigLoadedFlag;
};

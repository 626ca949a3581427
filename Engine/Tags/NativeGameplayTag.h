#pragma once
// Native tags: tags a module defines in code, registered as the module starts.
//
//   // Header:  UE_DECLARE_GAMEPLAY_TAG_EXTERN(TAG_Character_Druvel_Player)
//   // Source:  UE_DEFINE_GAMEPLAY_TAG(TAG_Character_Druvel_Player, "Character.Druvel.Player")
//
// The tag object is constant-initialised (it holds its text until it registers), and the
// definition queues its registration with the start-up registrations (Core/RegistrationQueue.h):
// the tag is added to the manager when a module loads, at type finalisation, by the manager's
// first lookup, or on the tag's own first use, whichever comes first. So a native tag read by
// another translation unit's static initialiser is the registered tag whatever the order.

#include <atomic>
#include <mutex>

#include "Core/CoreMinimal.h"
#include "Tags/GameplayTag.h"

class FNativeGameplayTag {
 public:
  // Both texts must live as long as the process (literals).
  constexpr FNativeGameplayTag(const char* InTagName, const char* InTagDevComment = "")
      : TagText(InTagName), DevComment(InTagDevComment) {}
  FNativeGameplayTag(const FNativeGameplayTag&) = delete;
  FNativeGameplayTag& operator=(const FNativeGameplayTag&) = delete;

  // Tags stay registered when the native tag goes away at exit: others may still hold them.
  ~FNativeGameplayTag() = default;

  // Registers the tag now if that has not happened yet.
  const FGameplayTag& GetTag() const;
  operator FGameplayTag() const { return GetTag(); }
  FName GetTagName() const { return GetTag().GetTagName(); }

 private:
  const char* TagText;
  const char* DevComment;
  mutable std::once_flag Once;
  mutable std::atomic<bool> bRegistered{false};
  mutable FGameplayTag InternalTag;
};

// Queues a native tag's registration; defined beside the tag by the macros below.
class FNativeGameplayTagRegistrant {
 public:
  explicit FNativeGameplayTagRegistrant(const FNativeGameplayTag& Tag);
  // The queued entry names the tag; it goes with the registrant.
  ~FNativeGameplayTagRegistrant();
  FNativeGameplayTagRegistrant(const FNativeGameplayTagRegistrant&) = delete;
  FNativeGameplayTagRegistrant& operator=(const FNativeGameplayTagRegistrant&) = delete;

 private:
  uint64 Queued = 0;
};

#define UE_DECLARE_GAMEPLAY_TAG_EXTERN(TagName) extern FNativeGameplayTag TagName;
#define UE_DEFINE_GAMEPLAY_TAG_COMMENT(TagName, Tag, Comment) \
  constinit FNativeGameplayTag TagName(Tag, Comment);         \
  static FNativeGameplayTagRegistrant GNativeTagRegistrant_##TagName(TagName);
#define UE_DEFINE_GAMEPLAY_TAG(TagName, Tag) UE_DEFINE_GAMEPLAY_TAG_COMMENT(TagName, Tag, "")
#define UE_DEFINE_GAMEPLAY_TAG_STATIC(TagName, Tag)   \
  static constinit FNativeGameplayTag TagName(Tag, ""); \
  static FNativeGameplayTagRegistrant GNativeTagRegistrant_##TagName(TagName);

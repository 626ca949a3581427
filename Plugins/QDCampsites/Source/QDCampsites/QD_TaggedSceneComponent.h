#pragma once
// UQD_TaggedSceneComponent: a spot on an actor marked by a gameplay tag, where occupants spawn.

#include "Tags/GameplayTag.h"
#include "World/SceneComponent.h"

class UQD_TaggedSceneComponent : public USceneComponent {
  QD_CLASS(UQD_TaggedSceneComponent, USceneComponent)

  UQD_TaggedSceneComponent();

  FGameplayTag GetSocketTag() const { return SocketTag; }
  // The actor's tagged components whose tag is Tag or a descendant of it, in component order.
  static void GetTaggedSceneComponents(const AActor* Actor, const FGameplayTag& Tag,
                                       TArray<UQD_TaggedSceneComponent*>& OutComponents);

  FGameplayTag SocketTag;
};

/*
 * Marks spots on an actor with a gameplay tag and finds them again by that tag.
 */
#include "QD_TaggedSceneComponent.h"

#include "Object/Reflection.h"
#include "World/Actor.h"

QD_IMPLEMENT_CLASS(UQD_TaggedSceneComponent, QDCampsites) {
  QD_PROPERTY(R, SocketTag, CPF_Edit);
  QD_FUNCTION(R, GetSocketTag);
}

// The component only marks a place, so it never needs a tick.
UQD_TaggedSceneComponent::UQD_TaggedSceneComponent() { PrimaryComponentTick.bCanEverTick = false; }

void UQD_TaggedSceneComponent::GetTaggedSceneComponents(const AActor* Actor, const FGameplayTag& Tag,
                                                        TArray<UQD_TaggedSceneComponent*>& OutComponents) {
  OutComponents.clear();
  if (!Actor) return;
  TArray<UQD_TaggedSceneComponent*> All;
  Actor->GetComponents(All);
  OutComponents.reserve(All.size());
  for (UQD_TaggedSceneComponent* Component : All) {
    // Matching runs from the component's tag up to its parents: a spot tagged A.B.C answers a
    // search for A.B, but not one for A.B.C.D.
    if (Component && Component->SocketTag.MatchesTag(Tag)) OutComponents.push_back(Component);
  }
}

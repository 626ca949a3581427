#include "KestruneGame/UI/QD_UIVisibilityComponent.h"

#include "KestruneGame/Core/KestruneGameplayTags.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UQD_UIVisibilityComponent, KestruneGame) {
  QD_PROPERTY(R, VisibleUITags, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, OnVisibleUITagsChanged, CPF_BlueprintAssignable);
}

// The world start-up failure dialog goes to the modal layer; the tag is also defined with the
// module's other native tags and is one tag.
UE_DEFINE_GAMEPLAY_TAG_STATIC(TAG_UI_Layer_Modal_Dialogs, "UI.Layer.Modal")

void UQD_UIVisibilityComponent::AddVisibleUIGameplayTag(const FGameplayTag& Tag) {
  if (!Tag.IsValid() || VisibleUITags.HasTagExact(Tag)) return;
  VisibleUITags.AddTag(Tag);
  OnVisibleUITagsChanged.Broadcast(VisibleUITags);
}

void UQD_UIVisibilityComponent::RemoveVisibleUIGameplayTag(const FGameplayTag& Tag) {
  if (!VisibleUITags.HasTagExact(Tag)) return;
  VisibleUITags.RemoveTag(Tag);
  OnVisibleUITagsChanged.Broadcast(VisibleUITags);
}

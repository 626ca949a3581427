/*
 * Lets the base handler finish first, then raises the visibility component's change event with the
 * set it now holds; an object of another class, or one being destroyed, raises nothing.
 */
#include "KestruneGame/Player/QD_UIVisibilityComponentSaveHandler.h"

#include "Object/Reflection.h"
#include "KestruneGame/Player/QD_UIVisibilityComponent.h"

QD_IMPLEMENT_CLASS(UQD_UIVisibilityComponentSaveHandler, KestruneGame) {}

void UQD_UIVisibilityComponentSaveHandler::OnLoaded(UObject* Object, const TSharedPtr<FJsonObject>& Record) {
  Super::OnLoaded(Object, Record);
  if (auto* Visibility = Cast<UQD_UIVisibilityComponent>(Object); IsValid(Visibility) && !Visibility->IsBeingDestroyed()) {
    Visibility->OnVisibleUIGameplayTagsChangedEvent.Broadcast(Visibility->GetVisibleUIGameplayTags());
  }
}

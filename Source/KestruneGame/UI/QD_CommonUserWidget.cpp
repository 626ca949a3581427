/*
 * Shows or hides a widget according to the gameplay tags its owning player has unlocked.
 * NativeConstruct finds the player's visibility component, binds to its change event and applies
 * the current tags at once; later changes arrive through the same handler. The handler stores its
 * verdict in bForceHidden and PreferredVisibility, and NativeTick uses the former to restore the
 * locked visibility. A widget without a valid tag is never bound.
 */
#include "KestruneGame/UI/QD_CommonUserWidget.h"

#include "Framework/PlayerController.h"
#include "KestruneGame/Player/KestrunePlayerState.h"
#include "KestruneGame/Player/QD_UIVisibilityComponent.h"
#include "Object/Reflection.h"
#include "World/ActorIterator.h"
#include "World/LocalPlayer.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_CommonUserWidget, KestruneGame) {
  QD_PROPERTY(R, WidgetGameplayTag, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, WidgetUnlockedVisibility, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, WidgetLockedVisibility, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, bForceHidden, CPF_Transient);
  QD_PROPERTY(R, PreferredVisibility);
  QD_FUNCTION(R, OnVisibleUIGameplayTagsChanged, FUNC_Native,
             {"VisibleUIGameplayTagsContainer"});
}

namespace QD_UIVisibility {
UQD_UIVisibilityComponent* FindComponentForWidget(const UWidget* Widget) {
  const ULocalPlayer* Player = Widget ? Widget->GetOwningLocalPlayer() : nullptr;
  UWorld* World = Player ? Player->GetWorld() : nullptr;
  if (!World) return nullptr;
  for (TActorIterator<APlayerController> It(World); It; ++It) {
    if (!IsValid(*It) || It->GetLocalPlayer() != Player) continue;
    auto* PlayerState = It->GetPlayerState<AKestrunePlayerState>();
    // The first controller of the player settles the search; a player state that is going away
    // ends it with null.
    if (!IsValid(PlayerState) || PlayerState->IsActorBeingDestroyed()) return nullptr;
    UQD_UIVisibilityComponent* Component = PlayerState->GetUIVisibilityComponent();
    return IsValid(Component) ? Component : nullptr;
  }
  return nullptr;
}
}  // namespace QD_UIVisibility

void UQD_CommonUserWidget::NativeConstruct() {
  Super::NativeConstruct();
  // Keeps the visibility the widget came with, which stands unless the tag rule below replaces it.
  PreferredVisibility = GetVisibility();
  AddUIVisibilityBindings();
}

void UQD_CommonUserWidget::AddUIVisibilityBindings() {
  if (!WidgetGameplayTag.IsValid()) return;
  UQD_UIVisibilityComponent* Component = QD_UIVisibility::FindComponentForWidget(this);
  if (!Component) return;
  Component->OnVisibleUIGameplayTagsChangedEvent.AddUniqueDynamic(this, &UQD_CommonUserWidget::OnVisibleUIGameplayTagsChanged);
  // The event reports later changes only, so the present tags are applied by hand.
  OnVisibleUIGameplayTagsChanged(Component->GetVisibleUIGameplayTags());
}

void UQD_CommonUserWidget::OnVisibleUIGameplayTagsChanged(const FGameplayTagContainer& VisibleUIGameplayTagsContainer) {
  // Exact match: holding a child tag such as "A.B" does not unlock a widget tagged "A".
  const bool bUnlocked = WidgetGameplayTag.IsValid() && VisibleUIGameplayTagsContainer.HasTagExact(WidgetGameplayTag);
  bForceHidden = !bUnlocked;
  PreferredVisibility = bUnlocked ? WidgetUnlockedVisibility : WidgetLockedVisibility;
  ApplyVisibilityFromUITag(PreferredVisibility);
}

void UQD_CommonUserWidget::ApplyVisibilityFromUITag(ESlateVisibility NewVisibility) {
  // Without this check the call from NativeTick would raise the script event every frame.
  if (NewVisibility == GetVisibility()) return;
  SetVisibility(NewVisibility);
  OnVisiblityChangedFromUITagChange(NewVisibility);
}

void UQD_CommonUserWidget::NativeTick(const FGeometry& MyGeometry, float InDeltaTime) {
  Super::NativeTick(MyGeometry, InDeltaTime);
  if (bForceHidden) {
    PreferredVisibility = WidgetLockedVisibility;
    ApplyVisibilityFromUITag(PreferredVisibility);
  }
}

void UQD_CommonUserWidget::NativeDestruct() {
  if (WidgetGameplayTag.IsValid()) {
    if (UQD_UIVisibilityComponent* Component = QD_UIVisibility::FindComponentForWidget(this)) {
      Component->OnVisibleUIGameplayTagsChangedEvent.RemoveDynamic(this, &UQD_CommonUserWidget::OnVisibleUIGameplayTagsChanged);
      // A reused widget starts visible until it is bound again.
      PreferredVisibility = WidgetUnlockedVisibility;
      // Cleared so that a later tick does not hide the widget again.
      bForceHidden = false;
      ApplyVisibilityFromUITag(PreferredVisibility);
    }
  }
  Super::NativeDestruct();
}

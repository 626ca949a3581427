#pragma once
// UQD_CommonUserWidget: the base of the game's plain widgets. A widget that names a visible-UI
// tag follows its owning player's set: the unlocked visibility while the tag is there, the
// locked one otherwise, enforced every tick so that scripts cannot keep a locked widget shown.

#include "Tags/GameplayTagContainer.h"
#include "UI/CommonActivatableWidget.h"

class UQD_UIVisibilityComponent;

class UQD_CommonUserWidget : public UCommonUserWidget {
  QD_CLASS(UQD_CommonUserWidget, UCommonUserWidget)

  FGameplayTag WidgetGameplayTag;
  ESlateVisibility WidgetUnlockedVisibility = ESlateVisibility::SelfHitTestInvisible;
  ESlateVisibility WidgetLockedVisibility = ESlateVisibility::Hidden;

  ESlateVisibility GetPreferedVisibility() const { return PreferredVisibility; }
  bool IsForceHidden() const { return bForceHidden; }

  // The tag rule (exact membership), bound to the component's changed event.
  void OnVisibleUIGameplayTagsChanged(const FGameplayTagContainer& VisibleUIGameplayTagsContainer);
  // Sets the visibility when it differs and then raises OnVisiblityChangedFromUITagChange.
  virtual void ApplyVisibilityFromUITag(ESlateVisibility NewVisibility);

 protected:
  void NativeConstruct() override;
  void NativeDestruct() override;
  void NativeTick(const FGeometry& MyGeometry, float InDeltaTime) override;
  void AddUIVisibilityBindings();
  // Script event.
  virtual void OnVisiblityChangedFromUITagChange(ESlateVisibility NewVisibility) {}

 private:
  bool bForceHidden = false;
  ESlateVisibility PreferredVisibility = ESlateVisibility::SelfHitTestInvisible;
};

namespace QD_UIVisibility {
// The visibility component of the widget's owning player: its local controller's player state,
// a living AKestrunePlayerState. None when any link is missing or being destroyed.
UQD_UIVisibilityComponent* FindComponentForWidget(const UWidget* Widget);
}  // namespace QD_UIVisibility

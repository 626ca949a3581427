#include "Player/KestrunePlayerState.h"

#include "Object/Reflection.h"
#include "UI/QD_UIVisibilityComponent.h"

QD_IMPLEMENT_CLASS(AKestrunePlayerState, KestruneGame) {
  R.Property("UIVisibilityComponent", &AKestrunePlayerState::UIVisibilityComponent, CPF_BlueprintVisible);
}

AKestrunePlayerState::AKestrunePlayerState() {
  UIVisibilityComponent = CreateDefaultSubobject<UQD_UIVisibilityComponent>("UIVisibilityComponent");
}

UQD_UIVisibilityComponent* AKestrunePlayerState::GetUIVisibilityComponent() const { return UIVisibilityComponent.Get(); }

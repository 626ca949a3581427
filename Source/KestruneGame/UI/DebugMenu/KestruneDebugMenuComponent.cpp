/*
 * Creates the debug page for a locally controlled player and binds two input actions, one that
 * opens or closes the page and one that switches the cursor together with the input mode.
 * BeginPlay stops at the first check that fails, so the page or the bindings may be absent
 * afterwards, and the handlers check for what they need.
 */
#include "KestruneGame/UI/DebugMenu/KestruneDebugMenuComponent.h"

#include "Input/InputComponent.h"
#include "KestruneGame/FunctionLibraries/KestruneActorFunctionLibrary.h"
#include "KestruneGame/Player/KestrunePlayerController.h"
#include "KestruneGame/UI/DebugMenu/KestruneUWDebugMenuPage.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UKestruneDebugMenuComponent, KestruneGame) {
  R.Config("Engine");
  QD_PROPERTY(R, DebugMenuPageClass, CPF_Edit);
  QD_PROPERTY(R, DebugMenuPage, CPF_Transient | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, InputActionToggleDebugMenu, CPF_Edit);
  QD_PROPERTY(R, InputActionToggleShowMouseCursor, CPF_Edit);
}

UKestruneDebugMenuComponent::UKestruneDebugMenuComponent() { PrimaryComponentTick.bCanEverTick = false; }

void UKestruneDebugMenuComponent::BeginPlay() {
  Super::BeginPlay();
  auto* Controller = Cast<AKestrunePlayerController>(GetOwner());
  if (!Controller || !Controller->IsLocalController()) return;
  // The class is editable data, so its type is checked before use. Without a fitting class neither
  // action is bound, the cursor one included.
  if (!DebugMenuPageClass || !DebugMenuPageClass->IsChildOf(UKestruneUWDebugMenuPage::StaticClass())) return;
  DebugMenuPage = Cast<UKestruneUWDebugMenuPage>(CreateWidget(Controller, DebugMenuPageClass));
  UEnhancedInputComponent* Input = UKestruneActorFunctionLibrary::GetEnhancedInputComponent(Controller);
  if (!Input) return;
  if (InputActionToggleDebugMenu) {
    Input->BindAction(InputActionToggleDebugMenu, ETriggerEvent::Triggered, this, &UKestruneDebugMenuComponent::ToggleDebugMenu);
  }
  if (InputActionToggleShowMouseCursor) {
    Input->BindAction(InputActionToggleShowMouseCursor, ETriggerEvent::Triggered, this,
                      &UKestruneDebugMenuComponent::ToggleShowMouseCursor);
  }
}

void UKestruneDebugMenuComponent::ToggleDebugMenu() {
  if (IsValid(DebugMenuPage)) DebugMenuPage->ToggleDebugMenuVisibility();
}

void UKestruneDebugMenuComponent::ToggleShowMouseCursor() {
  auto* Controller = Cast<AKestrunePlayerController>(GetOwner());
  if (!Controller) return;
  // The toggle follows this component's own flag, not the controller's. The flag starts false, so
  // the first press shows the cursor with game and UI input, and the second hides it and returns
  // to game input only.
  const bool bWasShown = bShowMouseCursor;
  bShowMouseCursor = !bShowMouseCursor;
  FInputModeData Mode;
  if (bWasShown) {
    Controller->bShowMouseCursor = false;
    Mode.Kind = EInputModeKind::GameOnly;
  } else {
    Controller->bShowMouseCursor = true;
    Mode.Kind = EInputModeKind::GameAndUI;
    Mode.MouseLockMode = EMouseLockMode::DoNotLock;
    Mode.bHideCursorDuringCapture = true;
  }
  Controller->SetInputMode(Mode);
}

void UKestruneDebugMenuComponent::EndPlay(const EEndPlayReason::Type EndPlayReason) {
  if (IsValid(DebugMenuPage)) {
    // Has to come before the page is marked as garbage: it drops the panels and, if the page is
    // open, takes it off the viewport and unbinds its subsystem callback.
    DebugMenuPage->ClearDebugMenu();
    DebugMenuPage->MarkAsGarbage();
  }
  Super::EndPlay(EndPlayReason);
}

#include "Framework/HUD.h"

#include "Framework/Pawn.h"
#include "Framework/PlayerController.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(AHUD, QDFramework) {
  QD_PROPERTY(R, bShowHUD, CPF_BlueprintVisible);
  R.Function("GetOwningPlayerController", &AHUD::GetOwningPlayerController, FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure);
  R.Function("GetOwningPawn", &AHUD::GetOwningPawn, FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure);
}

AHUD::AHUD() {
  bReplicates = false;
  bHidden = true;
  bCanBeDamaged = false;
  PrimaryActorTick.bCanEverTick = true;
}

APlayerController* AHUD::GetOwningPlayerController() const { return Cast<APlayerController>(GetOwner()); }

APawn* AHUD::GetOwningPawn() const {
  const APlayerController* Controller = GetOwningPlayerController();
  return Controller ? Controller->GetPawn() : nullptr;
}

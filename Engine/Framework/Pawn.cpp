#include "Framework/Pawn.h"

#include "Framework/PlayerController.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(APawn, QDFramework) {
  R.Property("Controller", &APawn::Controller).RepNotify(&APawn::OnRep_Controller);
  R.Function("OnRep_Controller", &APawn::OnRep_Controller);
}

APawn::APawn() {
  bReplicates = true;
  NetUpdateFrequency = 100.f;
}

void APawn::PossessedBy(AActor* NewController) {
  if (!HasAuthority()) return;
  Controller = NewController;
  SetOwner(NewController);
  auto* PC = Cast<APlayerController>(NewController);
  SetAutonomousProxy(PC && PC->GetNetConnection() != nullptr);
}

void APawn::UnPossessed() {
  if (!HasAuthority()) return;
  Controller = nullptr;
  SetOwner(nullptr);
  SetAutonomousProxy(false);
}

bool APawn::IsPlayerControlled() const { return Cast<APlayerController>(Controller.Get()) != nullptr; }

bool APawn::IsLocallyControlled() const {
  auto* PC = Cast<APlayerController>(Controller.Get());
  return PC && PC->IsLocalController();
}

#include "Framework/AIController.h"

#include "Framework/Pawn.h"
#include "Framework/PlayerController.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(AAIController, QDFramework) { QD_PROPERTY(R, Pawn, CPF_Transient); }

AAIController::AAIController() {
  bHidden = true;
  bCanBeDamaged = false;
}

void AAIController::EndPlay(const EEndPlayReason::Type EndPlayReason) {
  UnPossess();
  Super::EndPlay(EndPlayReason);
}

void AAIController::Possess(APawn* InPawn) {
  if (!HasAuthority() || !IsValid(InPawn) || Pawn.Get() == InPawn) return;
  if (Pawn) UnPossess();
  if (AActor* Previous = InPawn->GetController()) {
    if (auto* PC = Cast<APlayerController>(Previous)) PC->UnPossess();
    if (auto* AI = Cast<AAIController>(Previous)) AI->UnPossess();
  }
  Pawn = InPawn;
  InPawn->PossessedBy(this);
  InPawn->Restart();
}

void AAIController::UnPossess() {
  if (APawn* Current = Pawn.Get()) {
    if (Current->GetController() == this) Current->UnPossessed();
  }
  Pawn = nullptr;
}

APawn* AAIController::GetPawn() const { return Pawn.Get(); }

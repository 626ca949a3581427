#include "Framework/AIController.h"

#include "Framework/BrainComponent.h"
#include "Framework/Pawn.h"
#include "Framework/PlayerController.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(AAIController, QDFramework) {
  QD_PROPERTY(R, Pawn, CPF_Transient);
  QD_PROPERTY(R, BrainComponent, CPF_Transient);
  QD_PROPERTY(R, PathFollowingComponent, CPF_Transient);
}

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

UBrainComponent* AAIController::GetBrainComponent() const { return Cast<UBrainComponent>(BrainComponent.Get()); }

void FAIMessage::Send(AAIController* Controller, const FAIMessage& Message) {
  UBrainComponent* Brain = Controller ? Controller->GetBrainComponent() : nullptr;
  if (IsValid(Brain)) Brain->HandleMessage(Message);
}

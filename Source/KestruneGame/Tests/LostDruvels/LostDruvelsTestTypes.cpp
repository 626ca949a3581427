/*
 * Gives the lost-Druvel tests their reflection data and a searchable Druvel called Pip. The
 * identity names Pip and the creature class serves as its avatar, while the listener records how
 * search areas end.
 */
#include "LostDruvels/LostDruvelsTestTypes.h"

#include "KestruneGame/Character/CharacterPrimaryDataAsset.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentityComponent.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentityRuntimeData.h"
#include "KestruneGame/Game/KestruneGameState.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(ALostDruvelsTestGameMode, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(ULostDruvelsTestListener, KestruneGameTests) {
  // The listed names follow the order of the method's parameters. Both handlers are registered
  // here and bound by name in Listen.
  QD_FUNCTION(R, OnResolved, FUNC_Native, {"Handle", "ResolvedBy"});
  QD_FUNCTION(R, OnCanceled, FUNC_Native, {"Handle"});
}
QD_IMPLEMENT_CLASS(ALostDruvelTestCreature, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(ULostDruvelTestIdentity, KestruneGameTests) {}

ALostDruvelsTestGameMode::ALostDruvelsTestGameMode() {
  GameStateClass = AKestruneGameState::StaticClass();
}

void ULostDruvelsTestListener::Listen(UQD_SearchAreaSubsystem* Areas) {
  Areas->OnSearchAreaResolved.AddDynamic(this, &ULostDruvelsTestListener::OnResolved);
  Areas->OnSearchAreaCanceled.AddDynamic(this, &ULostDruvelsTestListener::OnCanceled);
}

ALostDruvelTestCreature::ALostDruvelTestCreature() {
  Identity = CreateDefaultSubobject<UQD_GurrowIdentityComponent>("Identity");
  // The creature is marked as needing an identity, which fits its use as an avatar spawned for
  // one.
  Identity->bRequiresIdentityForSpawn = true;
  CharacterDataAsset = CreateDefaultSubobject<UCharacterPrimaryDataAsset>("Data");
}

ULostDruvelTestIdentity::ULostDruvelTestIdentity() {
  // Requests and lookups in the tests use exactly this name and type.
  IdentityName = "Pip";
  IdentityType = EQD_GurrowIdentityType::Druvel;
}

bool ULostDruvelTestIdentity::TryInitializeRuntimeIdentity(UQD_GurrowIdentityRuntimeData* RuntimeIdentity) {
  return RuntimeIdentity->TrySetDisplayName(FText::FromString("Pip the Lost"));
}

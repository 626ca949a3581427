/*
 * Settles a gatherable node onto the ground and hands its loot to a gatherer in a single step.
 * Settling runs straight from BeginPlay or, while the world is still starting, from the barrier's
 * OnWorldReady event. Gathering rolls the yield, checks that it fits, adds the lines and marks the
 * node destroyed; both gather methods test that mark first, which is what refuses a second
 * harvest.
 */
#include "KestruneGame/ResourceSpawners/QD_ResourceNode.h"

#include "KestruneGame/Character/QD_DruvelCharacter.h"
#include "KestruneGame/Core/QD_GroundSettle.h"
#include "KestruneGame/Inventory/QD_InventoryComponent.h"
#include "Object/Reflection.h"
#include "QD_RestoreBarrierSubsystem.h"
#include "World/SceneComponent.h"

QD_IMPLEMENT_CLASS(AQD_ResourceNode, KestruneGame) {
  QD_PROPERTY(R, LootTable, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, SceneRoot, CPF_BlueprintVisible | CPF_BlueprintReadOnly | CPF_EditConst);
  QD_FUNCTION(R, SettleOnGround, FUNC_Native);
}

AQD_ResourceNode::AQD_ResourceNode() {
  SceneRoot = CreateDefaultSubobject<USceneComponent>(FName("Scene Root"));
  SetRootComponent(SceneRoot.Get());
}

void AQD_ResourceNode::BeginPlay() {
  Super::BeginPlay();
  // The terrain's collision stands once the world's start-up is over; every machine generates
  // the same terrain, so each settles its own copy.
  UQD_RestoreBarrierSubsystem* Barrier = UQD_RestoreBarrierSubsystem::Get(GetWorld());
  if (Barrier && !Barrier->IsWorldReady()) {
    // After a failed start-up nothing is bound, and the node keeps its authored place.
    if (Barrier->GetStartupFailure().IsEmpty()) Barrier->OnWorldReady.AddUniqueDynamic(this, &AQD_ResourceNode::SettleOnGround);
    return;
  }
  SettleOnGround();
}

void AQD_ResourceNode::EndPlay(const EEndPlayReason::Type EndPlayReason) {
  if (UQD_RestoreBarrierSubsystem* Barrier = UQD_RestoreBarrierSubsystem::Get(GetWorld())) {
    // A node that ends play before the world is ready must not be settled afterwards.
    Barrier->OnWorldReady.RemoveDynamic(this, &AQD_ResourceNode::SettleOnGround);
  }
  Super::EndPlay(EndPlayReason);
}

void AQD_ResourceNode::SettleOnGround() {
  if (UQD_RestoreBarrierSubsystem* Barrier = UQD_RestoreBarrierSubsystem::Get(GetWorld())) {
    // Unbinding makes the settling a one-time step, so a later broadcast does not move the node
    // again.
    Barrier->OnWorldReady.RemoveDynamic(this, &AQD_ResourceNode::SettleOnGround);
  }
  QD_GroundSettle::SettleActor(this, 0.0, GroundSearchDistance);
}

UQD_InventoryComponent* AQD_ResourceNode::FindGathererInventory(const AActor* Gatherer) {
  if (!IsValid(Gatherer)) return nullptr;
  // A Druvel's Pack is returned even when it is null; the component search below is not a fallback
  // for it.
  if (const auto* Druvel = Cast<AQD_DruvelCharacter>(Gatherer)) return Druvel->Pack.Get();
  return Gatherer->FindComponentByClass<UQD_InventoryComponent>();
}

TArray<FQD_ItemInformation> AQD_ResourceNode::GetYield() const {
  TArray<FQD_ItemInformation> Lines;
  // Without a loot table the yield is empty, which Fits refuses, so gathering neither pays out nor
  // uses up such a node.
  if (!IsValid(LootTable.Get())) return Lines;
  for (const FQD_ItemInformation& Line : LootTable->GenerateItemList()) {
    if (Line.ItemDefinition.Get() && Line.Count > 0) Lines.push_back(Line);
  }
  return Lines;
}

namespace {
// All or nothing: a full pack leaves the node for later (and pays nothing) instead of losing
// what would not fit.
bool Fits(const UQD_InventoryComponent* Inventory, const TArray<FQD_ItemInformation>& Lines) {
  if (!IsValid(Inventory) || Lines.empty()) return false;
  TMap<UClass*, int64> Needed;
  // Lines for the same item are summed before the capacity test: two lines of 3 need room for 6,
  // while testing them one by one would pass with room for 3.
  for (const FQD_ItemInformation& Line : Lines) Needed[Line.ItemDefinition.Get()] += Line.Count;
  for (const auto& [Definition, Count] : Needed) {
    if (Inventory->GetAvailableCapacityForItemDefinition(Definition) < Count) return false;
  }
  return true;
}
}  // namespace

bool AQD_ResourceNode::CanBeGatheredBy(const AActor* Gatherer) const {
  // This test makes its own call to GetYield, separate from the one in GatherInto, which is why
  // GatherInto checks the fit again.
  return !GetIsDestroyed() && Fits(FindGathererInventory(Gatherer), GetYield());
}

TArray<FQD_ItemInformation> AQD_ResourceNode::GatherInto(AActor* Gatherer) {
  if (!HasAuthority() || GetIsDestroyed()) return {};
  UQD_InventoryComponent* Inventory = FindGathererInventory(Gatherer);
  // One roll of the table decides both whether it fits and what is given.
  const TArray<FQD_ItemInformation> Lines = GetYield();
  if (!Fits(Inventory, Lines)) return {};
  TArray<FQD_ItemInformation> Given;
  for (const FQD_ItemInformation& Line : Lines) {
    // The caller is told only of lines the inventory accepted.
    if (Inventory->AddItemDefinition(Line.ItemDefinition, Line.Count)) Given.push_back(Line);
  }
  SetIsDestroyed(true);
  return Given;
}

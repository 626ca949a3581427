#include "KestruneGame/Character/QD_DruvelCharacter.h"

#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentityComponent.h"
#include "KestruneGame/Inventory/QD_DefaultItemDefinitions.h"
#include "KestruneGame/Inventory/QD_DragDropInstigator.h"
#include "KestruneGame/Inventory/QD_EquipmentComponent.h"
#include "KestruneGame/Inventory/QD_ItemTransferor.h"
#include "Object/Reflection.h"
#include "QD_PCGGenSourceComponent.h"
#include "QD_SpatialStreamingSourceComponent.h"
#include "Tags/NativeGameplayTag.h"

// The item tags the slots take; also listed in the tag configuration.
UE_DEFINE_GAMEPLAY_TAG_STATIC(TAG_Item_Tool, "Item.Tool")
UE_DEFINE_GAMEPLAY_TAG_STATIC(TAG_Item_Food, "Item.Food")

QD_IMPLEMENT_CLASS(AQD_DruvelCharacter, KestruneGame) {
  QD_PROPERTY(R, Pack, CPF_BlueprintVisible);
  QD_PROPERTY(R, Hand, CPF_BlueprintVisible);
  QD_PROPERTY(R, Equipment, CPF_BlueprintVisible);
  QD_PROPERTY(R, ItemTransferor, CPF_BlueprintVisible);
  QD_PROPERTY(R, GurrowIdentity, CPF_BlueprintVisible);
  QD_PROPERTY(R, PCGGenerationSource, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, SpatialStreamingSource, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
}

namespace {
FQD_EquipmentSlot Slot(FIntPoint Size, FGameplayTag Tag) {
  FQD_EquipmentSlot New;
  New.Size = Size;
  New.SlotTags.AddTag(Tag);
  return New;
}
}  // namespace

AQD_DruvelCharacter::AQD_DruvelCharacter() {
  Pack = CreateDefaultSubobject<UQD_InventoryComponent>(FName("Pack"));
  Pack->OnlyReplicateToOwner = true;
  Hand = CreateDefaultSubobject<UQD_DragDropInstigator>(FName("Hand"));
  Equipment = CreateDefaultSubobject<UQD_EquipmentComponent>(FName("Equipment"));
  // A tool in the main hand, food on the belt; the Druvel sets out with a handful of berries.
  Equipment->EquipmentSlots = {Slot(UQD_EquipmentComponent::MainSlotSize(), TAG_Item_Tool),
                               Slot(UQD_EquipmentComponent::SmallSlotSize(), TAG_Item_Food)};
  Equipment->DefaultItems = {{UID_Berries::StaticClass(), 3}};
  ItemTransferor = CreateDefaultSubobject<UQD_ItemTransferor>(FName("ItemTransferor"));
  GurrowIdentity = CreateDefaultSubobject<UQD_GurrowIdentityComponent>(FName("GurrowIdentity"));
  PCGGenerationSource = CreateDefaultSubobject<UQD_PCGGenSourceComponent>(FName("PCGGenerationSource"));
  SpatialStreamingSource = CreateDefaultSubobject<UQD_SpatialStreamingSourceComponent>(FName("SpatialStreamingSource"));
}

void AQD_DruvelCharacter::BeginPlay() {
  Super::BeginPlay();
  // Once per character: the flag is saved with it, so a restored Druvel gets nothing more.
  InitializeStartEquipment({Pack.Get()});
}

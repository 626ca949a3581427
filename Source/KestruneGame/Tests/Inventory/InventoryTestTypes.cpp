/*
 * Supplies the inventory tests with item definitions of known size and stack limit, replicated
 * holders and a listener that records announcements. Constructors fill in the definitions through
 * AddData, so a test needs only a class and no asset on disk. Listen binds a new listener to an
 * inventory, and tests then read the batches it has collected.
 */
#include "InventoryTestTypes.h"

#include "Object/Reflection.h"
#include "Tags/GameplayTagsManager.h"
#include "Tags/NativeGameplayTag.h"

// The tag is local to this file; other tests reach it through DurabilityTag(), so they use the
// same tag as the tool's stats.
UE_DEFINE_GAMEPLAY_TAG_STATIC(TAG_Test_Item_Durability, "Test.Item.Durability")

namespace {
// Call it only from a definition's constructor, where default subobjects may be created. Pushing
// to Fragments is what attaches the data to the definition.
UQD_ItemFragment_InventoryData* AddData(UQD_InventoryItemDefinition* Definition, int32 MaxStack, FIntPoint Size) {
  auto* Data = Definition->CreateDefaultSubobject<UQD_ItemFragment_InventoryData>(FName("InventoryData"));
  Data->MaxStackSize = MaxStack;
  Data->ItemSize = Size;
  Data->ItemWeight = 2;
  Definition->Fragments.push_back(Data);
  return Data;
}
}  // namespace

QD_IMPLEMENT_CLASS(UTestItem_Stack4, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(UTestItem_Stack10, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(UTestItem_Big, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(UTestItem_Tool, KestruneGameTests) {}
QD_IMPLEMENT_STRUCT(FTestInstanceData, KestruneGameTests) { QD_PROPERTY(R, Charge, CPF_SaveGame); }
QD_IMPLEMENT_CLASS(ATestInventoryHolder, KestruneGameTests) { QD_PROPERTY(R, Inventory); }
QD_IMPLEMENT_CLASS(UTestOwnerOnlyInventory, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(ATestPrivateInventoryHolder, KestruneGameTests) { QD_PROPERTY(R, Inventory); }

UTestItem_Stack4::UTestItem_Stack4() { AddData(this, 4, FIntPoint(1, 1)); }
UTestItem_Stack10::UTestItem_Stack10() { AddData(this, 10, FIntPoint(1, 1)); }
UTestItem_Big::UTestItem_Big() { AddData(this, 1, FIntPoint(2, 2)); }
UTestItem_Tool::UTestItem_Tool() {
  // The limit of 10 is there to be overridden: the stats fragment added below makes the tool stack
  // to one.
  AddData(this, 10, FIntPoint(1, 1));
  auto* Stats = CreateDefaultSubobject<UQD_InventoryFragment_Stats>(FName("Stats"));
  Stats->ItemStats[TAG_Test_Item_Durability] = 50.f;
  Fragments.push_back(Stats);
}

ATestInventoryHolder::ATestInventoryHolder() {
  bReplicates = true;
  bAlwaysRelevant = true;
  // The replication tests match this name in the text of the refusal log, so renaming it breaks
  // them.
  Inventory = CreateDefaultSubobject<UQD_InventoryComponent>(FName("Inventory"));
}

ATestPrivateInventoryHolder::ATestPrivateInventoryHolder() {
  bReplicates = true;
  bAlwaysRelevant = true;
  Inventory = CreateDefaultSubobject<UTestOwnerOnlyInventory>(FName("Inventory"));
}

QD_IMPLEMENT_CLASS(UTestIndicesListener, KestruneGameTests) {
  QD_FUNCTION(R, OnModified, FUNC_Native, {"Inventory", "Indices"});
  QD_FUNCTION(R, OnUpdated, FUNC_Native);
}

TArray<int32> UTestIndicesListener::All() const {
  TArray<int32> Out;
  // Keeps arrival order and repeats; a cell announced in two batches appears twice.
  for (const TArray<int32>& Batch : Heard) Out.insert(Out.end(), Batch.begin(), Batch.end());
  return Out;
}

namespace InventoryTest {
UTestIndicesListener* Listen(UQD_InventoryComponent* Inventory) {
  auto* Listener = NewObject<UTestIndicesListener>(GetTransientPackage());
  Inventory->OnIndicesModified.AddDynamic(Listener, &UTestIndicesListener::OnModified);
  return Listener;
}
FGameplayTag DurabilityTag() { return TAG_Test_Item_Durability; }
}  // namespace InventoryTest

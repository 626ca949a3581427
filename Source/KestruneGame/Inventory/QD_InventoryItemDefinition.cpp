#include "KestruneGame/Inventory/QD_InventoryItemDefinition.h"

#include <new>

#include "Object/Reflection.h"
#include "Script/ScriptBindRegistry.h"

QD_IMPLEMENT_CLASS(UQD_InventoryItemDefinition, KestruneGame) {}

QD_IMPLEMENT_CLASS(UQD_InventoryItemInstance, KestruneGame) {
  QD_PROPERTY(R, ItemDefinition, CPF_BlueprintVisible);
}

QD_IMPLEMENT_STRUCT(FInventoryItemParam, KestruneGame) {
  QD_PROPERTY(R, Definition, CPF_BlueprintVisible);
  QD_PROPERTY(R, Instance, CPF_BlueprintVisible);
}

FInventoryItemParam::FInventoryItemParam(UQD_InventoryItemInstance* InInstance) : Instance(InInstance) {
  if (IsValid(InInstance)) Definition = InInstance->ItemDefinition;
}

namespace {
FInventoryItemParam& Self(FScriptGeneric& Gen) { return *static_cast<FInventoryItemParam*>(Gen.GetObject()); }

// The item parameter as a script value type, bound with the game module's other binds.
FScriptBind GBind_InventoryItemParam(FName("InventoryItemParam"), 100, [] {
  FScriptBindRegistry& Registry = FScriptBindRegistry::Get();
  const char* Type = "FInventoryItemParam";
  Registry.RegisterValueType(Type, sizeof(FInventoryItemParam), alignof(FInventoryItemParam),
                             FInventoryItemParam::StaticStruct());
  Registry.BindBehaviour(Type, EScriptBehaviour::Construct, "void f(UQD_InventoryItemInstance InInstance)",
                         [](FScriptGeneric& Gen) {
                           new (Gen.GetObject()) FInventoryItemParam(Cast<UQD_InventoryItemInstance>(Gen.GetArg<UObject*>(0)));
                         });
  Registry.BindBehaviour(Type, EScriptBehaviour::Construct,
                         "void f(const TSubclassOf<UQD_InventoryItemDefinition>& InDefinition)", [](FScriptGeneric& Gen) {
                           new (Gen.GetObject())
                               FInventoryItemParam(Gen.GetArg<TSubclassOf<UQD_InventoryItemDefinition>>(0));
                         });
  Registry.BindMethod(Type, "TSubclassOf<UQD_InventoryItemDefinition> GetDefinition() const no_discard",
                      [](FScriptGeneric& Gen) { Gen.SetReturn(Self(Gen).GetDefinition()); });
  Registry.BindMethod(Type, "UQD_InventoryItemInstance GetInstance() const no_discard",
                      [](FScriptGeneric& Gen) { Gen.SetReturn<UObject*>(Self(Gen).GetInstance()); });
});
}  // namespace

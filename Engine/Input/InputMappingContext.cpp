#include "Input/InputMappingContext.h"

#include <algorithm>

#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UInputModifier, QDInput) {}
QD_IMPLEMENT_CLASS(UInputMappingContext, QDInput) {}

void UInputMappingContext::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  for (const FEnhancedActionKeyMapping& Mapping : Mappings) {
    Collector.AddReferencedObject(Mapping.Action.Get());
    for (const TObjectPtr<UInputModifier>& Modifier : Mapping.Modifiers) Collector.AddReferencedObject(Modifier.Get());
  }
}

FEnhancedActionKeyMapping& UInputMappingContext::MapKey(const UInputAction* Action, FKey Key) {
  FEnhancedActionKeyMapping& Mapping = Mappings.emplace_back();
  Mapping.Action = const_cast<UInputAction*>(Action);
  Mapping.Key = Key;
  return Mapping;
}

void UInputMappingContext::UnmapKey(const UInputAction* Action, FKey Key) {
  std::erase_if(Mappings, [&](const FEnhancedActionKeyMapping& M) { return M.Action.Get() == Action && M.Key == Key; });
}

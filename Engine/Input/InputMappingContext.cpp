/*
 * Stores key-to-action mappings and exposes them to reflection, so a context can be read from an
 * asset or filled from code. MapKey appends an entry and hands it back for the caller to finish,
 * UnmapKey takes entries out, and the collector callback reports the objects the entries point to.
 */
#include "Input/InputMappingContext.h"

#include <algorithm>

#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UInputModifier, QDInput) {}
QD_IMPLEMENT_STRUCT(FPlayerMappableKeySettings, QDInput) {
  QD_PROPERTY(R, Name, CPF_Edit);
  QD_PROPERTY(R, DisplayName, CPF_Edit);
  QD_PROPERTY(R, DisplayCategory, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(FEnhancedActionKeyMapping, QDInput) {
  QD_PROPERTY(R, Action, CPF_Edit);
  QD_PROPERTY(R, Key, CPF_Edit);
  QD_PROPERTY(R, bSwizzleYXZ, CPF_Edit);
  QD_PROPERTY(R, Scale, CPF_Edit);
  QD_PROPERTY(R, Modifiers, CPF_Edit | CPF_InstancedReference);
  QD_PROPERTY(R, PlayerMappableKeySettings, CPF_Edit);
}
// Contexts are content: their mappings are read from the asset.
QD_IMPLEMENT_CLASS(UInputMappingContext, QDInput) { QD_PROPERTY(R, Mappings, CPF_Edit); }

void UInputMappingContext::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  for (const FEnhancedActionKeyMapping& Mapping : Mappings) {
    Collector.AddReferencedObject(Mapping.Action.Get());
    for (const TObjectPtr<UInputModifier>& Modifier : Mapping.Modifiers) Collector.AddReferencedObject(Modifier.Get());
  }
}

FEnhancedActionKeyMapping& UInputMappingContext::MapKey(const UInputAction* Action, FKey Key) {
  // Appends without looking for the same pair, so mapping it twice makes two entries. The returned
  // reference points into Mappings: finish with it before the next MapKey, which may move the
  // array.
  FEnhancedActionKeyMapping& Mapping = Mappings.emplace_back();
  Mapping.Action = const_cast<UInputAction*>(Action);
  Mapping.Key = Key;
  return Mapping;
}

void UInputMappingContext::UnmapKey(const UInputAction* Action, FKey Key) {
  // Erases all entries of the pair, duplicates included; no match changes nothing.
  std::erase_if(Mappings, [&](const FEnhancedActionKeyMapping& M) { return M.Action.Get() == Action && M.Key == Key; });
}

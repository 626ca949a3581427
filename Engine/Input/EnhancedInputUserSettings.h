#pragma once
// UEnhancedInputUserSettings: a local player's own input settings: the mapping contexts whose
// keys the player may remap.

#include "Input/InputMappingContext.h"

class UEnhancedInputUserSettings : public UObject {
  QD_CLASS(UEnhancedInputUserSettings, UObject)
  void AddReferencedObjects(FReferenceCollector& Collector) override;

  // False for none or for a context registered before.
  bool RegisterInputMappingContext(const UInputMappingContext* Context);
  bool IsMappingContextRegistered(const UInputMappingContext* Context) const;
  const TArray<TObjectPtr<UInputMappingContext>>& GetRegisteredInputMappingContexts() const { return Registered; }

 private:
  TArray<TObjectPtr<UInputMappingContext>> Registered;
};

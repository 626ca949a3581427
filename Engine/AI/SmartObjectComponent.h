#pragma once
// USmartObjectComponent: puts its owner in the world's smart-object subsystem with a definition.
// Begin play registers it (game worlds only) through the virtual RegisterToSubsystem; end play
// unregisters it. Its definition cannot change once it is registered.

#include "AI/SmartObjectTypes.h"
#include "World/SceneComponent.h"

class USmartObjectComponent : public USceneComponent {
  QD_CLASS(USmartObjectComponent, USceneComponent)

  void BeginPlay() override;
  void EndPlay(const EEndPlayReason::Type EndPlayReason) override;

  // The effective definition: the referenced one with this placement's parameters applied.
  const USmartObjectDefinition* GetDefinition() const { return DefinitionRef.GetAssetVariation(); }
  USmartObjectDefinition* GetBaseDefinition() const { return DefinitionRef.SmartObjectDefinition.Get(); }
  // Refused with a warning once the component is registered.
  void SetDefinition(USmartObjectDefinition* Definition);

  FSmartObjectHandle GetRegisteredHandle() const { return RegisteredHandle; }
  void SetRegisteredHandle(FSmartObjectHandle Handle) { RegisteredHandle = Handle; }
  void InvalidateRegisteredHandle() { RegisteredHandle.Invalidate(); }

  FSmartObjectDefinitionReference DefinitionRef;

 protected:
  // Registers with the world's subsystem; overridden where registration needs more.
  virtual void RegisterToSubsystem();

 private:
  FSmartObjectHandle RegisteredHandle;
};

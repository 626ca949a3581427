#pragma once
// UQD_BaseGurrowIdentityData: the authored definition of a creature identity. Concrete
// identities are script subclasses whose class default object is the data: it names the
// identity, chooses the avatar character class and the runtime data class, and fills a new
// runtime identity through its events. The defaults below hold when a script overrides none.

#include "Core/CoreMinimal.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentityTypes.h"
#include "Object/Object.h"

class AQD_CharacterBase;
class UClass;
class UQD_GurrowIdentityRuntimeData;

class UQD_BaseGurrowIdentityData : public UObject {
  QD_CLASS(UQD_BaseGurrowIdentityData, UObject)

  // Script events.
  virtual UClass* GetAvatarClass() const { return nullptr; }
  // The identity's customization preset (an object of the game's preset class) or none.
  virtual UObject* GetIdentityCustomizationPreset() const { return nullptr; }
  virtual void SetIdentityCustomizationPreset(UObject* InPreset) {}
  virtual UClass* GetIdentityRuntimeDataClass() const;
  virtual void InitializeAvatar(AQD_CharacterBase* Avatar) {}
  virtual bool TryPopulateRuntimeData(UQD_GurrowIdentityRuntimeData* DataToPopulate) { return true; }
  virtual bool TryInitializeRuntimeIdentity(UQD_GurrowIdentityRuntimeData* RuntimeIdentity) { return true; }
  virtual bool TryPopulateEditorPreviewRuntimeData(UQD_GurrowIdentityRuntimeData* DataToPopulate) { return false; }
  // Runs when a saved identity is taken back into the library.
  virtual void ReceiveRestoreRuntimeData(UQD_GurrowIdentityRuntimeData* DataToRestore) {}

  FName IdentityName;
  EQD_GurrowIdentityType IdentityType = EQD_GurrowIdentityType::RandomizedGurrow;
};

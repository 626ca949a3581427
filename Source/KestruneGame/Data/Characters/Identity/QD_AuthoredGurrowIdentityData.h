#pragma once
// UQD_AuthoredGurrowIdentityData: the native side of identity classes that content documents
// declare (data-only subclasses). What a script identity class would answer from its events is
// read from the class defaults instead: the avatar character class and the display name a new
// runtime identity starts with.

#include "Core/Text.h"
#include "KestruneGame/Data/Characters/Identity/QD_BaseGurrowIdentityData.h"
#include "Object/SubclassOf.h"

class AQD_CharacterBase;

class UQD_AuthoredGurrowIdentityData : public UQD_BaseGurrowIdentityData {
  QD_CLASS(UQD_AuthoredGurrowIdentityData, UQD_BaseGurrowIdentityData)

  UClass* GetAvatarClass() const override { return AvatarClass.Get(); }
  bool TryPopulateRuntimeData(UQD_GurrowIdentityRuntimeData* DataToPopulate) override;

  TSubclassOf<AQD_CharacterBase> AvatarClass;
  FText DisplayName;
};

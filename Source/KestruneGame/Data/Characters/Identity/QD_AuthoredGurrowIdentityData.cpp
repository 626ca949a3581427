#include "KestruneGame/Data/Characters/Identity/QD_AuthoredGurrowIdentityData.h"

#include "KestruneGame/Character/QD_CharacterBase.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentityRuntimeData.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UQD_AuthoredGurrowIdentityData, KestruneGame) {
  QD_PROPERTY(R, AvatarClass, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, DisplayName, CPF_Edit | CPF_BlueprintVisible);
}

bool UQD_AuthoredGurrowIdentityData::TryPopulateRuntimeData(UQD_GurrowIdentityRuntimeData* DataToPopulate) {
  if (!DataToPopulate) return false;
  if (!DisplayName.IsEmpty()) DataToPopulate->TrySetDisplayName(DisplayName);
  return true;
}

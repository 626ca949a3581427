#include "QD_WorldDeveloperSettings.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UQD_WorldDeveloperSettings, QDWorldSettings) {
  R.Config("Game");
  QD_PROPERTY(R, WorldSize, CPF_Config | CPF_Edit);
}

const UQD_WorldDeveloperSettings* UQD_WorldDeveloperSettings::Get() {
  return Cast<UQD_WorldDeveloperSettings>(StaticClass()->GetDefaultObject());
}

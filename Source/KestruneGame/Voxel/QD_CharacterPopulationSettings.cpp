#include "KestruneGame/Voxel/QD_CharacterPopulationSettings.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UQD_CharacterPopulationSettings, KestruneGame) {
  R.Config("Game");
  R.Property("Stack", &UQD_CharacterPopulationSettings::Stack, CPF_Config | CPF_Edit);
  R.Property("Layer", &UQD_CharacterPopulationSettings::Layer, CPF_Config | CPF_Edit);
}

FVoxelStackLayer UQD_CharacterPopulationSettings::GetStackAndLayer() const {
  // The engine's default stack exists once anything asks for it; it is not an asset to load.
  QD::Voxel::GetDefaultStack();
  return FVoxelStackLayer(Stack.Get(), Layer.Get());
}

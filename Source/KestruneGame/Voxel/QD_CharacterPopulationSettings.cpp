#include "KestruneGame/Voxel/QD_CharacterPopulationSettings.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UQD_CharacterPopulationSettings, KestruneGame) {
  R.Config("Game");
  QD_PROPERTY(R, TickInterval, CPF_Config | CPF_Edit);
  QD_PROPERTY(R, QueryAttemptsPerTick, CPF_Config | CPF_Edit);
  QD_PROPERTY(R, MaxSpawnsPerTick, CPF_Config | CPF_Edit);
  QD_PROPERTY(R, Stack, CPF_Config | CPF_Edit);
  QD_PROPERTY(R, Layer, CPF_Config | CPF_Edit);
}

FVoxelStackLayer UQD_CharacterPopulationSettings::GetStackAndLayer() const {
  // The engine's default stack exists once anything asks for it; it is not an asset to load.
  QD::Voxel::GetDefaultStack();
  return FVoxelStackLayer(Stack.Get(), Layer.Get());
}

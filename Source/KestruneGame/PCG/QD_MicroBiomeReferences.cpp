#include "KestruneGame/PCG/QD_MicroBiomeReferences.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UQD_DifficultyProvider, KestruneGame) {}
QD_IMPLEMENT_STRUCT(FQD_MicrobiomePopulatorEntry, KestruneGame) {
  QD_PROPERTY(R, ActorsPerKilometerSquared, CPF_Edit);
}
QD_IMPLEMENT_CLASS(UQD_MicrobiomeActorPopulationSettings, KestruneGame) {
  QD_PROPERTY(R, Populators, CPF_Edit);
}
QD_IMPLEMENT_CLASS(UResourceSpawnerPrimaryDataAsset, KestruneGame) {
  QD_PROPERTY(R, HarvestableMeshes, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(FPCGResourceSpawnerData, KestruneGame) {
  QD_PROPERTY(R, Resource, CPF_Edit);
  QD_PROPERTY(R, Weight, CPF_Edit);
}
QD_IMPLEMENT_CLASS(UResourceCollectionPrimaryDataAsset, KestruneGame) {
  QD_PROPERTY(R, Resources, CPF_Edit);
}

/*
 * Registers the provider, population and resource types with the reflection system, listing by
 * name the fields that can be edited.
 */
#include "KestruneGame/PCG/QD_MicroBiomeReferences.h"

#include "Object/Reflection.h"

// Adds no properties; the registration gives subclasses a reflected base to be chosen through
// TSubclassOf.
QD_IMPLEMENT_CLASS(UQD_DifficultyProvider, KestruneGame) {}
QD_IMPLEMENT_STRUCT(FQD_MicrobiomePopulatorEntry, KestruneGame) {
  // Lists the field this struct adds to its base, not the inherited ones.
  R.Property("ActorsPerKilometerSquared", &FQD_MicrobiomePopulatorEntry::ActorsPerKilometerSquared, CPF_Edit);
}
QD_IMPLEMENT_CLASS(UQD_MicrobiomeActorPopulationSettings, KestruneGame) {
  R.Property("Populators", &UQD_MicrobiomeActorPopulationSettings::Populators, CPF_Edit);
}
QD_IMPLEMENT_CLASS(UResourceSpawnerPrimaryDataAsset, KestruneGame) {
  R.Property("HarvestableMeshes", &UResourceSpawnerPrimaryDataAsset::HarvestableMeshes, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(FPCGResourceSpawnerData, KestruneGame) {
  R.Property("Resource", &FPCGResourceSpawnerData::Resource, CPF_Edit);
  R.Property("Weight", &FPCGResourceSpawnerData::Weight, CPF_Edit);
}
QD_IMPLEMENT_CLASS(UResourceCollectionPrimaryDataAsset, KestruneGame) {
  R.Property("Resources", &UResourceCollectionPrimaryDataAsset::Resources, CPF_Edit);
}

/*
 * Registers the population types for reflection, with their fields editable and the fragment's
 * settings marked as an instanced reference.
 */
#include "KestruneGame/ActorPopulation/QD_PopulationSettings.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_STRUCT(FQD_POIPopulatorEntry, KestruneGame) { QD_PROPERTY(R, CountRange, CPF_Edit); }

QD_IMPLEMENT_CLASS(UQD_POIActorPopulationSettings, KestruneGame) { QD_PROPERTY(R, Populators, CPF_Edit); }

QD_IMPLEMENT_CLASS(UQD_PopulationDensity_LocationFragment, KestruneGame) {
  QD_PROPERTY(R, Difficulty, CPF_Edit);
  QD_PROPERTY(R, PopulationSettings, CPF_Edit | CPF_InstancedReference);
}

/*
 * Registers the configuration asset base as abstract, so only its subclasses are instantiated.
 */
#include "KestruneGame/Data/QD_ConfigPrimaryDataAsset.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UQD_ConfigPrimaryDataAsset, KestruneGame) { R.ClassFlags(CLASS_Abstract); }

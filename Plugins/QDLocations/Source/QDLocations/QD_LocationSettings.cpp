/*
 * Registers EditorStreamingRadius as an editable setting stored in the "Game" config.
 */
#include "QD_LocationSettings.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UQD_LocationSettings, QDLocations) {
  R.Config("Game");
  R.ClassFlags(CLASS_DefaultConfig);
  QD_PROPERTY(R, EditorStreamingRadius, CPF_Config | CPF_Edit);
}

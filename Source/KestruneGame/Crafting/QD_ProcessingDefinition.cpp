/*
 * Registers a station definition's fields for the editor and its getters for scripts.
 */
#include "KestruneGame/Crafting/QD_ProcessingDefinition.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UQD_ProcessingDefinition, KestruneGame) {
  // Editable but not flagged visible to scripts, which get the value through the getter registered
  // below. The texts follow the same pattern.
  QD_PROPERTY(R, SubCategory, CPF_Edit);
  QD_PROPERTY(R, DisplayName, CPF_Edit);
  QD_PROPERTY(R, DisplayNameAdjective, CPF_Edit);
  QD_PROPERTY(R, AddItemText, CPF_Edit);
  QD_PROPERTY(R, OperateText, CPF_Edit);
  // The three icons have no getter, so the visible flag on the property is what opens them to
  // scripts.
  QD_PROPERTY(R, IconDefault, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, IconInactive, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, IconPaper, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, OccupiedText, CPF_Edit);
  QD_PROPERTY(R, StationLacksProcessableItemText, CPF_Edit);
  QD_PROPERTY(R, StationIsFullText, CPF_Edit);
  QD_PROPERTY(R, PlayerLacksProcessableItemText, CPF_Edit);
  // A new text needs a property line above and a getter line here: with the first alone it can be
  // edited, but scripts have no getter to read it.
  QD_FUNCTION(R, GetSubCategory, FUNC_BlueprintCallable | FUNC_BlueprintPure);
  QD_FUNCTION(R, GetDisplayName, FUNC_BlueprintCallable | FUNC_BlueprintPure);
  QD_FUNCTION(R, GetDisplayNameAdjective, FUNC_BlueprintCallable | FUNC_BlueprintPure);
  QD_FUNCTION(R, GetAddItemText, FUNC_BlueprintCallable | FUNC_BlueprintPure);
  QD_FUNCTION(R, GetOperateText, FUNC_BlueprintCallable | FUNC_BlueprintPure);
  QD_FUNCTION(R, GetOccupiedText, FUNC_BlueprintCallable | FUNC_BlueprintPure);
  QD_FUNCTION(R, GetStationLacksProcessableItemText, FUNC_BlueprintCallable | FUNC_BlueprintPure);
  QD_FUNCTION(R, GetStationIsFullText, FUNC_BlueprintCallable | FUNC_BlueprintPure);
  QD_FUNCTION(R, GetPlayerLacksProcessableItemText, FUNC_BlueprintCallable | FUNC_BlueprintPure);
}

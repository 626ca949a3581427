/*
 * Registers the category order struct and the asset's list of categories, so that both can be
 * edited as data.
 */
#include "KestruneGame/Settings/QD_KeyBindingOrderDataAsset.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_STRUCT(FQD_KeyBindingCategoryOrder, KestruneGame) {
  QD_PROPERTY(R, DisplayCategory, CPF_Edit);
  QD_PROPERTY(R, MappingNames, CPF_Edit);
}

QD_IMPLEMENT_CLASS(UQD_KeyBindingOrderDataAsset, KestruneGame) { QD_PROPERTY(R, Categories, CPF_Edit); }

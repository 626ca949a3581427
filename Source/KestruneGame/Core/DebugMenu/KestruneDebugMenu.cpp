/*
 * Registers the debug menu's data structs and its interface class with reflection.
 */
#include "KestruneGame/Core/DebugMenu/KestruneDebugMenu.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_STRUCT(FDebugButtonData, KestruneGame) {
  // ButtonName, TagCategory and the kind flags are not registered, so code that goes through
  // reflection doesn't see them.
  QD_PROPERTY(R, TagValue, CPF_BlueprintVisible);
  QD_PROPERTY(R, FValue, CPF_BlueprintVisible);
  QD_PROPERTY(R, Id, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, IValue, CPF_BlueprintVisible);
  QD_PROPERTY(R, bValue, CPF_BlueprintVisible);
}
QD_IMPLEMENT_STRUCT(FTitleWithParagraph, KestruneGame) {
  QD_PROPERTY(R, Title, CPF_BlueprintVisible);
  QD_PROPERTY(R, Paragraphs, CPF_BlueprintVisible);
  QD_PROPERTY(R, CheatButtons, CPF_None);
}
QD_IMPLEMENT_STRUCT(FDebugData, KestruneGame) {
  QD_PROPERTY(R, Headline, CPF_BlueprintVisible);
  QD_PROPERTY(R, TitlesWithParagraphs, CPF_BlueprintVisible);
  // Registered without blueprint access, like CheatButtons above.
  QD_PROPERTY(R, DebugButtons, CPF_None);
}
QD_IMPLEMENT_CLASS(UKestruneDebugMenu, KestruneGame) {}

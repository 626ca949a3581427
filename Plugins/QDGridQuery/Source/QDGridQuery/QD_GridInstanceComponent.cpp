#include "QD_GridInstanceComponent.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UQD_GridInstanceComponent, QDGridQuery) {
  QD_PROPERTY(R, AutoRegisterInstance, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, AutoMove, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, GridTag, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, PredefinedExtents, CPF_Edit | CPF_BlueprintVisible);
}

#include "QD_GridInstanceComponent.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UQD_GridInstanceComponent, QDGridQuery) {
  R.Property("AutoRegisterInstance", &UQD_GridInstanceComponent::AutoRegisterInstance, CPF_Edit | CPF_BlueprintVisible);
  R.Property("AutoMove", &UQD_GridInstanceComponent::AutoMove, CPF_Edit | CPF_BlueprintVisible);
  R.Property("GridTag", &UQD_GridInstanceComponent::GridTag, CPF_Edit | CPF_BlueprintVisible);
  R.Property("PredefinedExtents", &UQD_GridInstanceComponent::PredefinedExtents, CPF_Edit | CPF_BlueprintVisible);
}

/*
 * Registers archetypes and features for reflection and gives each archetype its primary asset id,
 * made of one shared type name and the object's own name.
 */
#include "Markers/QD_MarkerArchetype.h"

#include "Markers/QD_MarkerWidget.h"
#include "Object/Reflection.h"
#include "UI/Widget.h"

QD_IMPLEMENT_STRUCT(FQD_FeatureLayoutContext, QDWorldMap) {
  QD_PROPERTY(R, Marker, CPF_BlueprintVisible);
  QD_PROPERTY(R, CanvasPosition, CPF_BlueprintVisible);
  QD_PROPERTY(R, CanvasSize, CPF_BlueprintVisible);
  QD_PROPERTY(R, MapSize, CPF_BlueprintVisible);
  QD_PROPERTY(R, Zoom, CPF_BlueprintVisible);
  QD_PROPERTY(R, ReferenceZoom, CPF_BlueprintVisible);
}

QD_IMPLEMENT_CLASS(UQD_MarkerFeature, QDWorldMap) {
  QD_PROPERTY(R, Handle, CPF_Transient);
  QD_PROPERTY(R, MarkerWidget, CPF_Transient);
  QD_PROPERTY(R, OwnedWidgets, CPF_Transient);
}
// Has no properties of its own; the class is registered so that DispatchLayout can pick out
// visibility features with Cast.
QD_IMPLEMENT_CLASS(UQD_MarkerFeature_VisibilityBase, QDWorldMap) {}

QD_IMPLEMENT_CLASS(UQD_MarkerArchetype, QDWorldMap) {
  QD_PROPERTY(R, DisplayName, CPF_Edit | CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, CategoryTag, CPF_Edit | CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, SortOrder, CPF_Edit | CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  // Instanced, so the templates are edited inside the archetype and belong to it. Live markers get
  // copies.
  QD_PROPERTY(R, Features, CPF_Edit | CPF_BlueprintVisible | CPF_BlueprintReadOnly | CPF_InstancedReference);
  QD_PROPERTY(R, bDebugMode, CPF_Edit | CPF_BlueprintVisible | CPF_BlueprintReadOnly);
}

// Built on the first call and shared afterwards, so all archetypes report the same type.
const FPrimaryAssetType& UQD_MarkerArchetype::AssetType() {
  static const FPrimaryAssetType Type("MarkerArchetype");
  return Type;
}

FPrimaryAssetId UQD_MarkerArchetype::GetPrimaryAssetId() const { return FPrimaryAssetId(AssetType(), GetFName()); }

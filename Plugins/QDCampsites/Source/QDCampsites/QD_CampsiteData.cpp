/*
 * Registers the campsite asset classes with reflection and gives campsite data its asset id, under
 * which the subsystem's index finds it.
 */
#include "QD_CampsiteData.h"

#include "Core/PureVirtual.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UQD_CampsiteStreamingSettings, QDCampsites) {
  QD_PROPERTY(R, ClaimRadius, CPF_Edit | CPF_DisableEditOnInstance);
  QD_PROPERTY(R, ReleaseRadius, CPF_Edit | CPF_DisableEditOnInstance);
  QD_PROPERTY(R, CanGoDormant);
  QD_PROPERTY(R, DormancyDuration, CPF_Edit | CPF_DisableEditOnInstance);
}

// Abstract, because a bare spec has no way to fill a campsite; a concrete subclass has to override
// Populate.
QD_IMPLEMENT_CLASS(UQD_CampsiteOccupantSpec, QDCampsites) { R.ClassFlags(CLASS_Abstract); }

QD_IMPLEMENT_CLASS(UQD_CampsiteData, QDCampsites) {
  QD_PROPERTY(R, CampsiteTag, CPF_Edit | CPF_DisableEditOnInstance);
  QD_PROPERTY(R, SelectionWeight, CPF_Edit | CPF_DisableEditOnInstance);
  QD_PROPERTY(R, Occupants, CPF_Edit | CPF_DisableEditOnInstance | CPF_InstancedReference);
}

// Reached only when a subclass lacks its own Populate; it reports the call and spawns nothing.
void UQD_CampsiteOccupantSpec::Populate(AQD_CampsiteAnchorActor*) {
  ReportPureVirtualCall("UCampsiteOccupantSpec::Populate");
}

FPrimaryAssetId UQD_CampsiteData::GetPrimaryAssetId() const { return FPrimaryAssetId(PrimaryAssetType, GetFName()); }

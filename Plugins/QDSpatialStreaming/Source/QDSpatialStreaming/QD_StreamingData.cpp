/*
 * Gives each operation of the abstract record a body that reports its own name, so a missing
 * override can be identified when it is called.
 */
#include "QD_StreamingData.h"

#include "Core/PureVirtual.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UQD_StreamingData, QDSpatialStreaming) { R.ClassFlags(CLASS_Abstract); }

void UQD_StreamingData::Stream(UQD_SpatialLoadingSubsystem*) { ReportPureVirtualCall("UQD_StreamingData::Stream"); }

void UQD_StreamingData::Unstream(UQD_SpatialLoadingSubsystem*) {
  ReportPureVirtualCall("UQD_StreamingData::Unstream");
}

bool UQD_StreamingData::IsStreamed() const {
  ReportPureVirtualCall("UQD_StreamingData::IsStreamed");
  // A record without this override counts as not streamed.
  return false;
}

void UQD_StreamingData::OnRemoved(UQD_SpatialLoadingSubsystem*) {
  ReportPureVirtualCall("UQD_StreamingData::OnRemoved");
}

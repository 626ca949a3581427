#pragma once
// UQD_SpatialStreamingComponent: registers its owner with spatial loading when it begins play,
// so the owner is destroyed out of range of every source and spawned again when one comes near.

#include "Object/Delegates.h"
#include "QD_SpatialStreamingTypes.h"
#include "World/ActorComponent.h"

class UQD_StreamingData;

enum class EQD_StreamingType : uint8 { Streaming = 0, Hidden = 1 };
QD_DECLARE_ENUM(EQD_StreamingType)

DECLARE_DYNAMIC_MULTICAST_DELEGATE(FSpatialStreamingEvent);

class UQD_SpatialStreamingComponent : public UActorComponent {
  QD_CLASS(UQD_SpatialStreamingComponent, UActorComponent)

  UQD_SpatialStreamingComponent();

  void BeginPlay() override;
  void EndPlay(const EEndPlayReason::Type EndPlayReason) override;

  // The registration factory: a new actor record bound to the owner.
  UQD_StreamingData* MakeStreamingData();

  FSpatialStreamingEvent OnStreamedEvent() const { return OnStreamedDelegate; }
  FSpatialStreamingEvent OnUnloadedEvent() const { return OnUnloadedDelegate; }

  FName GridName{"Default"};
  // Exposed to scripts; the registration always makes the destroying kind of record.
  EQD_StreamingType StreamingType = EQD_StreamingType::Streaming;
  int32 StreamingHandle = -1;

  // Not broadcast by native code: an actor streamed in is a new actor beginning play.
  FSpatialStreamingEvent OnStreamedDelegate;
  // Just before the owner is destroyed by streaming out.
  FSpatialStreamingEvent OnUnloadedDelegate;
};

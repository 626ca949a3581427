#pragma once
// UQD_Image: an image whose texture may be given as a soft reference. A texture not in memory
// is loaded asynchronously between the streaming-started and streaming-complete events; one
// already in memory shows at once and still raises the complete event.

#include <memory>

#include "Object/Delegates.h"
#include "Object/SoftObjectPath.h"
#include "UI/Image.h"

struct FStreamableHandle;

DECLARE_MULTICAST_DELEGATE_OneParam(OnStreamingStartedSignature, const TSoftObjectPtr<UObject>& /*SoftObject*/);
DECLARE_MULTICAST_DELEGATE_OneParam(OnStreamingCompleteSignature, const TSoftObjectPtr<UObject>& /*LoadedSoftObject*/);

class UQD_Image : public UImage {
  QD_CLASS(UQD_Image, UImage)

  void SetBrushFromSoftTexture(const TSoftObjectPtr<UObject>& SoftTexture, bool bMatchSize = false);

  OnStreamingStartedSignature OnStreamingStartedEvent;
  OnStreamingCompleteSignature OnStreamingCompleteEvent;

 protected:
  virtual void OnImageStreamingStarted(const TSoftObjectPtr<UObject>& SoftObject);
  virtual void OnImageStreamingComplete(const TSoftObjectPtr<UObject>& LoadedSoftObject);

 private:
  std::shared_ptr<FStreamableHandle> StreamingHandle;
};

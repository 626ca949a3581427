#pragma once
// The least form of the pocket-world services the character representation uses: a private
// level instance that streams in and reports when it is ready, and a capture object that
// renders a subject into a diffuse and an alpha-mask target. Nothing is drawn headless; the
// capture counts its renders.

#include "Core/CoreMinimal.h"
#include "Object/Delegates.h"
#include "Object/Object.h"

class UPocketLevelInstance;
class UTexture2D;

DECLARE_MULTICAST_DELEGATE_OneParam(FPocketLevelInstanceEvent, UPocketLevelInstance*);

class UPocketLevelInstance : public UObject {
  QD_CLASS(UPocketLevelInstance, UObject)

 public:
  // Called once the level is streamed in and ready; at once when it already is.
  FDelegateHandle AddReadyCallback(const FPocketLevelInstanceEvent::FDelegate& Callback);
  void RemoveReadyCallback(FDelegateHandle Handle) { OnReady.Remove(Handle); }
  void StreamIn() { bStreamingIn = true; }
  void StreamOut();
  // The level's load finished (the streaming system's notice).
  void OnLevelShown();

  bool IsStreamingIn() const { return bStreamingIn; }
  bool IsReady() const { return bReady; }

 private:
  FPocketLevelInstanceEvent OnReady;
  bool bStreamingIn = false;
  bool bReady = false;
};

class UPocketCapture : public UObject {
  QD_CLASS(UPocketCapture, UObject)
  void AddReferencedObjects(FReferenceCollector& Collector) override;

 public:
  UTexture2D* GetOrCreateDiffuseRenderTarget();
  UTexture2D* GetOrCreateAlphaMaskRenderTarget();
  virtual void CaptureDiffuse() { ++NumDiffuseCaptures; }
  virtual void CaptureAlphaMask() { ++NumAlphaMaskCaptures; }

  int32 NumDiffuseCaptures = 0;
  int32 NumAlphaMaskCaptures = 0;

 private:
  UTexture2D* DiffuseTarget = nullptr;
  UTexture2D* AlphaMaskTarget = nullptr;
};

#pragma once
// The capture object of a pocket level: it owns a 2-D scene capture and the render targets it
// draws the capture target's actors into. The capture subsystem makes one per request.

#include "Core/Math/IntPoint.h"
#include "Object/SubclassOf.h"
#include "Object/WeakObjectPtr.h"
#include "PocketWorlds/SceneCaptureComponent2D.h"
#include "World/WorldSubsystem.h"

class AActor;
class UMaterialInterface;
class UPrimitiveComponent;

class UPocketCapture : public UObject {
  QD_CLASS(UPocketCapture, UObject)

  virtual void Initialize(UWorld* InWorld, int32 InRendererIndex);
  virtual void Deinitialize();
  UWorld* GetWorld() const override;

  void SetRenderTargetSize(int32 Width, int32 Height);
  FIntPoint GetRenderTargetSize() const { return FIntPoint(SurfaceWidth, SurfaceHeight); }
  void SetCaptureTarget(AActor* InCaptureTarget);
  AActor* GetCaptureTarget() const { return CaptureTargetPtr.Get(); }
  void SetAlphaMaskedActors(const TArray<AActor*>& InCaptureTargets);
  TArray<AActor*> GetAlphaMaskedActors() const;

  // The capture target and its attached actors into the diffuse target.
  bool CaptureDiffuse();
  // The plug-in's capture hands its primitives to the capture and takes the camera's view and
  // post-process; subclasses draw their own way.
  virtual bool CaptureScene(UTextureRenderTarget2D* InRenderTarget, const TArray<AActor*>& InCaptureActors,
                            ESceneCaptureSource InCaptureSource, UMaterialInterface* OverrideMaterial);

  // The alpha-masked actors into the alpha-mask target.
  bool CaptureAlphaMask();
  UTextureRenderTarget2D* GetOrCreateDiffuseRenderTarget();
  UTextureRenderTarget2D* GetOrCreateAlphaMaskRenderTarget();
  USceneCaptureComponent2D* GetCaptureComponent() const { return CaptureComponent.Get(); }
  // The primitives the last capture was handed.
  const TArray<TWeakObjectPtr<UPrimitiveComponent>>& GetCapturedPrimitives() const { return CapturedPrimitives; }

 protected:
  // The primitive components of the actors, in order, handed to the capture.
  TArray<UPrimitiveComponent*> GatherPrimitives(const TArray<AActor*>& InCaptureActors);

 private:
  TWeakObjectPtr<UWorld> PrivateWorld;
  TWeakObjectPtr<AActor> CaptureTargetPtr;
  TArray<TWeakObjectPtr<AActor>> AlphaMaskActorPtrs;
  TObjectPtr<USceneCaptureComponent2D> CaptureComponent;
  TObjectPtr<UTextureRenderTarget2D> DiffuseRT;
  TObjectPtr<UTextureRenderTarget2D> AlphaMaskRT;
  TArray<TWeakObjectPtr<UPrimitiveComponent>> CapturedPrimitives;
  int32 SurfaceWidth = 1;
  int32 SurfaceHeight = 1;
  int32 RendererIndex = -1;
};

class UPocketCaptureSubsystem : public UWorldSubsystem {
  QD_CLASS(UPocketCaptureSubsystem, UWorldSubsystem)
  void Deinitialize() override;

  // A capture object of the class for this world; none without a class.
  UPocketCapture* CreateThumbnailRenderer(TSubclassOf<UPocketCapture> PocketCaptureClass);
  void DestroyThumbnailRenderer(UPocketCapture* ThumbnailRenderer);

 private:
  TArray<TObjectPtr<UPocketCapture>> ThumbnailRenderers;
  int32 NextRendererIndex = 0;
};

/*
 * Tracks whether a pocket level is streaming in or ready, and creates a capture's two textures on
 * demand. StreamIn must come before OnLevelShown, which then sets the ready flag and notifies the
 * callbacks; StreamOut clears both flags but leaves the callbacks bound for the next round.
 */
#include "KestruneGame/CharacterRepresentation/PocketWorlds.h"

#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "UI/Texture2D.h"

QD_IMPLEMENT_CLASS(UPocketLevelInstance, KestruneGame) {}
QD_IMPLEMENT_CLASS(UPocketCapture, KestruneGame) {}

FDelegateHandle UPocketLevelInstance::AddReadyCallback(const FPocketLevelInstanceEvent::FDelegate& Callback) {
  if (bReady) Callback.ExecuteIfBound(this);
  return OnReady.Add(Callback);
}

void UPocketLevelInstance::StreamOut() {
  bStreamingIn = false;
  bReady = false;
}

void UPocketLevelInstance::OnLevelShown() {
  // A load that finishes after StreamOut is ignored, and a repeated notice does not broadcast
  // twice.
  if (!bStreamingIn || bReady) return;
  bReady = true;
  OnReady.Broadcast(this);
}

// The two targets are raw pointers, so this report is what tells the collector that they are in
// use.
void UPocketCapture::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  Collector.AddReferencedObject(DiffuseTarget);
  Collector.AddReferencedObject(AlphaMaskTarget);
}

UTexture2D* UPocketCapture::GetOrCreateDiffuseRenderTarget() {
  if (!DiffuseTarget) DiffuseTarget = NewObject<UTexture2D>(this, FName("DiffuseTarget"));
  return DiffuseTarget;
}

UTexture2D* UPocketCapture::GetOrCreateAlphaMaskRenderTarget() {
  if (!AlphaMaskTarget) AlphaMaskTarget = NewObject<UTexture2D>(this, FName("AlphaMaskTarget"));
  return AlphaMaskTarget;
}

#include "QD_Location.h"

#include "Core/Paths.h"
#include "Object/Reflection.h"
#include "World/LevelStreaming.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_Location, QDLocations) {
  R.Property("StreamingDynamic", &UQD_Location::StreamingDynamic, CPF_Transient);
  R.Function("HandleLevelShown", &UQD_Location::HandleLevelShown);
}

bool UQD_Location::LoadContent(const FString& LevelName, const FVector& Location) {
  UWorld* World = GetWorld();
  if (!World) return false;
  if (StreamingDynamic && !StreamingDynamic->GetIsRequestingUnloadAndRemoval()) return true;
  bool bSuccess = false;
  ULevelStreamingDynamic* Streaming = ULevelStreamingDynamic::LoadLevelInstance(
      World, LevelName, Location, FRotator::ZeroRotator, bSuccess, FPaths::GetBaseFilename(LevelName) + "_" + GetName());
  if (!bSuccess || !Streaming) return false;
  StreamingDynamic = Streaming;
  Streaming->OnLevelShown.AddDynamic(this, &UQD_Location::HandleLevelShown);
  OnLevelLoadStarted.Broadcast(this);
  return true;
}

void UQD_Location::UnloadContent() {
  ULevelStreamingDynamic* Streaming = StreamingDynamic.Get();
  if (!Streaming) return;
  if (Streaming->IsLevelLoaded()) OnContentChanged.Broadcast(this, false);
  Streaming->SetIsRequestingUnloadAndRemoval(true);
  StreamingDynamic = nullptr;
}

void UQD_Location::HandleLevelShown() { OnContentChanged.Broadcast(this, true); }

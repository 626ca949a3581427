#include "Voxel/QD_WorldCreationSubsystem.h"

#include "Core/KestruneConsoleVariables.h"
#include "Core/KestruneLogChannels.h"
#include "Core/Paths.h"
#include "Object/Reflection.h"
#include "Voxel/VoxelWorld.h"
#include "World/ActorIterator.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_WorldCreationSubsystem, KestruneGame) {
  R.Function("RunTerrainProbe", &UQD_WorldCreationSubsystem::RunTerrainProbe, FUNC_Native | FUNC_BlueprintCallable,
             {"Label"});
}

UQD_WorldCreationSubsystem* UQD_WorldCreationSubsystem::Get(const UObject* WorldContextObject) {
  UWorld* World = IsValid(WorldContextObject) ? WorldContextObject->GetWorld() : nullptr;
  return World ? World->GetSubsystem<UQD_WorldCreationSubsystem>() : nullptr;
}

bool UQD_WorldCreationSubsystem::RunTerrainProbe(const FString& Label) {
  LastProbeLabel = Label;
  UWorld* World = GetWorld();
  bool bHasVoxelWorld = false;
  if (World) {
    for (TActorIterator<AVoxelWorld> It(World); It; ++It) bHasVoxelWorld = true;
  }
  if (!bHasVoxelWorld) {
    UE_LOG(LogKestrune, Log, "Terrain probe '%s': no voxel world to sample", *Label);
    return false;
  }
  const FString Directory = KestruneConsoleVariables::CVarks_Voxel_TerrainProbe_DumpDirectory.GetValueOnGameThread();
  UE_LOG(LogKestrune, Log, "Terrain probe '%s' (dump: %s)", *Label,
         QD_TerrainProbe::ShouldWriteDump(Label) ? *QD_TerrainProbe::MakeDumpFilename(Directory, Label, "Height")
                                                 : "none");
  return true;
}

FString QD_TerrainProbe::SanitizeLabel(const FString& Label) {
  FString Clean;
  for (char C : Label) {
    if (C == '/' || C == '\\' || C == ':' || static_cast<unsigned char>(C) < 0x20) continue;
    Clean.push_back(C);
  }
  while (Clean.Contains("..")) Clean = Clean.Replace("..", "");
  Clean = FPaths::MakeValidFileName(Clean);
  return Clean.IsEmpty() ? FString("probe") : Clean;
}

FString QD_TerrainProbe::MakeDumpFilename(const FString& Directory, const FString& Label, const FString& LayerName) {
  if (Directory.IsEmpty()) return FString();
  return FPaths::Combine(Directory, SanitizeLabel(Label) + "_" + SanitizeLabel(LayerName) + ".txt");
}

bool QD_TerrainProbe::ShouldWriteDump(const FString& Label) {
  if (KestruneConsoleVariables::CVarks_Voxel_TerrainProbe_DumpDirectory.GetValueOnGameThread().IsEmpty()) return false;
  const FString Filter = KestruneConsoleVariables::CVarks_Voxel_TerrainProbe_DumpLabel.GetValueOnGameThread();
  return Filter.IsEmpty() || Label.Contains(Filter);
}

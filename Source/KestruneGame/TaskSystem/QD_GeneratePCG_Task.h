#pragma once
// "Generate PCG": generates the procedural volumes that carry the given actor tags, one after
// the other in registration order, seeded with the world seed, under a generation boost named
// after the task. With a runtime volume among them it then waits for the runtime generation
// around the player (Wait For All PCG Tasks) and collects garbage.

#include "Object/Class.h"
#include "Object/WeakObjectPtr.h"
#include "QD_Task.h"

class APCGVolume;
class UPCGComponent;
class UQD_WaitForAllPCGTasks_Task;

struct FQD_PCGVolumeRecord {
  QD_STRUCT(FQD_PCGVolumeRecord)
  TWeakObjectPtr<APCGVolume> Volume;
  FName VolumeTag;
  // The volume's component; none (with the warning) when the volume is gone.
  UPCGComponent* GetPCGComponent() const;
};

class UQD_GeneratePCG_Task : public UQD_Task {
  QD_CLASS(UQD_GeneratePCG_Task, UQD_Task)
  UQD_GeneratePCG_Task();

  void OnTaskCreated() override;
  void OnStartTask() override;
  void GenerateVolume(const FQD_PCGVolumeRecord& Record);
  void OnPCGGenerationFinished(UPCGComponent* Component);
  void OnWaitForAllPCGTasksFinished(UQD_Task* Task);
  void EndGenerationBoost();

  TArray<FName> VolumeActorTags;
  bool ForceGarbageCollectionWhenDone = true;
  bool bShouldRunInEditorPreview = true;
  TArray<FQD_PCGVolumeRecord> RegisteredPCGVolumes;
  TArray<TObjectPtr<UPCGComponent>> FinishedPCGComponents;
  TObjectPtr<UQD_WaitForAllPCGTasks_Task> WaitForAllPCGTasks;

 private:
  // A volume that is gone counts as finished so that the others still generate.
  void OnVolumeDone();
  void GenerateNextOrFinish();

  bool bHasRuntimeVolume = false;
  // Volumes handled (generated or gone): the index of the next one.
  int32 NumHandledVolumes = 0;
};

/*
 * Grades registered objects by how much they matter from a set of viewpoints and reports each new
 * grade to the object's own callback. Tick picks the viewpoints, from the local player controllers
 * unless SetViewpoints supplied a list, and hands them to Update, which does the grading. Entries
 * are held by unique_ptr, so their addresses stay put while the list grows or shrinks, and
 * callbacks get a plain pointer to them.
 */
#include "Framework/SignificanceManager.h"

#include <algorithm>

#include "Framework/Pawn.h"
#include "Framework/PlayerController.h"
#include "Framework/SkeletalMeshComponent.h"
#include "Object/Reflection.h"
#include "World/ActorIterator.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(USignificanceManager, QDFramework) {}

USignificanceManager* USignificanceManager::Get(const UWorld* World) {
  return UWorld::GetSubsystem<USignificanceManager>(World);
}

void USignificanceManager::RegisterObject(UObject* Object, FName Tag, FSignificanceFunction SignificanceFunction,
                                          EPostSignificanceType PostType,
                                          FPostSignificanceFunction PostSignificanceFunction) {
  if (!Object || !SignificanceFunction) return;
  // The replaced entry goes without a final callback, and the new one starts at -1 again, at the
  // end of the list.
  std::erase_if(Objects, [Object](const auto& Info) { return Info->Object.Get() == Object; });
  auto Info = std::make_unique<FManagedObjectInfo>();
  Info->Object = Object;
  Info->Tag = Tag;
  Info->SignificanceFunction = std::move(SignificanceFunction);
  // Concurrent and Sequential are treated alike: Update calls the function inline, in list order.
  if (PostType != EPostSignificanceType::None) Info->PostSignificanceFunction = std::move(PostSignificanceFunction);
  Objects.push_back(std::move(Info));
}

void USignificanceManager::UnregisterObject(UObject* Object) {
  auto It = std::find_if(Objects.begin(), Objects.end(), [Object](const auto& Info) { return Info->Object.Get() == Object; });
  if (It == Objects.end()) return;
  // The entry leaves the list before the final call, so the callback already finds the object
  // unregistered, while the local pointer keeps the entry alive until the call returns.
  std::unique_ptr<FManagedObjectInfo> Info = std::move(*It);
  Objects.erase(It);
  if (Info->PostSignificanceFunction) Info->PostSignificanceFunction(Info.get(), Info->Significance, 1.f, true);
}

bool USignificanceManager::IsRegistered(const UObject* Object) const {
  return std::any_of(Objects.begin(), Objects.end(), [Object](const auto& Info) { return Info->Object.Get() == Object; });
}

// An object that is not registered reads 0, while a registered one that was never graded reads -1.
float USignificanceManager::GetSignificance(const UObject* Object) const {
  for (const auto& Info : Objects) {
    if (Info->Object.Get() == Object) return Info->Significance;
  }
  return 0.f;
}

void USignificanceManager::Update(const TArray<FTransform>& InViewpoints) {
  if (InViewpoints.empty()) return;
  // Objects gone since the last update leave quietly; a post function may unregister others,
  // so the list is walked by identity.
  std::erase_if(Objects, [](const auto& Info) { return !Info->Object.IsValid(); });
  // Objects registered by a callback are not in the snapshot and wait for the next update.
  TArray<FManagedObjectInfo*> Snapshot;
  for (const auto& Info : Objects) Snapshot.push_back(Info.get());
  for (FManagedObjectInfo* Info : Snapshot) {
    if (std::none_of(Objects.begin(), Objects.end(), [Info](const auto& I) { return I.get() == Info; })) continue;
    float Best = -1.f;
    bool bAny = false;
    for (const FTransform& View : InViewpoints) {
      const float Value = Info->SignificanceFunction(Info, View);
      // The first value is taken as it is, so grades below -1 survive: -5 and -3 give -3, not the
      // initial -1.
      Best = bAny ? std::max(Best, Value) : Value;
      bAny = true;
    }
    const float Old = Info->Significance;
    // Stored before the callback runs, so GetSignificance already answers with the new grade
    // inside it. The callback runs even when the grade did not change.
    Info->Significance = Best;
    if (Info->PostSignificanceFunction) Info->PostSignificanceFunction(Info, Old, Best, false);
  }
}

void USignificanceManager::Tick(float) {
  // With nothing managed there is nothing to rank, and gathering the viewpoints walks every actor.
  if (Objects.empty()) return;
  if (!bExplicitViewpoints) {
    Viewpoints.clear();
    for (TActorIterator<APlayerController> It(GetWorld()); It; ++It) {
      APlayerController* PC = *It;
      if (!PC->IsLocalController()) continue;
      // The position is the pawn's when there is one, but the direction is the controller's
      // control rotation in both cases.
      const AActor* View = PC->GetPawn() ? static_cast<const AActor*>(PC->GetPawn()) : PC;
      Viewpoints.push_back(FTransform(PC->GetControlRotation(), View->GetActorLocation()));
    }
  }
  Update(Viewpoints);
}

namespace QD::Rendering {
bool WasRecentlyRendered(const AActor* Actor, float Tolerance) {
  if (!Actor || !Actor->GetWorld()) return false;
  const double Now = Actor->GetWorld()->GetTimeSeconds();
  TArray<USkeletalMeshComponent*> Meshes;
  Actor->GetComponents(Meshes);
  // With a tolerance of 0.2 at time 10, a mesh last drawn at 9.85 counts and one at 9.7 does not.
  // An actor without skeletal meshes gives false.
  return std::any_of(Meshes.begin(), Meshes.end(),
                     [Now, Tolerance](const USkeletalMeshComponent* M) { return Now - M->LastRenderTime <= Tolerance; });
}
}  // namespace QD::Rendering

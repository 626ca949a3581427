#pragma once
// The significance manager: objects register with a significance function; once a frame (or on
// request) each is graded from the viewpoints (the highest grade over them wins) and its
// post-significance function hears the old and new grade.

#include <functional>

#include "Core/Math/Transform.h"
#include "Object/WeakObjectPtr.h"
#include "World/WorldSubsystem.h"

class AActor;

class USignificanceManager : public UTickableWorldSubsystem {
  QD_CLASS(USignificanceManager, UTickableWorldSubsystem)

 public:
  struct FManagedObjectInfo {
    UObject* GetObject() const { return Object.Get(); }
    FName GetTag() const { return Tag; }
    float GetSignificance() const { return Significance; }

    TWeakObjectPtr<UObject> Object;
    FName Tag;
    float Significance = -1.f;
    std::function<float(FManagedObjectInfo*, const FTransform&)> SignificanceFunction;
    std::function<void(FManagedObjectInfo*, float, float, bool)> PostSignificanceFunction;
  };
  using FSignificanceFunction = std::function<float(FManagedObjectInfo*, const FTransform&)>;
  // (object, old significance, new significance, final: the object is being unregistered)
  using FPostSignificanceFunction = std::function<void(FManagedObjectInfo*, float, float, bool)>;
  enum class EPostSignificanceType : uint8 { None, Concurrent, Sequential };

  static USignificanceManager* Get(const UWorld* World);

  // Registering an object again replaces its entry.
  void RegisterObject(UObject* Object, FName Tag, FSignificanceFunction SignificanceFunction,
                      EPostSignificanceType PostType = EPostSignificanceType::None,
                      FPostSignificanceFunction PostSignificanceFunction = nullptr);
  // The post-significance function hears a final call.
  void UnregisterObject(UObject* Object);
  bool IsRegistered(const UObject* Object) const;
  float GetSignificance(const UObject* Object) const;
  int32 GetNumManagedObjects() const { return static_cast<int32>(Objects.size()); }

  // Grades every object from the viewpoints (no viewpoints: nothing changes).
  void Update(const TArray<FTransform>& Viewpoints);
  // The viewpoints each frame's update uses; none set means every local player's view target.
  void SetViewpoints(const TArray<FTransform>& InViewpoints) {
    Viewpoints = InViewpoints;
    bExplicitViewpoints = true;
  }
  void Tick(float DeltaTime) override;
  const TArray<FTransform>& GetViewpoints() const { return Viewpoints; }

 private:
  TArray<std::unique_ptr<FManagedObjectInfo>> Objects;
  TArray<FTransform> Viewpoints;
  bool bExplicitViewpoints = false;
};

namespace QD::Rendering {
// Whether any of the actor's meshes was drawn within the last Tolerance seconds of world time.
bool WasRecentlyRendered(const AActor* Actor, float Tolerance = 0.2f);
}  // namespace QD::Rendering

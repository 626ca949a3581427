/*
 * Keeps a Bullet shape and a bounding-volume tree leaf in step with each registered shape
 * component. Add makes an entry and stores back-pointers in the component; Remove, UpdateTransform
 * and UpdateShape use these to find the entry again and do nothing for a component of another
 * scene. Refresh then rebuilds what changed through MakeShape, MakeShapeKey, MakeShapeTransform
 * and SceneBounds. Changes to the entries and the tree are made under an exclusive lock, while
 * NumShapes takes a shared one.
 */
#include "Physics/CollisionScene.h"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <algorithm>
#include <cmath>

#include "Object/Reflection.h"
#include "Physics/HeightFieldComponent.h"
#include "Physics/Private/CollisionSceneInternal.h"
#include "Physics/ShapeComponent.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UCollisionSceneSubsystem, QDPhysics) {}

UCollisionSceneSubsystem::UCollisionSceneSubsystem() : Scene(std::make_unique<QD::Physics::FCollisionScene>()) {}

UCollisionSceneSubsystem::~UCollisionSceneSubsystem() = default;

// Empties the scene but keeps the object, so GetScene stays usable until the subsystem is
// destroyed; the scene's destructor then clears an already empty list.
void UCollisionSceneSubsystem::Deinitialize() {
  if (Scene) Scene->Clear();
}

namespace QD::Physics {

FCollisionScene* FindCollisionScene(const UWorld* World) {
  const auto* Subsystem = World ? World->GetSubsystem<UCollisionSceneSubsystem>() : nullptr;
  return Subsystem ? Subsystem->GetScene() : nullptr;
}

int32 GetNumSceneShapes(const UWorld* World) {
  const FCollisionScene* Scene = FindCollisionScene(World);
  return Scene ? Scene->NumShapes() : 0;
}

// Planes and unknown components keep the default key. A height field is keyed by the address of
// its heights, not their values, so changing them in place leaves the key as it was.
FShapeKey MakeShapeKey(const UShapeComponent* Component) {
  FShapeKey Key;
  if (const auto* Box = Cast<UBoxComponent>(Component)) {
    Key.Size = Box->BoxExtent;
  } else if (const auto* Sphere = Cast<USphereComponent>(Component)) {
    Key.Size = FVector(Sphere->SphereRadius, 0, 0);
  } else if (const auto* Capsule = Cast<UCapsuleComponent>(Component)) {
    Key.Size = FVector(Capsule->CapsuleRadius, 0, Capsule->CapsuleHalfHeight);
  } else if (const auto* Field = Cast<UHeightFieldComponent>(Component)) {
    Key.Size = FVector(Field->GetSpacing(), Field->GetMinHeight(), Field->GetMaxHeight());
    Key.Heights = Field->GetHeights().data();
    Key.NumX = Field->GetNumX();
    Key.NumY = Field->GetNumY();
  }
  return Key;
}

// Null means there is nothing to collide with, and Refresh then keeps the entry out of the tree.
std::unique_ptr<btCollisionShape> MakeShape(const UShapeComponent* Component) {
  if (const UBoxComponent* Box = Cast<UBoxComponent>(Component)) {
    auto Shape = std::make_unique<btBoxShape>(ToBt(Box->BoxExtent));
    // Bullet gives convex shapes a small collision margin by default; zero keeps the box to its
    // exact extents.
    Shape->setMargin(0);
    return Shape;
  }
  if (const USphereComponent* Sphere = Cast<USphereComponent>(Component)) {
    return std::make_unique<btSphereShape>(btScalar(Sphere->SphereRadius));
  }
  if (const UCapsuleComponent* Capsule = Cast<UCapsuleComponent>(Component)) {
    const float Radius = Capsule->CapsuleRadius;
    // Bullet wants the length of the cylinder between the caps, not the full height: half height
    // 88 and radius 34 give 2 * (88 - 34) = 108. A half height below the radius gives 0, which is
    // a sphere.
    const float Cylinder = std::max(0.f, 2.f * (Capsule->CapsuleHalfHeight - Radius));
    return std::make_unique<btCapsuleShapeZ>(btScalar(Radius), btScalar(Cylinder));
  }
  if (Cast<UPlaneComponent>(Component)) {
    return std::make_unique<btStaticPlaneShape>(btVector3(0, 0, 1), btScalar(0));
  }
  if (const UHeightFieldComponent* Field = Cast<UHeightFieldComponent>(Component)) {
    if (!Field->HasHeights()) return nullptr;
    // The shape reads the component's heights in place; a new grid makes a new shape.
    auto Shape = std::make_unique<btHeightfieldTerrainShape>(
        Field->GetNumX(), Field->GetNumY(), Field->GetHeights().data(), btScalar(Field->GetMinHeight()),
        btScalar(Field->GetMaxHeight()), 2, false);
    // Bullet's grid points lie one unit apart, so X and Y are scaled by the spacing; heights are
    // already in world units and keep a scale of 1.
    Shape->setLocalScaling(btVector3(btScalar(Field->GetSpacing()), btScalar(Field->GetSpacing()), 1));
    return Shape;
  }
  return nullptr;
}

btTransform MakeShapeTransform(const UShapeComponent* Component) {
  const FTransform& T = Component->GetComponentTransform();
  FVector Offset = FVector::ZeroVector;
  if (const UHeightFieldComponent* Field = Cast<UHeightFieldComponent>(Component)) {
    // Bullet centres a height field on the middle of its height range. With heights from -100 to
    // 300 the shape must be lifted by 100 for its surface to sit at the component's heights.
    Offset = FVector(0.0, 0.0, 0.5 * (double(Field->GetMinHeight()) + Field->GetMaxHeight()));
  }
  return btTransform(ToBt(T.GetRotation()), ToBt(T.GetLocation() + T.GetRotation().RotateVector(Offset)));
}

namespace {

// Bounds are grown a little so that float rounding never drops a touching shape.
constexpr double BoundsSlack = 1.0;
// A moving shape keeps its tree bounds while it stays inside them grown by this much.
constexpr btScalar MoveMargin = btScalar(8);
// Planes reach everywhere; their bounds cover any place a query can name.
constexpr double EndlessReach = 1e30;

FBox SceneBounds(const UShapeComponent* Component) {
  if (Cast<UPlaneComponent>(Component)) return FBox(FVector(-EndlessReach), FVector(EndlessReach));
  if (const UHeightFieldComponent* Field = Cast<UHeightFieldComponent>(Component)) {
    // The box around the grid's eight corners, placed by the component's transform.
    const FTransform& T = Component->GetComponentTransform();
    FBox Box(ForceInit);
    for (int32 Corner = 0; Corner < 8; ++Corner) {
      // Each bit of Corner picks one side of an axis: 5 (binary 101) is +X, -Y, maximum height.
      const FVector Local((Corner & 1) ? Field->GetHalfSizeX() : -Field->GetHalfSizeX(),
                          (Corner & 2) ? Field->GetHalfSizeY() : -Field->GetHalfSizeY(),
                          (Corner & 4) ? Field->GetMaxHeight() : Field->GetMinHeight());
      Box += T.GetLocation() + T.GetRotation().RotateVector(Local);
    }
    // Everything below the surface is solid, so the bounds reach all the way down.
    Box.Min.Z = -EndlessReach;
    return Box.ExpandBy(BoundsSlack);
  }
  return CalcBounds(Component).ExpandBy(BoundsSlack);
}

btDbvtVolume ToVolume(const FBox& Box) { return btDbvtVolume::FromMM(ToBt(Box.Min), ToBt(Box.Max)); }

}  // namespace

FCollisionScene::~FCollisionScene() { Clear(); }

void FCollisionScene::Add(UShapeComponent* Component) {
  // A component that already has an entry, in this scene or another, is left alone; it must be
  // removed there before it can be added here.
  if (!Component || Component->SceneEntry) return;
  std::unique_lock Lock(Mutex);
  // Must run before Index is taken, since it may shrink the list and the new entry's index is the
  // list's length.
  SweepOneStale();
  auto Entry = std::make_unique<FSceneEntry>();
  Entry->Component = Component;
  Entry->Index = Num(Entries);
  Component->SceneEntry = Entry.get();
  Component->Scene = this;
  Refresh(*Entry, Component, true);
  Entries.push_back(std::move(Entry));
}

void FCollisionScene::Remove(UShapeComponent* Component) {
  if (!Component || Component->Scene != this || !Component->SceneEntry) return;
  std::unique_lock Lock(Mutex);
  RemoveAt(Component->SceneEntry->Index);
  Component->SceneEntry = nullptr;
  Component->Scene = nullptr;
}

void FCollisionScene::UpdateTransform(UShapeComponent* Component) {
  if (!Component || Component->Scene != this || !Component->SceneEntry) return;
  std::unique_lock Lock(Mutex);
  Refresh(*Component->SceneEntry, Component, false);
}

void FCollisionScene::UpdateShape(UShapeComponent* Component) {
  if (!Component || Component->Scene != this || !Component->SceneEntry) return;
  std::unique_lock Lock(Mutex);
  Refresh(*Component->SceneEntry, Component, true);
}

// Back-pointers are reset first, so that a component outliving the scene doesn't reach a freed
// entry. Calling it again is harmless.
void FCollisionScene::Clear() {
  std::unique_lock Lock(Mutex);
  for (const auto& Entry : Entries) {
    if (UShapeComponent* Component = Entry->Component.Get(true)) {
      Component->SceneEntry = nullptr;
      Component->Scene = nullptr;
    }
  }
  Entries.clear();
  Tree.clear();
}

int32 FCollisionScene::NumShapes() const {
  std::shared_lock Lock(Mutex);
  return Num(Entries);
}

// The caller holds the exclusive lock. Without bNewShape only the transform and bounds are
// renewed, so a changed size or height grid has to come through UpdateShape.
void FCollisionScene::Refresh(FSceneEntry& Entry, UShapeComponent* Component, bool bNewShape) {
  if (bNewShape) {
    Entry.Shape = MakeShape(Component);
    Entry.Key = MakeShapeKey(Component);
  }
  Entry.Transform = MakeShapeTransform(Component);
  if (!Entry.Shape) {
    // A height field without heights meets nothing until it has some.
    if (Entry.Leaf) Tree.remove(Entry.Leaf);
    Entry.Leaf = nullptr;
    return;
  }
  btDbvtVolume Volume = ToVolume(SceneBounds(Component));
  if (!Entry.Leaf) {
    // The leaf keeps the entry's address, which stays valid when the list grows or reorders
    // because the entries are held by pointer.
    Entry.Leaf = Tree.insert(Volume, &Entry);
  } else if (bNewShape) {
    // A new shape gets exact bounds, so one that shrank doesn't keep its old, larger box.
    Tree.update(Entry.Leaf, Volume);
  } else {
    // Once a move leaves the stored bounds, they are refitted with 8 units to spare on each side;
    // a following move of 5 then stays inside and leaves the tree untouched.
    Tree.update(Entry.Leaf, Volume, MoveMargin);
  }
}

// Needs the lock held and leaves the component's back-pointers to the caller. Removing index 1 of
// 5 moves entry 4 into place 1, so its Index must be rewritten or a later Remove would take out
// the wrong entry.
void FCollisionScene::RemoveAt(int32 Index) {
  if (Index < 0 || Index >= Num(Entries)) return;
  if (Entries[Index]->Leaf) Tree.remove(Entries[Index]->Leaf);
  // The last entry takes the free place, so the list stays dense.
  if (Index != Num(Entries) - 1) {
    Entries[Index] = std::move(Entries.back());
    Entries[Index]->Index = Index;
  }
  Entries.pop_back();
}

// Checks a single entry per Add, so components that vanished without Remove are dropped bit by bit
// at a constant cost. The modulo brings the cursor back into range after the list has shrunk or
// the end was passed.
void FCollisionScene::SweepOneStale() {
  if (Entries.empty()) return;
  SweepCursor = SweepCursor % Num(Entries);
  if (!Entries[SweepCursor]->Component.Get(true)) RemoveAt(SweepCursor);
  ++SweepCursor;
}

}  // namespace QD::Physics

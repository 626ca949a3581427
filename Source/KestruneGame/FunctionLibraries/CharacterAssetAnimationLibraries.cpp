/*
 * Finds, attaches and loads data that hangs on assets and actors, and reads animation sections and
 * sorts actors by distance. Tag lookups run through one path: an actor is swapped for its root
 * component, the result is cast to the asset user data interface, and the interface is asked for
 * the class wanted. Adding tags uses the same path first, so a second add finds what the first one
 * stored. The loading helpers give up when the asset manager is not initialised. Nothing is kept
 * here between calls.
 */
#include "Core/IntroSort.h"
#include "KestruneGame/Data/KestruneTagAssetUserData.h"
#include "Framework/AssetManager.h"
#include "Framework/StaticMeshComponent.h"
#include "KestruneGame/FunctionLibraries/KestruneAssetUserDataBlueprintFunctionLibrary.h"
#include "KestruneGame/FunctionLibraries/QD_ActorFunctionLibrary.h"
#include "KestruneGame/FunctionLibraries/QD_AnimationFunctionLibrary.h"
#include "KestruneGame/FunctionLibraries/QD_AssetManagerFunctionLibrary.h"
#include "KestruneGame/FunctionLibraries/QD_AssetUserDataFunctionLibrary.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "Physics/CollisionTypes.h"
#include "World/Actor.h"
#include "World/SceneComponent.h"

QD_IMPLEMENT_CLASS(UKestruneTagAssetUserData, KestruneGame) {
  R.Property("Tags", &UKestruneTagAssetUserData::Tags, CPF_Edit | CPF_BlueprintVisible);
}
QD_IMPLEMENT_CLASS(UQD_AssetUserDataFunctionLibrary, KestruneGame) {
  R.ClassFlags(CLASS_Abstract);
  const EFunctionFlags Callable = FUNC_Native | FUNC_Static | FUNC_BlueprintCallable;
  R.Function("GetAssetUserData", &UQD_AssetUserDataFunctionLibrary::GetAssetUserData, Callable, {"Object", "Class"});
  R.Function("GetAssetUserData_NoTypeEnsure", &UQD_AssetUserDataFunctionLibrary::GetAssetUserData_NoTypeEnsure,
             Callable, {"Object", "Class"});
}
QD_IMPLEMENT_CLASS(UKestruneAssetUserDataBlueprintFunctionLibrary, KestruneGame) {
  R.ClassFlags(CLASS_Abstract);
  const EFunctionFlags Callable = FUNC_Native | FUNC_Static | FUNC_BlueprintCallable;
  // GetHitTagUserData is left out of this table, so it can be called from C++ but not by name from
  // scripts.
  R.Function("GetTagAssetUserData", &UKestruneAssetUserDataBlueprintFunctionLibrary::GetTagAssetUserData, Callable,
             {"Object"});
  R.Function("AddTagAssetUserData", &UKestruneAssetUserDataBlueprintFunctionLibrary::AddTagAssetUserData, Callable,
             {"Object"});
}
QD_IMPLEMENT_CLASS(UQD_AssetManagerFunctionLibrary, KestruneGame) {
  R.ClassFlags(CLASS_Abstract);
  R.Function("GetPrimaryAssetObjectList", &UQD_AssetManagerFunctionLibrary::GetPrimaryAssetObjectList,
             FUNC_Native | FUNC_Static | FUNC_BlueprintCallable, {"PrimaryAssetType", "ObjectList"});
}
QD_IMPLEMENT_CLASS(UQD_AnimationFunctionLibrary, KestruneGame) {
  R.ClassFlags(CLASS_Abstract);
  // The two montage section helpers return TOptional and are not registered, which leaves them to
  // native callers.
  R.Function("GetAnimNotifies", &UQD_AnimationFunctionLibrary::GetAnimNotifies,
             FUNC_Native | FUNC_Static | FUNC_BlueprintCallable | FUNC_BlueprintPure, {"Animation"});
}
QD_IMPLEMENT_CLASS(UQD_ActorFunctionLibrary, KestruneGame) { R.ClassFlags(CLASS_Abstract); }

// ---- Asset user data ----

UAssetUserData* UQD_AssetUserDataFunctionLibrary::GetAssetUserData(UObject* Object, UClass* Class) {
  // The cast gives null for a null object and for one without the interface, so both end in a null
  // result, as does a null class.
  auto* Carrier = Cast<IInterface_AssetUserData>(Object);
  return Carrier && Class ? Carrier->GetAssetUserDataOfClass(Class) : nullptr;
}

UAssetUserData* UQD_AssetUserDataFunctionLibrary::GetAssetUserData_NoTypeEnsure(UObject* Object, UClass* Class) {
  return GetAssetUserData(Object, Class);
}

namespace {
// An actor stands for its root component.
UObject* TagCarrier(UObject* Object) {
  // An actor without a root component yields null here, which callers then report as "no tags"
  // rather than falling back to the actor itself.
  if (auto* Actor = Cast<AActor>(Object)) return Actor->GetRootComponent();
  return Object;
}
}  // namespace

UKestruneTagAssetUserData* UKestruneAssetUserDataBlueprintFunctionLibrary::GetTagAssetUserData(UObject* Object) {
  return Cast<UKestruneTagAssetUserData>(
      UQD_AssetUserDataFunctionLibrary::GetAssetUserData(TagCarrier(Object), UKestruneTagAssetUserData::StaticClass()));
}

UKestruneTagAssetUserData* UKestruneAssetUserDataBlueprintFunctionLibrary::AddTagAssetUserData(UObject* Object) {
  UObject* Target = TagCarrier(Object);
  auto* Carrier = Cast<IInterface_AssetUserData>(Target);
  if (!Carrier) return nullptr;
  // Makes the call repeatable: one tag object per carrier, and tags already set are kept. Target
  // is already resolved, so passing it through TagCarrier again leaves it unchanged.
  if (UKestruneTagAssetUserData* Existing = GetTagAssetUserData(Target)) return Existing;
  // The carrier is the outer, which ties the new object to the component or asset it describes;
  // RF_Transactional lets editor undo record changes to it.
  auto* UserData = NewObject<UKestruneTagAssetUserData>(Target, NAME_None, RF_Public | RF_Transactional);
  Carrier->AddAssetUserData(UserData);
  return UserData;
}

// Reads the tags of the mesh asset, not of the component or actor that was hit, so all components
// showing that mesh share one answer.
UKestruneTagAssetUserData* UKestruneAssetUserDataBlueprintFunctionLibrary::GetHitTagUserData(const FHitResult& Hit) {
  UStaticMesh* Mesh = nullptr;
  // A valid static mesh component settles the search even if it has no mesh: the result is then
  // null and the actor is not tried. The actor's first static mesh component serves only hits on
  // something else, such as a capsule.
  if (auto* Component = Cast<UStaticMeshComponent>(Hit.GetComponent()); IsValid(Component)) {
    Mesh = Component->GetStaticMesh();
  } else if (AActor* Actor = Hit.GetActor()) {
    if (auto* First = Actor->FindComponentByClass<UStaticMeshComponent>()) Mesh = First->GetStaticMesh();
  }
  return Mesh ? GetTagAssetUserData(Mesh) : nullptr;
}

// ---- Asset loading ----

void UQD_AssetManagerFunctionLibrary::AsyncLoadAssets(const TArray<FSoftObjectPath>& Assets,
                                                      const FQD_OnAssetsLoaded& Callback) {
  TArray<FSoftObjectPath> Paths;
  for (const FSoftObjectPath& Path : Assets) {
    if (!Path.IsNull()) Paths.push_back(Path);
  }
  // The callback does not run in this case, so a caller must not wait for it as the only way
  // forward.
  if (!UAssetManager::IsInitialized()) return;
  // Copied by value because the load can finish after the caller's reference has gone out of
  // scope.
  const FQD_OnAssetsLoaded Copy = Callback;
  UAssetManager::GetStreamableManager().RequestAsyncLoad(
      Paths, FStreamableDelegate::CreateLambda([Copy] { Copy.ExecuteIfBound(); }), FStreamableManager::DefaultAsyncLoadPriority,
      true);
}

bool UQD_AssetManagerFunctionLibrary::GetPrimaryAssetObjectList(FPrimaryAssetType PrimaryAssetType,
                                                                TArray<UObject*>& ObjectList) {
  ObjectList.clear();
  if (!UAssetManager::IsInitialized()) return false;
  const UAssetManager& Manager = UAssetManager::Get();
  TArray<FPrimaryAssetId> Ids;
  if (!Manager.GetPrimaryAssetIdList(PrimaryAssetType, Ids)) return false;
  for (const FPrimaryAssetId& Id : Ids) {
    // Assets that are known but not loaded have no object and are skipped, so true can come with a
    // short or even empty list. False means there was no manager or no id list for the type.
    if (UObject* Object = Manager.GetPrimaryAssetObject(Id)) ObjectList.push_back(Object);
  }
  return true;
}

// ---- Animation ----

TArray<FAnimNotifyEvent> UQD_AnimationFunctionLibrary::GetAnimNotifies(UAnimSequenceBase* Animation) {
  if (!IsValid(Animation)) return {};
  // Returned as a copy: changing the array does not change the animation.
  return Animation->Notifies;
}

TOptional<float> UQD_AnimationFunctionLibrary::GetMontageSectionLength(const UAnimMontage* Montage,
                                                                      FName MontageSectionName) {
  const int32 Index = IsValid(Montage) ? Montage->GetSectionIndex(MontageSectionName) : INDEX_NONE;
  // An empty optional marks an invalid montage or unknown section, which keeps it apart from a
  // real length of 0.
  if (Index == INDEX_NONE) return {};
  return Montage->GetSectionLength(Index);
}

TOptional<float> UQD_AnimationFunctionLibrary::GetMontageSectionStartTime(const UAnimMontage* Montage,
                                                                         FName MontageSectionName) {
  const int32 Index = IsValid(Montage) ? Montage->GetSectionIndex(MontageSectionName) : INDEX_NONE;
  if (Index == INDEX_NONE) return {};
  return Montage->CompositeSections[size_t(Index)].StartTime;
}

// ---- Actors ----

void UQD_ActorFunctionLibrary::OrderByDistance(AActor* Actor, TArray<AActor*>& Actors) {
  auto RootLocation = [](const AActor* A) {
    // A null entry or an actor without a root counts as standing at the world origin, so it is
    // sorted by that distance instead of being dropped.
    const USceneComponent* Root = A ? A->GetRootComponent() : nullptr;
    return Root ? Root->GetComponentLocation() : FVector::ZeroVector;
  };
  if (!Actor || Actors.size() < 2) return;  // without a reference every distance is 0
  const FVector From = RootLocation(Actor);
  // Nearest first. Squared distances keep the order without a square root: 3 and 5 units compare
  // as 9 and 25. Introsort is not stable, so actors at equal distance may swap places.
  QD::IntroSort(Actors, [&](const AActor* A, const AActor* B) {
    return FVector::DistSquared(From, RootLocation(A)) < FVector::DistSquared(From, RootLocation(B));
  });
}

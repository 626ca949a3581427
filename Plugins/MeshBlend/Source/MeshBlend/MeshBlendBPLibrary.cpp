/*
 * Lets scripts set, clear or disable a blend option on an actor through its tags, or on a mesh
 * through attached user data. Actor changes mark the package dirty and then ask the world's
 * activator to re-examine the actor, while mesh changes only mark the package.
 */
#include "MeshBlendBPLibrary.h"

#include "Framework/StaticMeshComponent.h"
#include "MeshBlendActivatorSubsystem.h"
#include "Object/PackageDirty.h"
#include "Object/Property.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "World/Actor.h"

QD_IMPLEMENT_CLASS(UMeshBlendBPLibrary, MeshBlend) {
  const auto Callable = FUNC_Native | FUNC_Static | FUNC_BlueprintCallable;
  QD_FUNCTION(R, SetBlendOptionOnActor, Callable, {"Actor", "NewBlendOption"});
  QD_FUNCTION(R, ClearBlendOptionFromActor, Callable, {"Actor"});
  QD_FUNCTION(R, DisableBlendOnActor, Callable, {"Actor"});
  QD_FUNCTION(R, RefreshBlendOnActor, Callable, {"Actor", "bSoftReset"});
  QD_FUNCTION(R, SetBlendUserDataOnMesh, Callable, {"Mesh", "NewBlendOption"});
  QD_FUNCTION(R, ClearBlendUserDataFromMesh, Callable, {"Mesh"});
}

namespace {
// Read at call time: the tag names are globals of another file.
const EAutoBlendOption OptionOrder[] = {EAutoBlendOption::Small, EAutoBlendOption::Medium, EAutoBlendOption::Large,
                                        EAutoBlendOption::Extra_Large, EAutoBlendOption::Disabled};

// Writes through the reflected property, as an editor would, so that observers of it see it.
void WriteTags(AActor* Actor, const TArray<FName>& NewTags) {
  if (const FProperty* Property = AActor::StaticClass()->FindPropertyByName(FName("Tags"))) {
    *Property->ContainerPtrToValuePtr<TArray<FName>>(Actor) = NewTags;
  } else {
    Actor->Tags = NewTags;
  }
}

void RefreshActor(AActor* Actor, bool bSoftReset) {
  // Does nothing for an actor whose world has no activator; the tag change itself remains.
  if (auto* Subsystem = UMeshBlendActivatorSubsystem::GetInstance(Actor)) Subsystem->RefreshActor(Actor, bSoftReset);
}

TArray<FName> WithoutOptionTags(const AActor* Actor) {
  // Works on a copy, so the actor's tags change in a single write and not once per removed option.
  TArray<FName> Tags = Actor->Tags;
  for (EAutoBlendOption Option : OptionOrder) MeshBlend::RemoveAllTags(Tags, MeshBlendTags::ForOption(Option));
  return Tags;
}
}  // namespace

void UMeshBlendBPLibrary::SetBlendOptionOnActor(AActor* Actor, EAutoBlendOption NewBlendOption) {
  // Rejects numbers beyond the last option, which a cast from a script value could produce, before
  // they reach the tag lookup.
  if (!Actor || static_cast<uint8>(NewBlendOption) > static_cast<uint8>(EAutoBlendOption::Disabled)) return;
  const FName Tag = MeshBlendTags::ForOption(NewBlendOption);
  // Setting the option it already has leaves the package unmarked and causes no refresh.
  if (Contains(Actor->Tags, Tag)) return;
  TArray<FName> Tags = WithoutOptionTags(Actor);
  Tags.push_back(Tag);
  WriteTags(Actor, Tags);
  PackageDirty::MarkPackageDirty(Actor);
  // A hard reset, so values written under the former option are zeroed before the actor is judged
  // again. It follows the tag write because eligibility is read from the tags.
  RefreshActor(Actor, false);
}

void UMeshBlendBPLibrary::ClearBlendOptionFromActor(AActor* Actor) {
  if (!Actor) return;
  // With no option of its own, the actor is judged by its components and their meshes again. That
  // differs from the Disabled option, which shuts it out regardless of them.
  WriteTags(Actor, WithoutOptionTags(Actor));
  PackageDirty::MarkPackageDirty(Actor);
  RefreshActor(Actor, false);
}

void UMeshBlendBPLibrary::DisableBlendOnActor(AActor* Actor) { SetBlendOptionOnActor(Actor, EAutoBlendOption::Disabled); }

void UMeshBlendBPLibrary::RefreshBlendOnActor(AActor* Actor, bool bSoftReset) {
  if (Actor) RefreshActor(Actor, bSoftReset);
}

void UMeshBlendBPLibrary::SetBlendUserDataOnMesh(UStaticMesh* Mesh, EAutoBlendOption NewBlendOption) {
  if (!Mesh) return;
  if (auto* Existing = Cast<UAutoBlendUserData>(Mesh->GetAssetUserDataOfClass(UAutoBlendUserData::StaticClass()))) {
    // An unchanged option returns before the mesh is marked dirty.
    if (Existing->AutoBlendOption == NewBlendOption) return;
    Existing->AutoBlendOption = NewBlendOption;
  } else {
    // The mesh is the outer, so the data belongs to it and is saved in its package. The flags make
    // it visible to other packages and let it take part in undo.
    auto* UserData = NewObject<UAutoBlendUserData>(Mesh, UAutoBlendUserData::StaticClass(), NAME_None,
                                                    EObjectFlags(RF_Public | RF_Transactional));
    UserData->AutoBlendOption = NewBlendOption;
    Mesh->AddAssetUserData(UserData);
  }
  // Actors that use the mesh aren't refreshed here; a caller who wants them re-examined must call
  // RefreshBlendOnActor for each.
  PackageDirty::MarkPackageDirty(Mesh);
}

void UMeshBlendBPLibrary::ClearBlendUserDataFromMesh(UStaticMesh* Mesh) {
  // Checked first so that a mesh without such data isn't marked dirty for nothing.
  if (!Mesh || !Mesh->GetAssetUserDataOfClass(UAutoBlendUserData::StaticClass())) return;
  Mesh->RemoveUserDataOfClass(UAutoBlendUserData::StaticClass());
  PackageDirty::MarkPackageDirty(Mesh);
}

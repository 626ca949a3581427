/*
 * Registers the blend types for reflection and answers which size class an actor or mesh asks for.
 * Tags are searched on the actor and then up its owners, while mesh user data is a separate lookup
 * that callers combine as they need. The lookups write their out parameter only when they return
 * true.
 */
#include "MeshBlendTypes.h"

#include "Framework/StaticMeshComponent.h"
#include "Object/Reflection.h"
#include "World/Actor.h"

// The numbers must equal those of EAutoBlendOption in the header.
QD_IMPLEMENT_ENUM(EAutoBlendOption, MeshBlend) {
  E.Value("Small", 0);
  E.Value("Medium", 1);
  E.Value("Large", 2);
  E.Value("Extra_Large", 3);
  E.Value("Disabled", 4);
}

QD_IMPLEMENT_CLASS(UAutoBlendUserData, MeshBlend) { QD_PROPERTY(R, AutoBlendOption, CPF_Edit | CPF_BlueprintVisible); }

QD_IMPLEMENT_STRUCT(FMeshBlendActorCheckAgainItem, MeshBlend) {
  QD_PROPERTY(R, StopCheckingAfter);
  QD_PROPERTY(R, HasBeenCheckedOnce);
}

namespace MeshBlendTags {
const FName Small("AutoBlend_Small");
const FName Medium("AutoBlend_Medium");
const FName Large("AutoBlend_Large");
const FName ExtraLarge("AutoBlend_ExtraLarge");
const FName Disabled("AutoBlend_Disabled");
const FName PooledActor("AutoBlend_PooledActor");
const FName HasPrimitiveData("AutoBlend_HasPrimitiveData");

FName ForOption(EAutoBlendOption Option) {
  switch (Option) {
    case EAutoBlendOption::Small: return Small;
    case EAutoBlendOption::Medium: return Medium;
    case EAutoBlendOption::Large: return Large;
    case EAutoBlendOption::Extra_Large: return ExtraLarge;
    case EAutoBlendOption::Disabled: return Disabled;
  }
  return NAME_None;
}
}  // namespace MeshBlendTags

namespace MeshBlend {
bool FindOptionTag(const TArray<FName>& Tags, EAutoBlendOption& OutOption) {
  // Built on the first call, since it copies the global tag names, which need to be constructed by
  // then. Table order decides, not tag order: an actor tagged Large and then Small yields Small.
  static const std::pair<FName, EAutoBlendOption> Order[] = {
      {MeshBlendTags::Disabled, EAutoBlendOption::Disabled}, {MeshBlendTags::Small, EAutoBlendOption::Small},
      {MeshBlendTags::Medium, EAutoBlendOption::Medium},     {MeshBlendTags::Large, EAutoBlendOption::Large},
      {MeshBlendTags::ExtraLarge, EAutoBlendOption::Extra_Large}};
  for (const auto& [Tag, Option] : Order) {
    if (Contains(Tags, Tag)) {
      OutOption = Option;
      return true;
    }
  }
  return false;
}

bool FindActorOption(const AActor* Actor, EAutoBlendOption& OutOption) {
  // Owner chains are short; the bound only guards against a cycle.
  for (int32 Depth = 0; Actor && Depth < 64; ++Depth, Actor = Actor->GetOwner()) {
    // The nearest tagged actor wins, so one tagged Small under an owner tagged Disabled is still
    // Small.
    if (FindOptionTag(Actor->Tags, OutOption)) return true;
  }
  return false;
}

UStaticMeshComponent* AsMeshComponent(UActorComponent* Component) { return Cast<UStaticMeshComponent>(Component); }

bool FindMeshUserDataOption(const UStaticMeshComponent* Component, EAutoBlendOption& OutOption) {
  const UStaticMesh* Mesh = Component ? Component->GetStaticMesh() : nullptr;
  if (!Mesh) return false;
  const auto* UserData = Cast<UAutoBlendUserData>(Mesh->GetAssetUserDataOfClass(UAutoBlendUserData::StaticClass()));
  // User data that exists but is no longer valid counts as none.
  if (!IsValid(UserData)) return false;
  OutOption = UserData->AutoBlendOption;
  return true;
}

bool RemoveAllTags(TArray<FName>& Tags, FName Tag) {
  const auto Before = Tags.size();
  // Keeps the remaining tags in their order; the size tells whether anything was removed.
  std::erase(Tags, Tag);
  return Tags.size() != Before;
}
}  // namespace MeshBlend

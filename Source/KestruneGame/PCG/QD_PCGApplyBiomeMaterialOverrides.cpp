/*
 * Adds three material override columns to mesh points, filled from the replacement rules of one
 * micro-biome asset. Preparation loads in two stages, first the biome asset and then the meshes
 * the points name, and returns false while a load is pending so that it is called again. The
 * request flags, load handles and override map in the context let a later call resume at the right
 * stage. Execution depends on bReady, which stays false after a preparation error, so that case
 * yields no output.
 */
#include "KestruneGame/PCG/QD_PCGApplyBiomeMaterialOverrides.h"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "Framework/StaticMeshComponent.h"
#include "KestruneGame/PCG/QD_MicroBiomeData.h"
#include "KestruneGame/PCG/QD_PCGPointNodes.h"
#include "Object/Reflection.h"
#include "PCG/PCGAttributeAccessor.h"
#include "Tags/GameplayTagsManager.h"

QD_IMPLEMENT_CLASS(UQD_PCGApplyBiomeMaterialOverrides, KestruneGame) { QD_PROPERTY(R, BiomeAttributeName, CPF_Edit); }
QD_IMPLEMENT_CLASS(UQD_PCGBiomeMaterialOverrideOptions, KestruneGame) {}

namespace {
const FString Namespace = "QD_PCGApplyBiomeMaterialOverrides";
const FName PointsLabel("Points");
const FName BiomeLabel("Biome");
// The index is the material slot: slot 0 of a mesh fills the first column.
const FName OverrideNames[3] = {"MaterialOverride0", "MaterialOverride1", "MaterialOverride2"};

using FContext = FQD_PCGApplyBiomeMaterialOverridesContext;

void Error(FPCGContext* Context, const char* Key, const FString& Text) { PCGLog::LogError(Context, NSLOCTEXT(Namespace, Key, Text)); }

// Requests the load once; true once the paths are in memory.
bool Load(FContext* Context, bool& bRequested, std::shared_ptr<FStreamableHandle>& Handle, const TArray<FSoftObjectPath>& Paths) {
  // The context has one load slot, used in turn for the biome and the meshes. The first call
  // clears it so that the second load is not mistaken for the first, then saves the new handle.
  if (!bRequested) {
    bRequested = true;
    Context->bLoadRequested = false;
    Context->LoadHandle.reset();
    const bool bLoaded = Context->RequestResourceLoad(Paths);
    Handle = Context->LoadHandle;
    return bLoaded;
  }
  // Puts this stage's own handle back before asking, so completion is judged for the right load.
  // Paths is ignored from the second call on.
  Context->LoadHandle = Handle;
  return Context->IsLoadComplete();
}

const FPCGMetadataAttribute* MeshAttribute(const UPCGPointData* Points) {
  // Gives null for a missing attribute and for one of another type, which is what lets callers use
  // std::get on its values without checking the type again.
  const FPCGMetadataAttribute* Mesh = Points && Points->ConstMetadata() ? Points->ConstMetadata()->GetConstAttribute("Mesh") : nullptr;
  return Mesh && Mesh->GetTypeId() == EPCGMetadataTypes::SoftObjectPath ? Mesh : nullptr;
}

class FQD_PCGApplyBiomeMaterialOverridesElement : public IPCGElement {
 public:
  std::unique_ptr<FPCGContext> CreateContext() const override { return std::make_unique<FContext>(); }
  bool CanExecuteOnlyOnMainThread(FPCGContext*) const override { return true; }

 protected:
  bool PrepareDataInternal(FPCGContext* InContext) const override;
  bool ExecuteInternal(FPCGContext* InContext) const override;
};

// Can run several times for one execution. The flags choose where it resumes: input checks until
// the biome load is requested, the biome stage until the mesh load is requested, and after that
// just the wait for the meshes.
bool FQD_PCGApplyBiomeMaterialOverridesElement::PrepareDataInternal(FPCGContext* InContext) const {
  auto* Context = static_cast<FContext*>(InContext);
  const auto* Settings = Context->GetInputSettings<UQD_PCGApplyBiomeMaterialOverrides>();
  if (!Settings) return true;
  const TArray<FPCGTaggedData> Points = Context->InputData.GetInputsByPin(PointsLabel);
  if (!Context->bBiomeLoadRequested) {
    // Nothing but empty point sets: nothing to prepare, and no output.
    const bool bAllEmpty = std::all_of(Points.begin(), Points.end(), [](const FPCGTaggedData& Record) {
      const auto* Data = Cast<UPCGPointData>(Record.Data.Get());
      return Data && Data->GetPoints().empty();
    });
    // The test also holds for an empty list, so a node without point inputs ends here. A record
    // that is not point data makes it fail, which leaves the error to be reported in execution.
    if (bAllEmpty) return true;
    const TArray<FPCGTaggedData> Biomes = Context->InputData.GetInputsByPin(BiomeLabel);
    if (Biomes.empty()) {
      // No biome is a valid choice: the map stays empty and execution still emits the points, with
      // empty override columns. Zero rows and a null path below are treated the same way.
      Context->bReady = true;
      return true;
    }
    const auto* Set = Biomes.size() == 1 ? Cast<UPCGParamData>(Biomes[0].Data.Get()) : nullptr;
    if (!Set) {
      Error(Context, "InvalidBiomeInput", "Expected one attribute set on the Biome pin.");
      return true;
    }
    const auto Selector = FPCGAttributePropertySelector::CreateAttributeSelector(Settings->BiomeAttributeName);
    const auto Keys = PCGAttributeAccessorHelpers::CreateConstKeys(Set, Selector);
    if (!Keys) {
      Error(Context, "InvalidBiomeMetadata", "Cannot access rows in the Biome attribute set.");
      return true;
    }
    if (Keys->GetNum() == 0) {
      Context->bReady = true;
      return true;
    }
    const FText AttributeText = FText::FromString(Settings->BiomeAttributeName.ToString());
    // More than one row is ambiguous, so it is an error, unlike zero rows. Returning without
    // setting bReady suppresses the output.
    if (Keys->GetNum() > 1) {
      PCGLog::LogError(Context, FText::Format(NSLOCTEXT(Namespace, "InvalidBiomeRowCount",
                                                        "Expected exactly one biome soft object path in attribute '{0}'."),
                                              {AttributeText}));
      return true;
    }
    const auto Accessor = PCGAttributeAccessorHelpers::CreateConstAccessor(Set, Selector);
    // The path goes into the context and not a local, because calls that resume after the load
    // skip this block and still need it.
    if (!Accessor || !Accessor->Get<FSoftObjectPath>(Context->BiomePath, 0, *Keys)) {
      PCGLog::LogError(Context, FText::Format(NSLOCTEXT(Namespace, "InvalidBiomeAttribute", "Cannot access attribute '{0}'."), {AttributeText}));
      return true;
    }
    if (Context->BiomePath.IsNull()) {
      Context->bReady = true;
      return true;
    }
  }
  if (!Context->bMeshLoadRequested) {
    // False ends this call while the asset is loading. The next call comes back to this line with
    // the flag set and just checks progress.
    if (!Load(Context, Context->bBiomeLoadRequested, Context->BiomeLoad, {Context->BiomePath})) return false;
    const auto* Biome = Cast<UPCGMicroBiomeDataCollection>(Context->BiomePath.ResolveObject());
    if (!Biome) {
      PCGLog::LogError(Context, FText::Format(NSLOCTEXT(Namespace, "InvalidBiomeAsset", "Could not load micro biome data collection '{0}'."),
                                              {FText::FromString(Context->BiomePath.ToString())}));
      return true;
    }
    for (const FQD_PCGBiomeMaterialOverride& Pair : Biome->BiomeMaterialOverrides) {
      const FSoftObjectPath Original = Pair.OriginalMaterial.ToSoftObjectPath();
      // Skipping a null original keeps null out of the map's keys, so an empty mesh slot can never
      // match a rule. A null replacement is stored and later written as an empty path.
      if (!Original.IsNull() && !Context->MaterialOverrides.contains(Original)) {
        Context->MaterialOverrides.emplace(Original, Pair.OverrideMaterial.ToSoftObjectPath());
      }
    }
  }
  TArray<FSoftObjectPath> MeshPaths;
  // Without rules no mesh needs inspecting, so the path list stays empty. It is also empty on
  // resumed calls, which is harmless because the paths were handed over with the first request.
  if (!Context->bMeshLoadRequested && !Context->MaterialOverrides.empty()) {
    for (const FPCGTaggedData& Record : Points) {
      const auto* Data = Cast<UPCGPointData>(Record.Data.Get());
      const FPCGMetadataAttribute* Mesh = MeshAttribute(Data);
      if (!Mesh || Data->GetPoints().empty()) continue;
      for (const FPCGPoint& Point : Data->GetPoints()) {
        const FSoftObjectPath Path = std::get<FSoftObjectPath>(Mesh->GetValueFromItemKey(Point.MetadataEntry));
        // Lists each mesh once, however many points use it.
        if (!Path.IsNull() && std::find(MeshPaths.begin(), MeshPaths.end(), Path) == MeshPaths.end()) MeshPaths.push_back(Path);
      }
    }
  }
  // Sets the mesh flag in the same call that built the override map, so the map is not built again
  // while the meshes load.
  if (!Load(Context, Context->bMeshLoadRequested, Context->MeshLoad, MeshPaths)) return false;
  Context->bReady = true;
  return true;
}

bool FQD_PCGApplyBiomeMaterialOverridesElement::ExecuteInternal(FPCGContext* InContext) const {
  auto* Context = static_cast<FContext*>(InContext);
  if (!Context->bReady) return true;
  for (const FPCGTaggedData& Record : Context->InputData.GetInputsByPin(PointsLabel)) {
    const auto* Input = Cast<UPCGPointData>(Record.Data.Get());
    if (!Input || !Input->ConstMetadata()) {
      Error(Context, "InvalidPoints", "Expected point data with metadata on the Points pin.");
      continue;
    }
    const FPCGMetadataAttribute* Mesh = MeshAttribute(Input);
    // A set without points may lack the attribute, since there is nothing to look up; it still
    // passes through and gains the columns.
    if (!Mesh && !Input->GetPoints().empty()) {
      Error(Context, "InvalidMeshAttribute", "Points must have a Mesh attribute of type Soft Object Path.");
      continue;
    }
    // Works on a copy with its own metadata, leaving the input as it was for other readers.
    auto* Output = Cast<UPCGPointData>(Input->DuplicateData(Context, true));
    if (!Output) continue;
    FPCGMetadataAttribute* Columns[3];
    for (int32 S = 0; S < 3; ++S) {
      // Removes a column left by an earlier node first, so neither its values nor its type
      // survive.
      Output->Metadata->DeleteAttribute(OverrideNames[S]);
      Columns[S] = Output->Metadata->CreateAttribute<FSoftObjectPath>(OverrideNames[S], FSoftObjectPath(), false, false);
    }
    // Lives for one point set and resolves each distinct mesh once, so a mesh that failed to load
    // is also warned about once per set, not once per point.
    std::unordered_map<std::string, std::array<FSoftObjectPath, 3>> Cache;
    // Entry keys below this offset belong to the parent metadata; keys from it upwards were
    // created in the copy.
    const int64 OwnFrom = Output->Metadata->GetDefaultDomain()->GetItemKeyOffset();
    for (FPCGPoint& Point : Output->GetMutablePoints()) {
      // Must come before the entry key is replaced below, because the lookup is in the input's
      // metadata, which does not know the new keys.
      const FSoftObjectPath Path = Mesh ? std::get<FSoftObjectPath>(Mesh->GetValueFromItemKey(Point.MetadataEntry)) : FSoftObjectPath();
      auto Found = Cache.find(Path.ToString());
      if (Found == Cache.end()) {
        Found = Cache.emplace(Path.ToString(), std::array<FSoftObjectPath, 3>{}).first;
        if (!Context->MaterialOverrides.empty() && !Path.IsNull()) {
          if (const auto* StaticMesh = Cast<UStaticMesh>(Path.ResolveObject())) {
            const TArray<FStaticMaterial>& Slots = StaticMesh->GetStaticMaterials();
            // Slots beyond the third are ignored, and a mesh with fewer leaves the remaining
            // columns empty. If the sole rule turns rock into snow, a mesh with slots rock and
            // grass gets snow, empty, empty.
            for (size_t S = 0; S < std::min<size_t>(Slots.size(), 3); ++S) {
              const FSoftObjectPath Material = Slots[S].MaterialInterface ? FSoftObjectPath(Slots[S].MaterialInterface.Get()) : FSoftObjectPath();
              const auto Override = Context->MaterialOverrides.find(Material);
              if (Override != Context->MaterialOverrides.end()) Found->second[S] = Override->second;
            }
          } else {
            // Just a warning, because the point is still emitted and keeps empty overrides.
            PCGLog::LogWarning(Context, FText::Format(NSLOCTEXT(Namespace, "InvalidMesh",
                                                                "Could not load static mesh '{0}'; leaving its material overrides empty."),
                                                      {FText::FromString(Path.ToString())}));
          }
        }
      }
      // Gives the point an entry of its own before writing, with the old one as parent so that its
      // other attributes are still inherited. With an offset of 10, a point at entry 4 gets a new
      // entry whose parent is 4, while one at entry 12 is left alone.
      if (Point.MetadataEntry < OwnFrom) Point.MetadataEntry = Output->Metadata->AddEntry(Point.MetadataEntry);
      for (int32 S = 0; S < 3; ++S) Columns[S]->SetValue<FSoftObjectPath>(Point.MetadataEntry, Found->second[static_cast<size_t>(S)]);
    }
    FPCGTaggedData& Out = Context->OutputData.TaggedData.emplace_back(Record);
    Out.Data = Output;
    Out.Pin = PCGPinConstants::DefaultOutputLabel;
  }
  return true;
}
}  // namespace

TArray<FString> UQD_PCGBiomeMaterialOverrideOptions::GetBiomeTags() {
  TArray<FString> Tags;
  const FGameplayTagContainer Children =
      UGameplayTagsManager::Get().RequestGameplayTagChildren(FGameplayTag::RequestGameplayTag("Biome.Data", false));
  for (const FGameplayTag& Tag : Children) Tags.push_back(Tag.GetTagName().ToString());
  // Sorts before the empty name's text is inserted, which keeps that choice at the front whatever
  // the tags are called.
  std::sort(Tags.begin(), Tags.end());
  Tags.insert(Tags.begin(), FName().ToString());
  return Tags;
}

TArray<FPCGPinProperties> UQD_PCGApplyBiomeMaterialOverrides::InputPinProperties() const {
  // Biome is declared without the required helper, matching preparation, which accepts a missing
  // set. Its two false arguments limit it to one connection and one data item.
  return {QD_PCGPointNodes::RequiredPin(PointsLabel, EPCGDataType::Point, true), FPCGPinProperties(BiomeLabel, EPCGDataType::Param, false, false)};
}
TArray<FPCGPinProperties> UQD_PCGApplyBiomeMaterialOverrides::OutputPinProperties() const {
  return {QD_PCGPointNodes::OutputPin(PCGPinConstants::DefaultOutputLabel, EPCGDataType::Point)};
}
FPCGElementPtr UQD_PCGApplyBiomeMaterialOverrides::CreateElement() const {
  return std::make_shared<FQD_PCGApplyBiomeMaterialOverridesElement>();
}

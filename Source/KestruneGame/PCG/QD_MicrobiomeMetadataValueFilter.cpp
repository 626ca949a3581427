/*
 * Filters points in two phases that share state through the context. Preparation collects the
 * names of the loaded micro-biomes' voxel metadata; execution reads the chosen name from the
 * attribute set, then compares that attribute with the other collected names on each point set.
 * Bad input is logged and the node still finishes, either with no output at all or without the
 * point set at fault.
 */
#include "KestruneGame/PCG/QD_MicrobiomeMetadataValueFilter.h"

#include <limits>

#include "KestruneGame/PCG/QD_WorldMapBlueprintFunctionLibrary.h"
#include "KestruneGame/PCG/QD_MicroBiomeData.h"
#include "KestruneGame/PCG/QD_PCGPointNodes.h"
#include "Object/Reflection.h"
#include "PCG/PCGAttributeAccessor.h"

QD_IMPLEMENT_CLASS(UQD_MicrobiomeMetadataValueFilter, KestruneGame) {}

namespace {
const FString Namespace = "QD_MicrobiomeMetadataValueFilter";
const FName PointsLabel("Points");
const FName MetadataLabel("Metadata");
const FName OutputPointsLabel("OutputPoints");

class FQD_MicrobiomeMetadataValueFilterElement : public IPCGElement {
 public:
  // Both phases cast the context to this type without a check, so the element has to create it
  // itself.
  std::unique_ptr<FPCGContext> CreateContext() const override { return std::make_unique<FQD_MicrobiomeMetadataValueFilterContext>(); }
  // Data preparation reads the asset manager: game thread. The filter itself may run anywhere.
  bool CanExecuteOnlyOnMainThread(FPCGContext* Context) const override {
    // A null context gives no phase to judge by, so it counts as main-thread work.
    return !Context || Context->CurrentPhase != EPCGExecutionPhase::Execute;
  }

 protected:
  bool PrepareDataInternal(FPCGContext* InContext) const override {
    auto* Context = static_cast<FQD_MicrobiomeMetadataValueFilterContext*>(InContext);
    // Starts from an empty list so that running preparation again cannot leave names from an
    // earlier pass.
    Context->CandidateNames.clear();
    for (const UPCGMicroBiomeDataCollection* Collection : UQD_WorldMapBlueprintFunctionLibrary::GetMicroBiomeCollections()) {
      const UObject* Metadata = Collection->MicroBiomeMetaData.Get();
      // Stores the name and not the object, so execution on another thread need not touch the
      // asset. Collections without valid metadata cannot compete.
      if (Metadata && IsValid(Metadata)) Context->CandidateNames.push_back(Metadata->GetFName());
    }
    return true;
  }
  bool ExecuteInternal(FPCGContext* InContext) const override;
};

bool FQD_MicrobiomeMetadataValueFilterElement::ExecuteInternal(FPCGContext* InContext) const {
  auto* Context = static_cast<FQD_MicrobiomeMetadataValueFilterContext*>(InContext);
  const TArray<FPCGTaggedData> Inputs = Context->InputData.GetInputsByPin(PointsLabel);
  // With no points there is nothing to filter, so the Metadata pin is not checked and no error
  // appears.
  if (Inputs.empty()) return true;
  const TArray<FPCGTaggedData> Sets = Context->InputData.GetInputsByPin(MetadataLabel);
  const auto* Set = Sets.size() == 1 ? Cast<UPCGParamData>(Sets[0].Data.Get()) : nullptr;
  if (!Set) {
    PCGLog::LogError(Context, NSLOCTEXT(Namespace, "InvalidMetadataInput", "Expected one metadata attribute set shared by all point data sets."));
    return true;
  }
  const auto Selector = FPCGAttributePropertySelector::CreateAttributeSelector("MicrobiomeMetadataName");
  const auto Accessor = PCGAttributeAccessorHelpers::CreateConstAccessor(Set, Selector);
  const auto Keys = PCGAttributeAccessorHelpers::CreateConstKeys(Set, Selector);
  FString NameText;
  // The order matters: accessor, keys and row count are tested before row 0 is read, and an empty
  // name is refused because it could not identify an attribute.
  if (!Accessor || !Keys || Keys->GetNum() == 0 || !Accessor->Get<FString>(NameText, 0, *Keys) || NameText.IsEmpty()) {
    PCGLog::LogError(Context, FText::Format(NSLOCTEXT(Namespace, "MissingMetadataName", "Failed to read a biome name from attribute '{0}'."),
                                            {FText::FromString("MicrobiomeMetadataName")}));
    return true;
  }
  const FName Own(NameText);
  for (const FPCGTaggedData& Input : Inputs) {
    const auto* Spatial = Cast<UPCGSpatialData>(Input.Data.Get());
    if (!Spatial || !Spatial->ConstMetadata()) {
      PCGLog::LogError(Context, NSLOCTEXT(Namespace, "InvalidPointInput", "Expected point data with metadata on the Points pin."));
      continue;
    }
    const UPCGPointData* Points = Spatial->ToPointData(Context);
    if (!Points) {
      PCGLog::LogError(Context, NSLOCTEXT(Namespace, "InvalidPointInput", "Expected point data with metadata on the Points pin."));
      continue;
    }
    UPCGPointData* Output = QD_PCGPointNodes::MakeOutputFrom(Context, Points);
    if (!Output) continue;
    UPCGMetadata* Metadata = Output->Metadata.Get();
    // An existing float attribute is read as it is (inherited values included); any other type
    // is replaced by a float one whose values are all 0.
    auto FloatAttribute = [Metadata](FName Name) -> const FPCGMetadataAttribute* {
      const FPCGMetadataAttribute* Found = Metadata->GetConstAttribute(Name);
      if (Found && Found->GetTypeId() == EPCGMetadataTypes::Float) return Found;
      return Metadata->CreateAttribute<float>(Name, 0.f, false, true);
    };
    // Runs before the names are listed. If the chosen attribute is missing it is created with
    // zeros, and such a set then keeps no points.
    const FPCGMetadataAttribute* OwnAttribute = FloatAttribute(Own);
    TArray<FName> Names;
    TArray<EPCGMetadataTypes> Types;
    // Takes a snapshot of the names, so replacing an attribute in the loop below does not disturb
    // the iteration.
    Metadata->GetAttributes(Names, Types);
    TArray<const FPCGMetadataAttribute*> Competitors;
    for (const FName& Name : Names) {
      // Attributes that are not named after a loaded micro-biome are ignored, and so is the chosen
      // one, which could never be strictly above itself.
      if (Name == Own || std::find(Context->CandidateNames.begin(), Context->CandidateNames.end(), Name) == Context->CandidateNames.end()) continue;
      Competitors.push_back(FloatAttribute(Name));
    }
    auto Value = [](const FPCGMetadataAttribute* Attribute, PCGMetadataEntryKey Entry) {
      const FPCGMetadataValue V = Attribute->GetValueFromItemKey(Entry);
      const float* F = std::get_if<float>(&V);
      return F ? *F : 0.f;
    };
    TArray<FPCGPoint>& Kept = Output->GetMutablePoints();
    // Walks the input points but looks up their entry keys in the output's attributes, which
    // relies on the output metadata inheriting the input's entries.
    for (const FPCGPoint& Point : Points->GetPoints()) {
      // The starting value is the smallest positive normal float, so an own value of 0 or less is
      // dropped even without competitors. With competitors at 0.2 and 0.5, an own value of 0.6 is
      // kept; if one of them is also 0.6, the tie drops the point.
      float Best = std::numeric_limits<float>::min();
      for (const FPCGMetadataAttribute* Competitor : Competitors) Best = std::max(Value(Competitor, Point.MetadataEntry), Best);
      if (Value(OwnAttribute, Point.MetadataEntry) > Best) Kept.push_back(Point);
    }
    // Copies the input record first so its other fields carry over, then swaps in the filtered
    // data and the pin. A set that lost all its points is still emitted.
    FPCGTaggedData& Record = Context->OutputData.TaggedData.emplace_back(Input);
    Record.Data = Output;
    Record.Pin = OutputPointsLabel;
  }
  return true;
}
}  // namespace

TArray<FPCGPinProperties> UQD_MicrobiomeMetadataValueFilter::InputPinProperties() const {
  // The labels must stay the ones ExecuteInternal asks for, since inputs are found by pin name.
  return {QD_PCGPointNodes::RequiredPin(PointsLabel, EPCGDataType::Point), QD_PCGPointNodes::RequiredPin(MetadataLabel, EPCGDataType::Param)};
}
TArray<FPCGPinProperties> UQD_MicrobiomeMetadataValueFilter::OutputPinProperties() const {
  return {QD_PCGPointNodes::OutputPin(OutputPointsLabel, EPCGDataType::Point)};
}
FPCGElementPtr UQD_MicrobiomeMetadataValueFilter::CreateElement() const {
  return std::make_shared<FQD_MicrobiomeMetadataValueFilterElement>();
}

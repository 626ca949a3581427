/*
 * Turns asset paths held in attribute sets into plain names, one new set for each input that has
 * data. The element reads the attribute named in the settings from a duplicate of the input,
 * parses the text as a path and writes its asset name. Pin labels are shared with the other
 * extraction nodes.
 */
#include "KestruneGame/PCG/QD_GetNameFromSoftObjectPath.h"

#include "KestruneGame/PCG/QD_PCGMicroBiomeExtraction.h"
#include "KestruneGame/PCG/QD_PCGPointNodes.h"
#include "Object/Reflection.h"
#include "PCG/PCGAttributeAccessor.h"

QD_IMPLEMENT_CLASS(UQD_GetNameFromSoftObjectPath, KestruneGame) { QD_PROPERTY(R, AttributeName, CPF_Edit); }

namespace {
class FQD_GetNameFromSoftObjectPathElement : public IPCGElement {
 public:
  bool CanExecuteOnlyOnMainThread(FPCGContext*) const override { return true; }

 protected:
  bool ExecuteInternal(FPCGContext* Context) const override {
    const auto* Settings = Context->GetInputSettings<UQD_GetNameFromSoftObjectPath>();
    if (!Settings) return true;
    const FName Attribute(Settings->AttributeName);
    for (const FPCGTaggedData& Input : Context->InputData.GetInputsByPin(QD_MicroBiomeExtraction::InputDataLabel)) {
      if (!Input.Data) continue;
      const UPCGData* Duplicate = Input.Data->DuplicateData(Context, true);
      const auto Selector = FPCGAttributePropertySelector::CreateAttributeSelector(Attribute);
      const auto Accessor = Duplicate ? PCGAttributeAccessorHelpers::CreateConstAccessor(Duplicate, Selector) : nullptr;
      const auto Keys = Duplicate ? PCGAttributeAccessorHelpers::CreateConstKeys(Duplicate, Selector) : nullptr;
      // An input without the attribute ends the run: an error naming the attribute is logged,
      // names already output stay, and later inputs are not looked at.
      if (!Accessor || !Keys) {
        PCGLog::LogError(Context, FText::FromString(Settings->AttributeName));
        return true;
      }
      FString Text;
      // Index 0 is the first row; further rows are ignored. The value is read as text and parsed
      // again, so "/Game/Trees/Oak.Oak" gives "Oak". A failed read continues with empty text
      // instead of stopping.
      if (!Accessor->Get<FString>(Text, 0, *Keys)) Text.clear();
      const FString Name = FSoftObjectPath(Text).GetAssetName();
      auto* Output = FPCGContext::NewObject_AnyThread<UPCGParamData>(Context);
      if (!Output) continue;
      // The default only answers for entries that have no value of their own; the single row added
      // next gets its value explicitly.
      FPCGMetadataAttribute* NameAttribute = Output->Metadata->CreateAttribute<FString>("Name", FString("NoNameSupplied"), false, true);
      NameAttribute->SetValue<FString>(Output->Metadata->AddEntry(), Name);
      Context->OutputData.TaggedData.push_back({Output, {}, QD_MicroBiomeExtraction::OutputDataLabel});
    }
    return true;
  }
};
}  // namespace

TArray<FPCGPinProperties> UQD_GetNameFromSoftObjectPath::InputPinProperties() const {
  return {QD_PCGPointNodes::RequiredPin(QD_MicroBiomeExtraction::InputDataLabel, EPCGDataType::Param, true)};
}
TArray<FPCGPinProperties> UQD_GetNameFromSoftObjectPath::OutputPinProperties() const {
  return {QD_PCGPointNodes::OutputPin(QD_MicroBiomeExtraction::OutputDataLabel, EPCGDataType::Param)};
}
FPCGElementPtr UQD_GetNameFromSoftObjectPath::CreateElement() const { return std::make_shared<FQD_GetNameFromSoftObjectPathElement>(); }

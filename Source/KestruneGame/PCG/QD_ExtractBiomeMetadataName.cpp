/*
 * Supplies the single-value element with the attribute name from the settings, the output label
 * and the code that writes the one row.
 */
#include "KestruneGame/PCG/QD_ExtractBiomeMetadataName.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UQD_ExtractBiomeMetadataName, KestruneGame) {
  R.Property("AttributeName", &UQD_ExtractBiomeMetadataName::AttributeName, CPF_Edit);
}

namespace {
class FQD_ExtractBiomeMetadataNameElement : public QD_MicroBiomeExtraction::FQD_MicroBiomeSingleValueElement {
 protected:
  FString GetAttributeNameSetting(const FPCGContext* Context) const override {
    return Context->GetInputSettings<UQD_ExtractBiomeMetadataName>()->AttributeName;
  }
  // Has to be the label that OutputPinProperties declares, or the data would go to a pin the node
  // does not have.
  FName GetOutputLabel() const override { return QD_MicroBiomeExtraction::OutputDataLabel; }
  void WriteValue(QD_MicroBiomeExtraction::FAttributeRowWriter& Writer, const UPCGMicroBiomeDataCollection& Data) const override {
    Writer.Define<FString>("MicrobiomeMetadataName", FString("NoNameSupplied"));
    Writer.AddRow();
    // The value is set in both cases, so a collection without metadata gives an empty string and
    // not the default defined above.
    Writer.Set<FString>("MicrobiomeMetadataName", Data.MicroBiomeMetaData ? Data.MicroBiomeMetaData->GetName() : FString());
  }
};
}  // namespace

TArray<FPCGPinProperties> UQD_ExtractBiomeMetadataName::OutputPinProperties() const {
  return QD_MicroBiomeExtraction::MakeOutputPins(QD_MicroBiomeExtraction::OutputDataLabel);
}

FPCGElementPtr UQD_ExtractBiomeMetadataName::CreateElement() const {
  return std::make_shared<FQD_ExtractBiomeMetadataNameElement>();
}

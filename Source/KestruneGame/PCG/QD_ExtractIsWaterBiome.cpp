/*
 * Supplies the single-value element with the attribute name from the settings, the output label
 * and the code that writes the collection's flag as one row.
 */
#include "KestruneGame/PCG/QD_ExtractIsWaterBiome.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UQD_ExtractIsWaterBiome, KestruneGame) {
  R.Property("AttributeName", &UQD_ExtractIsWaterBiome::AttributeName, CPF_Edit);
}

namespace {
class FQD_ExtractIsWaterBiomeElement : public QD_MicroBiomeExtraction::FQD_MicroBiomeSingleValueElement {
 protected:
  FString GetAttributeNameSetting(const FPCGContext* Context) const override {
    return Context->GetInputSettings<UQD_ExtractIsWaterBiome>()->AttributeName;
  }
  // Both this and OutputPinProperties use the node's own label in place of the shared
  // OutputDataLabel, and they have to change together.
  FName GetOutputLabel() const override { return QD_ExtractIsWaterBiome::OutputLabel; }
  void WriteValue(QD_MicroBiomeExtraction::FAttributeRowWriter& Writer, const UPCGMicroBiomeDataCollection& Data) const override {
    Writer.Define<bool>("IsWaterBiome", false);
    // The row must exist before Set, which fills the row added last.
    Writer.AddRow();
    Writer.Set<bool>("IsWaterBiome", Data.IsWaterBiome);
  }
};
}  // namespace

TArray<FPCGPinProperties> UQD_ExtractIsWaterBiome::OutputPinProperties() const {
  return QD_MicroBiomeExtraction::MakeOutputPins(QD_ExtractIsWaterBiome::OutputLabel);
}

FPCGElementPtr UQD_ExtractIsWaterBiome::CreateElement() const { return std::make_shared<FQD_ExtractIsWaterBiomeElement>(); }

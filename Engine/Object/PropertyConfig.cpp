#include "Object/PropertyConfig.h"

#include "Core/Config.h"
#include "Object/Property.h"
#include "Object/PropertyVisitor.h"

namespace {
struct FConfigValueLoader {
  void* Value;
  const FString& Section;
  const FString& ConfigName;

  bool operator()(const FArrayProperty* Array) const {
    TArray<FString> Items;
    if (GConfig->GetArray(Section, Array->GetName(), Items, ConfigName) <= 0) return false;
    FScriptArrayHelper Helper(Array, Value);
    Helper.EmptyValues();
    Helper.Resize(Num(Items));
    for (int32 I = 0; I < Num(Items); ++I) {
      Array->Inner->ImportText(Items[static_cast<std::size_t>(I)].c_str(), Helper.GetRawPtr(I));
    }
    return true;
  }
  bool operator()(const FProperty* Property) const {
    FString Text;
    if (!GConfig->GetString(Section, Property->GetName(), Text, ConfigName)) return false;
    Property->ImportText(Text.c_str(), Value);
    return true;
  }
};

struct FConfigValueSaver {
  const void* Value;
  const FString& Section;
  const FString& ConfigName;

  void operator()(const FArrayProperty* Array) const {
    FScriptArrayHelper Helper(Array, Value);
    TArray<FString> Items;
    for (int32 I = 0; I < Helper.Num(); ++I) Items.push_back(Array->Inner->ExportText_Direct(Helper.GetRawPtr(I)));
    GConfig->SetArray(Section, Array->GetName(), Items, ConfigName);
  }
  void operator()(const FProperty* Property) const {
    GConfig->SetString(Section, Property->GetName(), Property->ExportText_Direct(Value), ConfigName);
  }
};
}  // namespace

bool LoadConfigProperty(const FProperty* Property, void* Value, const FString& Section, const FString& ConfigName) {
  return VisitPropertyKind(Property, FConfigValueLoader{Value, Section, ConfigName});
}

void SaveConfigProperty(const FProperty* Property, const void* Value, const FString& Section,
                        const FString& ConfigName) {
  VisitPropertyKind(Property, FConfigValueSaver{Value, Section, ConfigName});
}

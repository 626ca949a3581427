/*
 * Moves the value of one reflected property between memory and GConfig, with the property's name
 * as the key in both directions. Each public function wraps the value's address, the section and
 * the config name in a visitor, and VisitPropertyKind calls the overload for the property's kind.
 * Arrays go through GetArray or SetArray as a list of element texts, while the remaining kinds
 * meet in ByText, which handles a single string. Both visitors must treat a kind alike, or a saved
 * value would not be in the form that loading looks for.
 */
#include "Object/PropertyConfig.h"

#include "Core/Config.h"
#include "Object/Property.h"
#include "Object/PropertyVisitor.h"

namespace {
// Section and ConfigName are held by reference, so a visitor is only for use within the call that
// made it.
struct FConfigValueLoader {
  void* Value;
  const FString& Section;
  const FString& ConfigName;

  bool operator()(const FArrayProperty* Array) const {
    TArray<FString> Items;
    // A count of zero or less ends the load before Value is touched, so the array keeps the
    // elements it had.
    if (GConfig->GetArray(Section, Array->GetName(), Items, ConfigName) <= 0) return false;
    FScriptArrayHelper Helper(Array, Value);
    // Emptying before resizing drops the old elements, so each text is imported into a fresh one
    // and not over an earlier value.
    Helper.EmptyValues();
    Helper.Resize(Num(Items));
    for (int32 I = 0; I < Num(Items); ++I) {
      Array->Inner->ImportText(Items[static_cast<std::size_t>(I)].c_str(), Helper.GetRawPtr(I));
    }
    return true;
  }
  // Every other kind is one line of its text form.
  bool operator()(const FBoolProperty* Property) const { return ByText(Property); }
  bool operator()(const FEnumProperty* Property) const { return ByText(Property); }
  bool operator()(const FNumericProperty* Property) const { return ByText(Property); }
  bool operator()(const FStrProperty* Property) const { return ByText(Property); }
  bool operator()(const FNameProperty* Property) const { return ByText(Property); }
  bool operator()(const FTextProperty* Property) const { return ByText(Property); }
  bool operator()(const FStructProperty* Property) const { return ByText(Property); }
  // Also takes the soft object and class kinds, which the dispatch passes as FSoftObjectProperty
  // and FClassProperty: with no closer overload they convert to this base.
  bool operator()(const FObjectPropertyBase* Property) const { return ByText(Property); }
  bool operator()(const FSetProperty* Property) const { return ByText(Property); }
  bool operator()(const FMapProperty* Property) const { return ByText(Property); }
  bool operator()(const FOptionalProperty* Property) const { return ByText(Property); }
  bool operator()(const FDelegateProperty* Property) const { return ByText(Property); }
  bool operator()(const FMulticastDelegateProperty* Property) const { return ByText(Property); }
  bool operator()(const FFieldPathProperty* Property) const { return ByText(Property); }
  bool operator()(const FInterfaceProperty* Property) const { return ByText(Property); }
  bool ByText(const FProperty* Property) const {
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
    // An empty array still reaches SetArray, with no items.
    GConfig->SetArray(Section, Array->GetName(), Items, ConfigName);
  }
  // Every other kind is one line of its text form.
  void operator()(const FBoolProperty* Property) const { ByText(Property); }
  void operator()(const FEnumProperty* Property) const { ByText(Property); }
  void operator()(const FNumericProperty* Property) const { ByText(Property); }
  void operator()(const FStrProperty* Property) const { ByText(Property); }
  void operator()(const FNameProperty* Property) const { ByText(Property); }
  void operator()(const FTextProperty* Property) const { ByText(Property); }
  void operator()(const FStructProperty* Property) const { ByText(Property); }
  void operator()(const FObjectPropertyBase* Property) const { ByText(Property); }
  void operator()(const FSetProperty* Property) const { ByText(Property); }
  void operator()(const FMapProperty* Property) const { ByText(Property); }
  void operator()(const FOptionalProperty* Property) const { ByText(Property); }
  void operator()(const FDelegateProperty* Property) const { ByText(Property); }
  void operator()(const FMulticastDelegateProperty* Property) const { ByText(Property); }
  void operator()(const FFieldPathProperty* Property) const { ByText(Property); }
  void operator()(const FInterfaceProperty* Property) const { ByText(Property); }
  void ByText(const FProperty* Property) const {
    GConfig->SetString(Section, Property->GetName(), Property->ExportText_Direct(Value), ConfigName);
  }
};
}  // namespace

// Value is the address of the value itself, not of the object that holds it: no property offset is
// added on the way.
bool LoadConfigProperty(const FProperty* Property, void* Value, const FString& Section, const FString& ConfigName) {
  return VisitPropertyKind(Property, FConfigValueLoader{Value, Section, ConfigName});
}

void SaveConfigProperty(const FProperty* Property, const void* Value, const FString& Section,
                        const FString& ConfigName) {
  VisitPropertyKind(Property, FConfigValueSaver{Value, Section, ConfigName});
}

#include "Object/DataAssetLoader.h"

#include <nlohmann/json.hpp>

#include "Core/FileManager.h"
#include "Core/Paths.h"
#include "Object/Class.h"
#include "Object/InstancedStruct.h"
#include "Object/PropertyVisitor.h"
#include "Object/SoftObjectPath.h"
#include "Object/UObjectGlobals.h"

DEFINE_LOG_CATEGORY_STATIC(LogDataAsset, Log, All)

using FJson = nlohmann::json;

namespace {
bool ApplyValue(const FProperty* Property, void* Value, const FJson& Json, UObject* Asset, FString& Error);

const FJson* FindMember(const FJson& Object, const FString& Name) {
  for (auto It = Object.begin(); It != Object.end(); ++It) {
    if (QD::Ascii::Equals(It.key(), Name)) return &It.value();
  }
  return nullptr;
}

UObject* MakeInstancedObject(const FObjectPropertyBase* Property, const FJson& Json, UObject* Asset, FString& Error) {
  const FJson* ClassJson = FindMember(Json, "Class");
  if (!ClassJson || !ClassJson->is_string()) return nullptr;
  UClass* Class = FindClassByPath(ClassJson->get<std::string>());
  if (!Class || (Property->PropertyClass && !Class->IsChildOf(Property->PropertyClass))) {
    Error = FString::Printf("class '%s' is not a registered %s", ClassJson->get<std::string>().c_str(),
                            Property->PropertyClass ? *Property->PropertyClass->GetName() : "class");
    return nullptr;
  }
  FName Name;
  if (const FJson* NameJson = FindMember(Json, "Name"); NameJson && NameJson->is_string()) {
    Name = FName(NameJson->get<std::string>());
  }
  UObject* Object = StaticConstructObject_Internal({Class, Asset, Name, RF_Public | RF_WasLoaded, nullptr});
  if (!Object) return nullptr;
  if (const FJson* Props = FindMember(Json, "Properties"); Props && Props->is_object()) {
    for (auto It = Props->begin(); It != Props->end(); ++It) {
      FProperty* P = Class->FindPropertyByName(FName(It.key()));
      if (!P) continue;
      if (!ApplyValue(P, P->ContainerPtrToValuePtr<void>(Object), It.value(), Asset, Error)) return nullptr;
    }
  }
  return Object;
}

FString ScalarText(const FJson& Json) {
  if (Json.is_string()) return Json.get<std::string>();
  if (Json.is_boolean()) return Json.get<bool>() ? "true" : "false";
  if (Json.is_number_integer()) return FString::FromInt(Json.get<int64>());
  if (Json.is_number()) return FString::Printf("%.17g", Json.get<double>());
  return FString();
}

// How an asset document's value reaches each kind of property.
struct FAssetValueApplier {
  void* Value;
  const FJson& Json;
  UObject* Asset;
  FString& Error;

  bool operator()(const FStructProperty* Struct) const {
    if (!Json.is_object() || !Struct->Struct) {
      Error = FString::Printf("'%s' expects an object", *Struct->GetName());
      return false;
    }
    // An instanced struct: {"StructType": "/Script/Module.Struct", "Properties": {...}}.
    if (Struct->Struct == FInstancedStruct::StaticStruct()) {
      auto* Instance = static_cast<FInstancedStruct*>(Value);
      const FJson* TypeJson = FindMember(Json, "StructType");
      UScriptStruct* Type = TypeJson && TypeJson->is_string() ? FindStructByPath(TypeJson->get<std::string>()) : nullptr;
      if (!Type) {
        Error = FString::Printf("'%s' has no known \"StructType\"", *Struct->GetName());
        return false;
      }
      Instance->InitializeAs(Type);
      if (const FJson* Props = FindMember(Json, "Properties"); Props && Props->is_object()) {
        for (auto It = Props->begin(); It != Props->end(); ++It) {
          FProperty* P = Type->FindPropertyByName(FName(It.key()));
          if (P && !ApplyValue(P, P->ContainerPtrToValuePtr<void>(Instance->GetMutableMemory()), It.value(), Asset, Error)) return false;
        }
      }
      return true;
    }
    for (auto It = Json.begin(); It != Json.end(); ++It) {
      FProperty* P = Struct->Struct->FindPropertyByName(FName(It.key()));
      if (P && !ApplyValue(P, P->ContainerPtrToValuePtr<void>(Value), It.value(), Asset, Error)) return false;
    }
    return true;
  }
  bool operator()(const FArrayProperty* Array) const {
    if (!Json.is_array()) {
      Error = FString::Printf("'%s' expects an array", *Array->GetName());
      return false;
    }
    FScriptArrayHelper Helper(Array, Value);
    Helper.EmptyValues();
    Helper.Resize(static_cast<int32>(Json.size()));
    for (std::size_t I = 0; I < Json.size(); ++I) {
      if (!ApplyValue(Array->Inner, Helper.GetRawPtr(static_cast<int32>(I)), Json[I], Asset, Error)) return false;
    }
    return true;
  }
  bool operator()(const FSetProperty* Set) const {
    if (!Json.is_array()) {
      Error = FString::Printf("'%s' expects an array", *Set->GetName());
      return false;
    }
    FScriptSetHelper Helper(Set, Value);
    Helper.EmptyElements();
    bool bOk = true;
    for (const FJson& Item : Json) {
      Helper.AddElement([&](void* Element) { bOk = bOk && ApplyValue(Set->ElementProp, Element, Item, Asset, Error); });
    }
    return bOk;
  }
  bool operator()(const FMapProperty* Map) const {
    FScriptMapHelper Helper(Map, Value);
    Helper.EmptyValues();
    bool bOk = true;
    if (Json.is_object()) {
      for (auto It = Json.begin(); It != Json.end(); ++It) {
        Helper.AddPair([&](void* K, void* V) {
          bOk = bOk && ApplyValue(Map->KeyProp, K, FJson(It.key()), Asset, Error) &&
                ApplyValue(Map->ValueProp, V, It.value(), Asset, Error);
        });
      }
    } else if (Json.is_array()) {
      for (const FJson& Pair : Json) {
        const FJson* K = Pair.is_object() ? FindMember(Pair, "Key") : nullptr;
        const FJson* V = Pair.is_object() ? FindMember(Pair, "Value") : nullptr;
        if (!K || !V) continue;
        Helper.AddPair([&](void* KB, void* VB) {
          bOk = bOk && ApplyValue(Map->KeyProp, KB, *K, Asset, Error) && ApplyValue(Map->ValueProp, VB, *V, Asset, Error);
        });
      }
    } else {
      Error = FString::Printf("'%s' expects an object or an array", *Map->GetName());
      return false;
    }
    return bOk;
  }
  bool operator()(const FOptionalProperty* Optional) const {
    if (Json.is_null()) {
      Optional->MarkUnset(Value);
      return true;
    }
    return ApplyValue(Optional->ValueProperty, Optional->MarkSetAndGetInitializedValuePointerToReplace(Value), Json,
                      Asset, Error);
  }
  // Soft references come here too: they take paths, never instanced objects.
  bool operator()(const FObjectPropertyBase* ObjectProp) const {
    if (Json.is_object() && !ObjectProp->IsA(FSoftObjectProperty::StaticClass())) {
      // No class: the object already there (a default subobject) takes the properties.
      if (UObject* Existing = ObjectProp->GetObjectPropertyValue(Value); Existing && !FindMember(Json, "Class")) {
        if (const FJson* Props = FindMember(Json, "Properties"); Props && Props->is_object()) {
          for (auto It = Props->begin(); It != Props->end(); ++It) {
            FProperty* P = Existing->GetClass()->FindPropertyByName(FName(It.key()));
            if (!P) continue;
            if (!ApplyValue(P, P->ContainerPtrToValuePtr<void>(Existing), It.value(), Asset, Error)) return false;
          }
        }
        return true;
      }
      UObject* Instanced = MakeInstancedObject(ObjectProp, Json, Asset, Error);
      if (!Instanced) {
        if (Error.empty()) Error = FString::Printf("'%s' has no valid \"Class\"", *ObjectProp->GetName());
        return false;
      }
      ObjectProp->SetObjectPropertyValue(Value, Instanced);
      return true;
    }
    if (Json.is_null()) {
      ObjectProp->SetObjectPropertyValue(Value, nullptr);
      return true;
    }
    if (!ObjectProp->ImportText(ScalarText(Json).c_str(), Value)) {
      Error = FString::Printf("'%s' does not name an object of the expected class", *ObjectProp->GetName());
      return false;
    }
    return true;
  }
  bool operator()(const FBoolProperty* Bool) const {
    if (!Json.is_boolean()) return Import(Bool);
    Bool->SetPropertyValue(Value, Json.get<bool>());
    return true;
  }
  bool operator()(const FNumericProperty* Numeric) const {
    if (!Json.is_number()) return Import(Numeric);
    if (Numeric->IsFloatingPoint()) {
      Numeric->SetFloatingPointPropertyValue(Value, Json.get<double>());
    } else if (Json.is_number_unsigned()) {
      Numeric->SetIntPropertyValue(Value, Json.get<uint64>());
    } else {
      Numeric->SetIntPropertyValue(Value, static_cast<int64>(Json.get<double>()));
    }
    return true;
  }
  bool operator()(const FEnumProperty* Property) const { return Import(Property); }
  bool operator()(const FStrProperty* Property) const { return Import(Property); }
  bool operator()(const FNameProperty* Property) const { return Import(Property); }
  bool operator()(const FTextProperty* Property) const { return Import(Property); }
  bool operator()(const FInterfaceProperty* Property) const { return Import(Property); }
  bool operator()(const FDelegateProperty* Property) const { return Import(Property); }
  bool operator()(const FMulticastDelegateProperty* Property) const { return Import(Property); }
  bool operator()(const FFieldPathProperty* Property) const { return Import(Property); }

  // Everything else reads the value's text form.
  bool Import(const FProperty* Property) const {
    if (!Property->ImportText(ScalarText(Json).c_str(), Value)) {
      Error = FString::Printf("'%s' cannot take the value %s", *Property->GetName(), Json.dump().c_str());
      return false;
    }
    return true;
  }
};

bool ApplyValue(const FProperty* Property, void* Value, const FJson& Json, UObject* Asset, FString& Error) {
  return VisitPropertyKind(Property, FAssetValueApplier{Value, Json, Asset, Error});
}

FString PackageOf(const FString& ObjectPath) {
  const std::size_t Dot = ObjectPath.find('.');
  return Dot == std::string::npos ? ObjectPath : FString(ObjectPath.substr(0, Dot));
}

FString AssetNameOf(const FString& ObjectPath) {
  const std::size_t Dot = ObjectPath.find('.');
  if (Dot != std::string::npos) return ObjectPath.substr(Dot + 1);
  const std::size_t Slash = ObjectPath.rfind('/');
  return Slash == std::string::npos ? ObjectPath : FString(ObjectPath.substr(Slash + 1));
}

bool ApplyProperties(UObject* Object, const FJson& Props, FString& Error) {
  UClass* Class = Object->GetClass();
  for (auto It = Props.begin(); It != Props.end(); ++It) {
    FProperty* P = Class->FindPropertyByName(FName(It.key()));
    if (!P) continue;
    if (!ApplyValue(P, P->ContainerPtrToValuePtr<void>(Object), It.value(), Object, Error)) return false;
  }
  return true;
}

UObject* LoadFromSoftPath(const FString& Path) { return FDataAssetLoader::LoadAsset(Path); }

struct FDocumentReaderEntry {
  FString ClassPath;
  FDataAssetLoader::FDocumentReader Reader;
};
TArray<FDocumentReaderEntry>& DocumentReaders() {
  static TArray<FDocumentReaderEntry> Readers;
  return Readers;
}
// The reader of the class or of its nearest super class that has one.
FDataAssetLoader::FDocumentReader FindDocumentReader(const UClass* Class) {
  for (const UClass* C = Class; C; C = C->GetSuperClass()) {
    const FString Path = C->GetPathName();
    for (const FDocumentReaderEntry& Entry : DocumentReaders()) {
      if (Entry.ClassPath == Path) return Entry.Reader;
    }
  }
  return nullptr;
}

struct FRegisterLoader {
  FRegisterLoader() { FSoftObjectPath::RegisterLoader(&LoadFromSoftPath); }
} GRegisterLoader;
}  // namespace

void FDataAssetLoader::RegisterDocumentReader(const FString& ClassPath, FDocumentReader Reader) {
  if (!Reader) return;
  for (FDocumentReaderEntry& Entry : DocumentReaders()) {
    if (Entry.ClassPath == ClassPath) {
      Entry.Reader = Reader;
      return;
    }
  }
  DocumentReaders().push_back({ClassPath, Reader});
}

FString FDataAssetLoader::GetContentFilename(const FString& ObjectPath) {
  const FString Package = PackageOf(ObjectPath);
  // "/Game/..." is the project's content; "/<Plugin>/..." a plug-in's own Content folder.
  FString Root;
  FString Relative;
  if (Package.StartsWith("/Game/", ESearchCase::CaseSensitive)) {
    Root = FPaths::ProjectContentDir();
    Relative = Package.Mid(6);
  } else if (Package.StartsWith("/", ESearchCase::CaseSensitive)) {
    const FString Rest = Package.Mid(1);
    const int32 Slash = Rest.Find("/");
    const FString Mount = Slash > 0 ? Rest.Left(Slash) : FString();
    if (Mount.empty() || Mount == "Script" || Mount == "Engine" || Mount == "Temp" || Mount.Contains(".")) return FString();
    Root = FPaths::ProjectPluginsDir() / Mount / "Content/";
    Relative = Rest.Mid(Slash + 1);
  } else {
    return FString();
  }
  if (Relative.empty() || Relative.Contains("..") || Relative.Contains("\\") || Relative.Contains(":") ||
      Relative.Contains("//")) {
    return FString();
  }
  FString File = Root / (Relative + ".json");
  if (!FPaths::IsUnderDirectory(File, Root)) return FString();
  return File;
}

UObject* FDataAssetLoader::LoadAsset(const FString& ObjectPath) {
  const FString Package = PackageOf(ObjectPath);
  if (UObject* Existing = StaticFindObject(nullptr, nullptr, Package + "." + AssetNameOf(ObjectPath))) return Existing;
  const FString File = GetContentFilename(ObjectPath);
  if (File.empty()) return nullptr;
  FString Text;
  if (!FFileHelper::LoadFileToString(Text, File)) return nullptr;
  FString Error;
  UObject* Asset = LoadAssetFromText(ObjectPath, Text, &Error);
  if (!Asset) UE_LOG(LogDataAsset, Warning, "Could not load data asset '%s': %s", *ObjectPath, *Error);
  return Asset;
}

bool FDataAssetLoader::ApplyPropertiesFromText(UObject* Object, const FString& PropertiesJson, FString* OutError) {
  FString Error;
  const FJson Props = FJson::parse(PropertiesJson, nullptr, /*allow_exceptions=*/false);
  bool bOk = false;
  if (!Object) {
    Error = "no object";
  } else if (Props.is_discarded() || !Props.is_object()) {
    Error = "the properties are not a JSON object";
  } else {
    bOk = ApplyProperties(Object, Props, Error);
  }
  if (OutError) *OutError = Error;
  return bOk;
}

UObject* FDataAssetLoader::LoadAssetFromText(const FString& ObjectPath, const FString& JsonText, FString* OutError) {
  FString Error;
  FJson Doc = FJson::parse(JsonText, nullptr, /*allow_exceptions=*/false);
  UObject* Result = nullptr;
  if (Doc.is_discarded() || !Doc.is_object()) {
    Error = "the document is not a JSON object";
  } else {
    const FJson* ClassJson = FindMember(Doc, "Class");
    UClass* Class = ClassJson && ClassJson->is_string() ? FindClassByPath(ClassJson->get<std::string>()) : nullptr;
    if (!Class || !Class->CanBeInstantiated()) {
      Error = "\"Class\" does not name a registered class";
    } else {
      UPackage* Package = CreatePackage(PackageOf(ObjectPath));
      UObject* Asset = StaticConstructObject_Internal(
          {Class, Package, FName(AssetNameOf(ObjectPath)), RF_Public | RF_Standalone | RF_WasLoaded, nullptr});
      if (!Asset) {
        Error = "the asset could not be created";
      } else {
        const FJson* Props = FindMember(Doc, "Properties");
        bool bOk;
        if (FDocumentReader Reader = FindDocumentReader(Class)) {
          bOk = Reader(Asset, JsonText, Error);
        } else {
          bOk = !Props || !Props->is_object() || ApplyProperties(Asset, *Props, Error);
        }
        if (bOk) {
          Asset->PostLoad();
          Result = Asset;
        } else {
          Asset->MarkAsGarbage();
        }
      }
    }
  }
  if (OutError) *OutError = Error;
  return Result;
}

/*
 * Keeps typed attribute values per row and lets one metadata build on another without copying its
 * rows. A domain hands out row keys, and an attribute maps a key to a slot in its value list. A
 * read tries the row's own value, then the parent row through the parent attribute, then the
 * default. A child domain numbers its rows after its parent's, so Initialize has to come before
 * any row is added. Rows and values have separate locks; attribute lists are changed without one.
 * The PCGMetadata functions turn values into bytes and text.
 */
#include "PCG/PCGMetadata.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UPCGMetadata, PCG) { QD_PROPERTY(R, Parent); }

// ---------------------------------------------------------------------------------------------
// Types.
// ---------------------------------------------------------------------------------------------
namespace PCGMetadata {
namespace {
// Indexed by the numeric value of EPCGMetadataTypes, so the order here must follow the enum.
// Inserting a name in the middle would shift the types after it.
const char* const TypeNames[] = {"Float",     "Double",  "Integer32", "Integer64", "Vector2",
                                 "Vector",    "Vector4", "Quaternion", "Transform", "String",
                                 "Boolean",   "Rotator", "Name",       "SoftObjectPath", "SoftClassPath"};

// Writes little-endian on every platform, so equal values give equal bytes: the int32 1 becomes 01
// 00 00 00.
template <typename T>
void AppendRaw(TArray<uint8>& Out, T Value) {
  uint8 Bytes[sizeof(T)];
  std::memcpy(Bytes, &Value, sizeof(T));
  if constexpr (std::endian::native == std::endian::big) std::reverse(Bytes, Bytes + sizeof(T));
  Out.insert(Out.end(), Bytes, Bytes + sizeof(T));
}
// A string as the engine archives one: an int32 count (length + 1), the bytes and a zero; the
// empty string is the count 0 alone. (Text here is ASCII or UTF-8 bytes, one unit each.)
void AppendText(TArray<uint8>& Out, const FString& Text) {
  if (Text.empty()) {
    AppendRaw<int32>(Out, 0);
    return;
  }
  // The count includes the closing zero: "ab" gives the count 3, two characters and a zero, 7
  // bytes in all.
  AppendRaw<int32>(Out, static_cast<int32>(Text.size() + 1));
  Out.insert(Out.end(), Text.begin(), Text.end());
  Out.push_back(0);
}
// A name: each character as a 4-byte unit, no count, no terminator.
void AppendNameText(TArray<uint8>& Out, const FString& Text) {
  // The cast to uint8 comes first because char may be signed; without it the byte E9 would widen
  // to FFFFFFE9 instead of 000000E9. "ab" takes 8 bytes.
  for (char C : Text) AppendRaw<uint32>(Out, static_cast<uint8>(C));
}
}  // namespace

const char* GetTypeName(EPCGMetadataTypes Type) {
  const size_t Index = static_cast<size_t>(Type);
  return Index < std::size(TypeNames) ? TypeNames[Index] : "Unknown";
}

// Ignores case, so "vector" finds Vector. The index in the table is the enum value, and a name not
// found gives Unknown.
EPCGMetadataTypes FindTypeByName(const FString& Name) {
  for (size_t Index = 0; Index < std::size(TypeNames); ++Index) {
    if (Name.Equals(TypeNames[Index], ESearchCase::IgnoreCase)) return static_cast<EPCGMetadataTypes>(Index);
  }
  return EPCGMetadataTypes::Unknown;
}

// Rotations and transforms start at identity rather than at zeros, which would not be a valid
// rotation. An unknown type yields a Float zero, so the type of the result can differ from the one
// asked for.
FPCGMetadataValue MakeDefaultValue(EPCGMetadataTypes Type) {
  switch (Type) {
    case EPCGMetadataTypes::Float: return 0.f;
    case EPCGMetadataTypes::Double: return 0.0;
    case EPCGMetadataTypes::Integer32: return int32(0);
    case EPCGMetadataTypes::Integer64: return int64(0);
    case EPCGMetadataTypes::Vector2: return FVector2D(0.0, 0.0);
    case EPCGMetadataTypes::Vector: return FVector(0.0, 0.0, 0.0);
    case EPCGMetadataTypes::Vector4: return FVector4();
    case EPCGMetadataTypes::Quaternion: return FQuat::Identity;
    case EPCGMetadataTypes::Transform: return FTransform::Identity;
    case EPCGMetadataTypes::String: return FString();
    case EPCGMetadataTypes::Boolean: return false;
    case EPCGMetadataTypes::Rotator: return FRotator(0.0, 0.0, 0.0);
    case EPCGMetadataTypes::Name: return FName();
    case EPCGMetadataTypes::SoftObjectPath: return FSoftObjectPath();
    case EPCGMetadataTypes::SoftClassPath: return FSoftClassPath();
    default: return 0.f;
  }
}

// The bytes carry no type tag, so a reader must know the type beforehand. The field order in each
// branch is part of the format.
void AppendValueBytes(const FPCGMetadataValue& Value, TArray<uint8>& Out) {
  std::visit(
      [&Out](const auto& V) {
        using T = std::decay_t<decltype(V)>;
        if constexpr (std::is_same_v<T, bool>) {
          // Tested before the arithmetic branch, which would also accept a bool and write it as a
          // single byte instead of four.
          AppendRaw<uint32>(Out, V ? 1u : 0u);
        } else if constexpr (std::is_arithmetic_v<T>) {
          AppendRaw(Out, V);
        } else if constexpr (std::is_same_v<T, FVector2D>) {
          AppendRaw(Out, V.X), AppendRaw(Out, V.Y);
        } else if constexpr (std::is_same_v<T, FVector>) {
          AppendRaw(Out, V.X), AppendRaw(Out, V.Y), AppendRaw(Out, V.Z);
        } else if constexpr (std::is_same_v<T, FVector4> || std::is_same_v<T, FQuat>) {
          AppendRaw(Out, V.X), AppendRaw(Out, V.Y), AppendRaw(Out, V.Z), AppendRaw(Out, V.W);
        } else if constexpr (std::is_same_v<T, FRotator>) {
          AppendRaw(Out, V.Pitch), AppendRaw(Out, V.Yaw), AppendRaw(Out, V.Roll);
        } else if constexpr (std::is_same_v<T, FTransform>) {
          // Written as rotation, location, scale.
          const FQuat Q = V.GetRotation();
          const FVector L = V.GetLocation(), S = V.GetScale3D();
          AppendRaw(Out, Q.X), AppendRaw(Out, Q.Y), AppendRaw(Out, Q.Z), AppendRaw(Out, Q.W);
          AppendRaw(Out, L.X), AppendRaw(Out, L.Y), AppendRaw(Out, L.Z);
          AppendRaw(Out, S.X), AppendRaw(Out, S.Y), AppendRaw(Out, S.Z);
        } else if constexpr (std::is_same_v<T, FString>) {
          AppendText(Out, V);
        } else if constexpr (std::is_same_v<T, FName>) {
          AppendNameText(Out, V.ToString());
        } else {
          // Soft object and class paths end up here and are written as counted text, unlike names.
          AppendText(Out, V.ToString());
        }
      },
      Value);
}

// Text for reading, not for restoring a value: nine significant digits are enough to bring back a
// float but not every double, so a third prints as 0.333333333.
FString ValueToString(const FPCGMetadataValue& Value) {
  return std::visit(
      [](const auto& V) -> FString {
        using T = std::decay_t<decltype(V)>;
        if constexpr (std::is_same_v<T, bool>) {
          return V ? "true" : "false";
        } else if constexpr (std::is_floating_point_v<T>) {
          return FString::Printf("%.9g", static_cast<double>(V));
        } else if constexpr (std::is_integral_v<T>) {
          return FString(std::to_string(V));
        } else if constexpr (std::is_same_v<T, FVector2D>) {
          return FString::Printf("%.9g,%.9g", V.X, V.Y);
        } else if constexpr (std::is_same_v<T, FVector>) {
          return FString::Printf("%.9g,%.9g,%.9g", V.X, V.Y, V.Z);
        } else if constexpr (std::is_same_v<T, FVector4> || std::is_same_v<T, FQuat>) {
          return FString::Printf("%.9g,%.9g,%.9g,%.9g", V.X, V.Y, V.Z, V.W);
        } else if constexpr (std::is_same_v<T, FRotator>) {
          return FString::Printf("%.9g,%.9g,%.9g", V.Pitch, V.Yaw, V.Roll);
        } else if constexpr (std::is_same_v<T, FTransform>) {
          const FVector L = V.GetLocation();
          // Only the location is printed, so transforms that differ in rotation or scale alone
          // give the same text.
          return FString::Printf("%.9g,%.9g,%.9g", L.X, L.Y, L.Z);
        } else if constexpr (std::is_same_v<T, FString>) {
          return V;
        } else {
          return V.ToString();
        }
      },
      Value);
}
}  // namespace PCGMetadata

// ---------------------------------------------------------------------------------------------
// Attributes.
// ---------------------------------------------------------------------------------------------
FPCGMetadataAttribute::FPCGMetadataAttribute(FPCGMetadataDomain* InDomain, FName InName, FPCGMetadataValue InDefault,
                                             bool bInAllowsInterpolation, const FPCGMetadataAttribute* InParent)
    : Name(InName),
      Domain(InDomain),
      Type(GetMetadataType(InDefault)),
      DefaultValue(std::move(InDefault)),
      bAllowsInterpolation(bInAllowsInterpolation),
      Parent(InParent && InParent->Type == Type ? InParent : nullptr) {}

// Resolves a key in steps. With an offset of 10, key 3 goes straight to the parent attribute. Key
// 12 is looked up here first; if it has no value and its parent key is 3, the parent attribute is
// asked for row 3. A negative key, or a chain without a parent attribute, ends at this attribute's
// default.
FPCGMetadataValue FPCGMetadataAttribute::GetValueFromItemKey(PCGMetadataEntryKey EntryKey) const {
  if (EntryKey >= 0) {
    if (EntryKey < Domain->ItemKeyOffset) {
      // Inherited row: the parent holds it.
      return Parent ? Parent->GetValueFromItemKey(EntryKey) : DefaultValue;
    }
    {
      // The lock covers only the lookup and the copy of the value. It is released before the
      // domain's row lock is taken and before the parent is asked, so the two locks are not
      // nested.
      std::shared_lock Guard(Lock);
      auto It = EntryToValueKey.find(EntryKey);
      if (It != EntryToValueKey.end()) return Values[static_cast<size_t>(It->second)];
    }
    const PCGMetadataEntryKey ParentKey = Domain->GetParentKey(EntryKey);
    if (ParentKey >= 0 && Parent) return Parent->GetValueFromItemKey(ParentKey);
  }
  return DefaultValue;
}

// True once a value has been stored for the row here, even one equal to the default. A value that
// is only inherited does not count.
bool FPCGMetadataAttribute::HasNonDefaultValue(PCGMetadataEntryKey EntryKey) const {
  std::shared_lock Guard(Lock);
  return EntryToValueKey.contains(EntryKey);
}

// Refuses a value of another type or a negative key and changes nothing. A row keeps its slot when
// written again: setting rows 5, 7 and 5 leaves two values, with row 5 in slot 0 and row 7 in slot
// 1.
bool FPCGMetadataAttribute::SetValue(PCGMetadataEntryKey EntryKey, FPCGMetadataValue Value) {
  if (GetMetadataType(Value) != Type || EntryKey < 0) return false;
  std::unique_lock Guard(Lock);
  auto It = EntryToValueKey.find(EntryKey);
  if (It != EntryToValueKey.end()) {
    Values[static_cast<size_t>(It->second)] = std::move(Value);
  } else {
    EntryToValueKey.emplace(EntryKey, static_cast<int64>(Values.size()));
    Values.push_back(std::move(Value));
  }
  return true;
}

// Counts stored values, not rows: rows that still read the default or a parent add nothing.
int64 FPCGMetadataAttribute::GetValueKeyCount() const {
  std::shared_lock Guard(Lock);
  return static_cast<int64>(Values.size());
}

// The source is read through its whole parent chain, so the target receives the resolved value.
// The read has finished and released its lock before the write begins, which lets source and
// target be the same attribute. A type mismatch leaves the target as it was.
void FPCGMetadataAttribute::CopyEntryValue(const FPCGMetadataAttribute& Source, PCGMetadataEntryKey SourceKey,
                                           PCGMetadataEntryKey TargetKey) {
  if (Source.Type != Type) return;
  SetValue(TargetKey, Source.GetValueFromItemKey(SourceKey));
}

// ---------------------------------------------------------------------------------------------
// Domains.
// ---------------------------------------------------------------------------------------------
const FPCGMetadataAttribute* FPCGMetadataDomain::GetConstAttribute(FName AttributeName) const {
  // An own attribute wins over the parent's. A name hidden at this level stops the search, even
  // when a domain further up has it.
  if (auto It = AttributesByName.find(AttributeName); It != AttributesByName.end()) return It->second;
  if (Parent && !HiddenParentAttributes.contains(AttributeName)) return Parent->GetConstAttribute(AttributeName);
  return nullptr;
}

// Looks only at this domain, so a child cannot change a parent's attribute through it.
FPCGMetadataAttribute* FPCGMetadataDomain::GetMutableAttribute(FName AttributeName) {
  auto It = AttributesByName.find(AttributeName);
  return It != AttributesByName.end() ? It->second : nullptr;
}

// The map holds plain pointers into the owning list, so both must be updated together. The
// attribute is destroyed here, and pointers obtained earlier become invalid.
void FPCGMetadataDomain::RemoveOwnAttribute(FName AttributeName) {
  AttributesByName.erase(AttributeName);
  std::erase_if(Attributes, [AttributeName](const auto& Attribute) { return Attribute->Name == AttributeName; });
}

// Returns null for the none name. An attribute of the same type is returned as it stands, with its
// values and its old default, unless it has a parent link that the caller wants to override. One
// of another type is replaced, and its values are lost.
FPCGMetadataAttribute* FPCGMetadataDomain::CreateAttribute(FName AttributeName, FPCGMetadataValue DefaultValue,
                                                           bool bAllowsInterpolation, bool bOverrideParent) {
  if (AttributeName.IsNone()) return nullptr;
  if (FPCGMetadataAttribute* Existing = GetMutableAttribute(AttributeName)) {
    // An inherited copy is replaced when the caller overrides the parent.
    if (Existing->GetTypeId() == GetMetadataType(DefaultValue) && !(Existing->GetParent() && bOverrideParent)) return Existing;
    RemoveOwnAttribute(AttributeName);
  }
  const FPCGMetadataAttribute* ParentAttribute = nullptr;
  if (Parent) {
    if (bOverrideParent) {
      // Hidden so that the parent's attribute does not show through if this one is deleted later.
      HiddenParentAttributes.insert(AttributeName);
    } else {
      // The attribute's constructor drops this link when the types differ. A Float placed over a
      // parent's Double then reads its own default for inherited rows.
      ParentAttribute = Parent->GetConstAttribute(AttributeName);
    }
  }
  Attributes.push_back(std::make_unique<FPCGMetadataAttribute>(this, AttributeName, std::move(DefaultValue),
                                                               bAllowsInterpolation, ParentAttribute));
  // The attribute lives in its own allocation, so this pointer stays valid while the list grows.
  AttributesByName.insert_or_assign(AttributeName, Attributes.back().get());
  return Attributes.back().get();
}

// Removing the own copy is not enough, since a lookup would then find the parent's attribute; the
// name is hidden as well. The parent itself is not touched. False when the name is neither own nor
// visible in the parent.
bool FPCGMetadataDomain::DeleteAttribute(FName AttributeName) {
  if (GetMutableAttribute(AttributeName)) {
    RemoveOwnAttribute(AttributeName);
    if (Parent) HiddenParentAttributes.insert(AttributeName);
    return true;
  }
  if (Parent && Parent->GetConstAttribute(AttributeName) && !HiddenParentAttributes.contains(AttributeName)) {
    HiddenParentAttributes.insert(AttributeName);
    return true;
  }
  return false;
}

// Fills two lists of equal length, with the type at the same index as its name. Own attributes
// come first, in creation order, then the parent's visible ones. An own name is skipped among the
// parent's, so an override shows up once and with its own type.
void FPCGMetadataDomain::GetAttributes(TArray<FName>& OutNames, TArray<EPCGMetadataTypes>& OutTypes) const {
  OutNames.clear();
  OutTypes.clear();
  for (const auto& Attribute : Attributes) {
    OutNames.push_back(Attribute->Name);
    OutTypes.push_back(Attribute->GetTypeId());
  }
  if (!Parent) return;
  TArray<FName> ParentNames;
  TArray<EPCGMetadataTypes> ParentTypes;
  Parent->GetAttributes(ParentNames, ParentTypes);
  for (size_t Index = 0; Index < ParentNames.size(); ++Index) {
    const FName Name = ParentNames[Index];
    if (HiddenParentAttributes.contains(Name) || AttributesByName.contains(Name)) {
      continue;
    }
    OutNames.push_back(Name);
    OutTypes.push_back(ParentTypes[Index]);
  }
}

// The parent entry is stored unchecked and is used when an attribute has no value for the new row.
PCGMetadataEntryKey FPCGMetadataDomain::AddEntry(PCGMetadataEntryKey ParentEntry) {
  std::unique_lock Guard(EntryLock);
  ParentKeys.push_back(ParentEntry);
  return ItemKeyOffset + static_cast<int64>(ParentKeys.size()) - 1;
}

// Reserves one unbroken range under a single lock. With an offset of 10 and two local rows, asking
// for 3 returns 12 and adds rows 12 to 14. A negative count adds none, and the key returned then
// belongs to no row yet.
PCGMetadataEntryKey FPCGMetadataDomain::AddEntries(int64 Count) {
  std::unique_lock Guard(EntryLock);
  const PCGMetadataEntryKey First = ItemKeyOffset + static_cast<int64>(ParentKeys.size());
  ParentKeys.resize(ParentKeys.size() + static_cast<size_t>(std::max<int64>(0, Count)), PCGInvalidEntryKey);
  return First;
}

// Counts the inherited rows too, which makes it the first key free for a child: an offset of 10
// and 2 local rows give 12.
int64 FPCGMetadataDomain::GetItemCountForChild() const { return ItemKeyOffset + GetLocalItemCount(); }

int64 FPCGMetadataDomain::GetLocalItemCount() const {
  std::shared_lock Guard(EntryLock);
  return static_cast<int64>(ParentKeys.size());
}

PCGMetadataEntryKey FPCGMetadataDomain::GetParentKey(PCGMetadataEntryKey EntryKey) const {
  std::shared_lock Guard(EntryLock);
  const int64 Local = EntryKey - ItemKeyOffset;
  // Inherited rows and keys past the end have no parent key in this domain.
  if (Local < 0 || Local >= static_cast<int64>(ParentKeys.size())) return PCGInvalidEntryKey;
  return ParentKeys[static_cast<size_t>(Local)];
}

// ---------------------------------------------------------------------------------------------
// Metadata.
// ---------------------------------------------------------------------------------------------
UPCGMetadata::UPCGMetadata() { Domains.push_back(std::make_unique<FPCGMetadataDomain>(this, DefaultDomainName())); }
UPCGMetadata::~UPCGMetadata() = default;

FName UPCGMetadata::DefaultDomainName() { return FName("Elements"); }
FName UPCGMetadata::DataDomainName() { return FName("Data"); }

// Links the metadata to a parent, domain by domain and matched by name. Null or the object itself
// is ignored.
void UPCGMetadata::Initialize(const UPCGMetadata* InParent) {
  if (!InParent || InParent == this) return;
  Parent = const_cast<UPCGMetadata*>(InParent);
  for (const auto& ParentDomain : InParent->Domains) {
    FPCGMetadataDomain* Domain = FindOrCreateDomain(ParentDomain->GetName());
    // Set before the attributes are created, because CreateAttribute looks up its parent link
    // through this pointer. It is a plain pointer, so the parent metadata must outlive this one.
    Domain->Parent = ParentDomain.get();
    // Taken once, at this moment. Keys are the offset plus a local index, so changing it after
    // rows exist would renumber them, and rows the parent gains later would share keys with rows
    // here.
    Domain->ItemKeyOffset = ParentDomain->GetItemCountForChild();
    // Own copies that read through, so that rows of this metadata find their parent rows.
    TArray<FName> Names;
    TArray<EPCGMetadataTypes> Types;
    ParentDomain->GetAttributes(Names, Types);
    for (FName Name : Names) {
      const FPCGMetadataAttribute* From = ParentDomain->GetConstAttribute(Name);
      Domain->CreateAttribute(Name, From->GetDefaultValue(), From->AllowsInterpolation(), false);
    }
  }
}

// Makes a copy that does not depend on the source: attributes are created without a parent link
// and values are written out in full. Without bAddEntries only the attributes are copied.
void UPCGMetadata::InitializeAsCopy(const UPCGMetadata* Source, bool bAddEntries) {
  if (!Source || Source == this) return;
  for (const auto& SourceDomain : Source->Domains) {
    FPCGMetadataDomain* Domain = FindOrCreateDomain(SourceDomain->GetName());
    TArray<FName> Names;
    TArray<EPCGMetadataTypes> Types;
    SourceDomain->GetAttributes(Names, Types);
    TArray<std::pair<const FPCGMetadataAttribute*, FPCGMetadataAttribute*>> Pairs;
    for (FName Name : Names) {
      const FPCGMetadataAttribute* From = SourceDomain->GetConstAttribute(Name);
      FPCGMetadataAttribute* To = Domain->CreateAttribute(Name, From->GetDefaultValue(), From->AllowsInterpolation(), true);
      Pairs.emplace_back(From, To);
    }
    if (!bAddEntries) continue;
    // Includes the rows the source inherited. With 10 inherited and 2 local rows, keys 0 to 11 are
    // read, and a target domain that was empty and has no parent gives its copies the same keys.
    const int64 Count = SourceDomain->GetItemCountForChild();
    for (int64 Key = 0; Key < Count; ++Key) {
      const PCGMetadataEntryKey NewKey = Domain->AddEntry();
      for (auto& [From, To] : Pairs) {
        // The attribute is null when its name was refused. The value is resolved through the
        // source's parents before it is stored.
        if (To) To->SetValue(NewKey, From->GetValueFromItemKey(Key));
      }
    }
  }
}

// A new domain goes at the end and is allocated on its own, so domain pointers given out before
// stay valid.
FPCGMetadataDomain* UPCGMetadata::FindOrCreateDomain(FName DomainName) {
  for (auto& Domain : Domains) {
    if (Domain->GetName() == DomainName) return Domain.get();
  }
  Domains.push_back(std::make_unique<FPCGMetadataDomain>(this, DomainName));
  return Domains.back().get();
}

// Gives null for an unknown name and, unlike FindOrCreateDomain, adds nothing.
const FPCGMetadataDomain* UPCGMetadata::FindDomain(FName DomainName) const {
  for (const auto& Domain : Domains) {
    if (Domain->GetName() == DomainName) return Domain.get();
  }
  return nullptr;
}

// Gives each point a row of its own with the old entry as its parent, so the old entries must be
// keys of the parent metadata and Initialize comes first. With 10 parent rows, points with entries
// 3, 3 and a negative one get 10, 11 and 12. The first two read parent row 3 until they are
// written, each without affecting the other; the third reads defaults.
void UPCGMetadata::InitializeOnSet(TArray<FPCGPoint>& Points) {
  FPCGMetadataDomain* Domain = GetDefaultDomain();
  for (FPCGPoint& Point : Points) Point.MetadataEntry = Domain->AddEntry(Point.MetadataEntry);
}

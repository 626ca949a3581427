#pragma once
// Procedural metadata: typed attributes over entries (rows). An entry may have a parent entry in
// the parent metadata; a value not set on an entry is read from its parent entry, else it is
// the attribute's default. Entry keys continue after the parent's, so a child's entry count
// includes the inherited entries. Values are stored once and entries point at them by value key.
//
// Metadata is split into domains; the default domain holds the rows (points, attribute-set
// rows), "Data" holds values of the data as a whole. Adding entries and values is safe from
// several threads at once (the domain's lock); reads may run beside other reads.

#include <memory>
#include <mutex>
#include <shared_mutex>

#include "Object/Class.h"
#include "Object/Object.h"
#include "PCG/PCGMetadataTypes.h"
#include "PCG/PCGPoint.h"

class UPCGMetadata;
class FPCGMetadataDomain;

class FPCGMetadataAttribute {
 public:
  FPCGMetadataAttribute(FPCGMetadataDomain* InDomain, FName InName, FPCGMetadataValue InDefault, bool bInAllowsInterpolation,
                        const FPCGMetadataAttribute* InParent);

  FName Name;
  EPCGMetadataTypes GetTypeId() const { return Type; }
  const FPCGMetadataValue& GetDefaultValue() const { return DefaultValue; }
  bool AllowsInterpolation() const { return bAllowsInterpolation; }
  const FPCGMetadataAttribute* GetParent() const { return Parent; }

  // The value of an entry: its own, else its parent entry's, else the default.
  FPCGMetadataValue GetValueFromItemKey(PCGMetadataEntryKey EntryKey) const;
  // Whether the entry (not its parent) has a value of its own.
  bool HasNonDefaultValue(PCGMetadataEntryKey EntryKey) const;
  // False when the value has another type than the attribute.
  bool SetValue(PCGMetadataEntryKey EntryKey, FPCGMetadataValue Value);
  template <typename T>
  bool SetValue(PCGMetadataEntryKey EntryKey, const T& Value) {
    return SetValue(EntryKey, FPCGMetadataValue(std::in_place_type<T>, Value));
  }
  // The value keys: every stored value once, in the order they were set.
  int64 GetValueKeyCount() const;
  // Copies own values of another attribute of the same type: Source entry -> this entry.
  void CopyEntryValue(const FPCGMetadataAttribute& Source, PCGMetadataEntryKey SourceKey, PCGMetadataEntryKey TargetKey);

 private:
  FPCGMetadataDomain* Domain;
  EPCGMetadataTypes Type;
  FPCGMetadataValue DefaultValue;
  bool bAllowsInterpolation;
  const FPCGMetadataAttribute* Parent;
  mutable std::shared_mutex Lock;
  TArray<FPCGMetadataValue> Values;
  TMap<PCGMetadataEntryKey, int64> EntryToValueKey;
};

class FPCGMetadataDomain {
 public:
  FPCGMetadataDomain(UPCGMetadata* InOwner, FName InName) : Owner(InOwner), Name(InName) {}
  UPCGMetadata* GetOwner() const { return Owner; }
  FName GetName() const { return Name; }

  // The attribute, or its inherited one from the parent domain; none when neither has it.
  const FPCGMetadataAttribute* GetConstAttribute(FName AttributeName) const;
  // Only an attribute of this domain (never the parent's): writing goes here.
  FPCGMetadataAttribute* GetMutableAttribute(FName AttributeName);
  bool HasAttribute(FName AttributeName) const { return GetConstAttribute(AttributeName) != nullptr; }
  // Creates the attribute. An attribute of the same name here is kept when it has the same type
  // and replaced otherwise; bOverrideParent hides the parent's attribute of that name
  // (otherwise the new attribute reads through to it).
  FPCGMetadataAttribute* CreateAttribute(FName AttributeName, FPCGMetadataValue DefaultValue, bool bAllowsInterpolation,
                                         bool bOverrideParent);
  template <typename T>
  FPCGMetadataAttribute* CreateAttribute(FName AttributeName, const T& DefaultValue, bool bAllowsInterpolation,
                                         bool bOverrideParent) {
    return CreateAttribute(AttributeName, FPCGMetadataValue(std::in_place_type<T>, DefaultValue), bAllowsInterpolation,
                           bOverrideParent);
  }
  bool DeleteAttribute(FName AttributeName);
  // Names and types of every attribute, own ones in creation order first, then inherited ones.
  void GetAttributes(TArray<FName>& OutNames, TArray<EPCGMetadataTypes>& OutTypes) const;

  // Adds an entry (ParentEntry -1 = none) and returns its key.
  PCGMetadataEntryKey AddEntry(PCGMetadataEntryKey ParentEntry = PCGInvalidEntryKey);
  // Adds Count entries without parents under one lock; returns the first key (keys follow).
  PCGMetadataEntryKey AddEntries(int64 Count);
  // Entries including the inherited ones.
  int64 GetItemCountForChild() const;
  int64 GetLocalItemCount() const;
  int64 GetItemKeyOffset() const { return ItemKeyOffset; }
  // The entry's parent entry; -1 for none and for keys this domain does not hold.
  PCGMetadataEntryKey GetParentKey(PCGMetadataEntryKey EntryKey) const;
  const FPCGMetadataDomain* GetParentDomain() const { return Parent; }

 private:
  friend class UPCGMetadata;
  friend class FPCGMetadataAttribute;
  void RemoveOwnAttribute(FName AttributeName);
  UPCGMetadata* Owner;
  FName Name;
  const FPCGMetadataDomain* Parent = nullptr;
  int64 ItemKeyOffset = 0;
  TArray<std::unique_ptr<FPCGMetadataAttribute>> Attributes;
  // Own attributes by name, so that a document of many columns loads in linear time.
  TMap<FName, FPCGMetadataAttribute*> AttributesByName;
  TSet<FName> HiddenParentAttributes;
  mutable std::shared_mutex EntryLock;
  TArray<PCGMetadataEntryKey> ParentKeys;
};

class UPCGMetadata : public UObject {
  QD_CLASS(UPCGMetadata, UObject)

  UPCGMetadata();
  ~UPCGMetadata() override;

  static FName DefaultDomainName();  // "Elements"
  static FName DataDomainName();     // "Data"

  // Makes this metadata a child of Parent: attributes read through, entry keys continue.
  // Only before anything is added.
  void Initialize(const UPCGMetadata* InParent);
  // Copies Source's attribute definitions (every domain); with bAddEntries also its rows and
  // values, as own rows of this metadata.
  void InitializeAsCopy(const UPCGMetadata* Source, bool bAddEntries);
  const UPCGMetadata* GetParent() const { return Parent.Get(); }

  FPCGMetadataDomain* GetDefaultDomain() { return Domains[0].get(); }
  const FPCGMetadataDomain* GetConstDefaultDomain() const { return Domains[0].get(); }
  // Creates the domain when asked for by a new name.
  FPCGMetadataDomain* FindOrCreateDomain(FName DomainName);
  const FPCGMetadataDomain* FindDomain(FName DomainName) const;
  const TArray<std::unique_ptr<FPCGMetadataDomain>>& GetDomains() const { return Domains; }

  // The default domain's operations.
  const FPCGMetadataAttribute* GetConstAttribute(FName Name) const { return GetConstDefaultDomain()->GetConstAttribute(Name); }
  FPCGMetadataAttribute* GetMutableAttribute(FName Name) { return GetDefaultDomain()->GetMutableAttribute(Name); }
  bool HasAttribute(FName Name) const { return GetConstAttribute(Name) != nullptr; }
  template <typename T>
  FPCGMetadataAttribute* CreateAttribute(FName Name, const T& DefaultValue, bool bAllowsInterpolation, bool bOverrideParent) {
    return GetDefaultDomain()->CreateAttribute<T>(Name, DefaultValue, bAllowsInterpolation, bOverrideParent);
  }
  FPCGMetadataAttribute* CreateAttribute(FName Name, FPCGMetadataValue DefaultValue, bool bAllowsInterpolation,
                                         bool bOverrideParent) {
    return GetDefaultDomain()->CreateAttribute(Name, std::move(DefaultValue), bAllowsInterpolation, bOverrideParent);
  }
  bool DeleteAttribute(FName Name) { return GetDefaultDomain()->DeleteAttribute(Name); }
  void GetAttributes(TArray<FName>& OutNames, TArray<EPCGMetadataTypes>& OutTypes) const {
    GetConstDefaultDomain()->GetAttributes(OutNames, OutTypes);
  }
  PCGMetadataEntryKey AddEntry(PCGMetadataEntryKey ParentEntry = PCGInvalidEntryKey) {
    return GetDefaultDomain()->AddEntry(ParentEntry);
  }
  PCGMetadataEntryKey AddEntries(int64 Count) { return GetDefaultDomain()->AddEntries(Count); }
  int64 GetItemCountForChild() const { return GetConstDefaultDomain()->GetItemCountForChild(); }
  int64 GetLocalItemCount() const { return GetConstDefaultDomain()->GetLocalItemCount(); }

  // Gives every point a new entry whose parent is its current one (or none).
  void InitializeOnSet(TArray<FPCGPoint>& Points);

 private:
  TObjectPtr<UPCGMetadata> Parent;
  TArray<std::unique_ptr<FPCGMetadataDomain>> Domains;
};

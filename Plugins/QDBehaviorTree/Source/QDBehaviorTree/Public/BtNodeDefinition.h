#pragma once
// The declaration of one behaviour-tree node. Builder operations other than adding a child
// return a new, unsealed copy and leave the receiver untouched, so a sealed declaration still
// serves as the template of variants.

#include "BtProvider.h"
#include "Object/SubclassOf.h"

class UBtGuard;
class UBtRuntimeNode;
class UBtSubtreeDefinition;

class UBtNodeDefinition : public UObject {
  QD_CLASS(UBtNodeDefinition, UObject)

  static UBtNodeDefinition* MakeNode(UClass* NodeClass, FName Label = NAME_None);
  static UBtNodeDefinition* MakeCollection(EBtNodeKind Kind, FName Label);
  static UBtNodeDefinition* MakeCall(UBtSubtreeDefinition* Subtree);
  // Kinds that accept children through the builder.
  static bool IsCollectionKind(EBtNodeKind Kind);

  // In place; none (and no change) when sealed or not a collection kind.
  UBtNodeDefinition* AddChild(UBtNodeDefinition* Child);
  UBtNodeDefinition* AddClass(UClass* ChildClass);
  // Copies.
  UBtNodeDefinition* Uninterruptible(const FString& Reason = FString()) const;
  UBtNodeDefinition* Guard(UClass* GuardClass) const;
  UBtNodeDefinition* With(FName Name, UBtProvider* Provider) const;
  UBtNodeDefinition* WithOptional(FName Name, UBtProvider* Provider) const;
  UBtNodeDefinition* Bind(UBtProvider* Parameter, UBtProvider* Value) const;

  EBtNodeKind GetKind() const { return Kind; }
  FName GetLabel() const { return Label; }
  int32 GetChildCount() const { return Num(Children); }
  UBtNodeDefinition* GetChild(int32 Index) const;
  UBtProvider* GetProvider(FName Name) const;
  bool IsSealed() const { return bSealed; }
  bool IsUninterruptible() const { return bUninterruptible; }
  FString GetProtectionReason() const { return ProtectionReason; }

  TArray<TObjectPtr<UClass>> Guards;
  TMap<FName, TObjectPtr<UBtProvider>> Inputs;
  TArray<FBtParameterBinding> Bindings;
  TObjectPtr<UBtSubtreeDefinition> SharedSubtree;
  FString ConfigurationError;
  EBtNodeKind Kind = EBtNodeKind::Invalid;
  FName Label;
  TObjectPtr<UClass> NodeClass;
  TArray<TObjectPtr<UBtNodeDefinition>> Children;
  TObjectPtr<UBtNodeDefinition> SubtreeRoot;
  bool bSealed = false;
  bool bUninterruptible = false;
  FString ProtectionReason;

 private:
  UBtNodeDefinition* Copy() const;
};

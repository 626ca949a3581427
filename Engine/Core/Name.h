#pragma once
// FName: an interned, ASCII case-insensitive name with an optional number suffix.
// "Foo_3" is stored as base "Foo" with number 4 (0 means no suffix), so "Foo_3" and "foo_3"
// compare equal while the first spelling seen is the one printed.

#include <string_view>

#include "Core/CoreTypes.h"
#include "Core/String.h"

enum EName : uint32 { NAME_None = 0 };

enum EFindName : uint8 { FNAME_Find, FNAME_Add };

class FName {
 public:
  FName() = default;
  FName(EName) {}
  FName(const char* Text, EFindName Find = FNAME_Add) : FName(std::string_view(Text ? Text : ""), Find) {}
  FName(const FString& Text, EFindName Find = FNAME_Add) : FName(std::string_view(Text), Find) {}
  FName(const std::string& Text, EFindName Find = FNAME_Add) : FName(std::string_view(Text), Find) {}
  FName(std::string_view Text, EFindName Find = FNAME_Add);
  // A base name with an explicit number (0 = none, N = suffix "_<N-1>").
  FName(const FName& Base, int32 InNumber) : Index(Base.Index), Number(InNumber) {}

  bool IsNone() const { return Index == 0 && Number == 0; }
  bool IsValid() const { return true; }
  FString ToString() const;
  void AppendString(FString& Out) const;
  FString GetPlainNameString() const;
  int32 GetNumber() const { return Number; }
  void SetNumber(int32 InNumber) { Number = InNumber; }
  uint32 GetComparisonIndex() const { return Index; }
  // Entries in the name table: what every name ever added has cost.
  static int32 GetNameTableSize();

  bool operator==(const FName& Other) const { return Index == Other.Index && Number == Other.Number; }
  bool operator!=(const FName& Other) const { return !(*this == Other); }
  bool operator==(EName) const { return IsNone(); }
  // Lexical, case-insensitive ordering (for sorted output); equality stays index based.
  bool LexicalLess(const FName& Other) const;
  int32 Compare(const FName& Other) const;

 private:
  uint32 Index = 0;   // into the name table; 0 is "None"
  int32 Number = 0;
};

inline uint32 GetTypeHash(const FName& N) { return N.GetComparisonIndex() * 31u + static_cast<uint32>(N.GetNumber()); }

template <>
struct std::hash<FName> {
  std::size_t operator()(const FName& N) const { return GetTypeHash(N); }
};

inline const FName NAME_NoneName{};

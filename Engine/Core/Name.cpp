#include "Core/Name.h"

#include <atomic>
#include <mutex>
#include <string>
#include <unordered_map>

namespace {
// Entries live in chunks that never move once made, so reading a name's text takes neither
// the lock nor a copy: the lock guards only adding entries and the folded-spelling map.
struct FNameTable {
  static constexpr uint32 ChunkBits = 12;
  static constexpr uint32 ChunkSize = 1u << ChunkBits;
  static constexpr uint32 MaxChunks = 1u << 14;  // 64M names

  std::mutex Lock;
  std::atomic<std::string*> Chunks[MaxChunks] = {};    // display spelling, first seen
  uint32 Count = 0;                                    // guarded by Lock
  std::unordered_map<std::string, uint32> ByLowerCase;  // folded spelling -> index

  FNameTable() {
    Append("None");
    ByLowerCase.emplace("none", 0);
  }

  static FNameTable& Get() {
    static FNameTable Table;
    return Table;
  }

  // Under Lock (or from the constructor).
  uint32 Append(std::string_view Text) {
    const uint32 Index = Count;
    std::string* Chunk = Chunks[Index >> ChunkBits].load(std::memory_order_relaxed);
    if (!Chunk) {
      Chunk = new std::string[ChunkSize];
      Chunks[Index >> ChunkBits].store(Chunk, std::memory_order_release);
    }
    Chunk[Index & (ChunkSize - 1)] = std::string(Text);
    ++Count;
    return Index;
  }

  bool Find(std::string_view Text, EFindName Mode, uint32& OutIndex) {
    std::string Lower(Text);
    for (char& C : Lower) C = QD::Ascii::ToLower(C);
    std::lock_guard Guard(Lock);
    auto It = ByLowerCase.find(Lower);
    if (It != ByLowerCase.end()) {
      OutIndex = It->second;
      return true;
    }
    if (Mode == FNAME_Find || Count >= MaxChunks * ChunkSize) return false;
    OutIndex = Append(Text);
    ByLowerCase.emplace(std::move(Lower), OutIndex);
    return true;
  }

  // An index comes only from an FName made after its entry was written.
  std::string_view Lookup(uint32 Index) const {
    const std::string* Chunk = Chunks[Index >> ChunkBits].load(std::memory_order_acquire);
    return Chunk[Index & (ChunkSize - 1)];
  }
};

// Splits "Base_12" into ("Base", 13). Suffixes with a leading zero (other than "0" itself)
// stay part of the base, so "Base_01" keeps its spelling when printed.
void SplitNumber(std::string_view Text, std::string_view& OutBase, int32& OutNumber) {
  OutBase = Text;
  OutNumber = 0;
  const std::size_t Us = Text.rfind('_');
  if (Us == std::string_view::npos || Us == 0 || Us + 1 >= Text.size()) return;
  std::string_view Digits = Text.substr(Us + 1);
  if (Digits.size() > 9) return;
  if (Digits.size() > 1 && Digits[0] == '0') return;
  int64 Value = 0;
  for (char C : Digits) {
    if (C < '0' || C > '9') return;
    Value = Value * 10 + (C - '0');
  }
  OutBase = Text.substr(0, Us);
  OutNumber = static_cast<int32>(Value + 1);
}
}  // namespace

FName::FName(std::string_view Text, EFindName Find) {
  if (Text.empty()) return;
  std::string_view Base;
  int32 Num = 0;
  SplitNumber(Text, Base, Num);
  uint32 Found = 0;
  if (!FNameTable::Get().Find(Base, Find, Found)) return;
  Index = Found;
  Number = Num;
}

int32 FName::GetNameTableSize() {
  FNameTable& Table = FNameTable::Get();
  std::lock_guard Guard(Table.Lock);
  return static_cast<int32>(Table.Count);
}

FString FName::GetPlainNameString() const { return FString(FNameTable::Get().Lookup(Index)); }

void FName::AppendString(FString& Out) const {
  Out += FNameTable::Get().Lookup(Index);
  if (Number != 0) {
    Out += '_';
    Out += std::to_string(Number - 1);
  }
}

FString FName::ToString() const {
  FString Out;
  AppendString(Out);
  return Out;
}

int32 FName::Compare(const FName& Other) const {
  if (Index != Other.Index) {
    const FNameTable& Table = FNameTable::Get();
    const int C = QD::Ascii::Compare(Table.Lookup(Index), Table.Lookup(Other.Index));
    if (C != 0) return C;
  }
  return Number - Other.Number;
}

bool FName::LexicalLess(const FName& Other) const { return Compare(Other) < 0; }

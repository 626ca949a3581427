#include "Core/Guid.h"

#include <array>
#include <bit>
#include <chrono>
#include <cstring>
#include <mutex>
#include <random>

#include "Core/Hash.h"

namespace {
// --- generator ---------------------------------------------------------------------------------

uint64 SplitMix64(uint64& State) {
  uint64 Z = (State += 0x9E3779B97F4A7C15ull);
  Z = (Z ^ (Z >> 30)) * 0xBF58476D1CE4E5B9ull;
  Z = (Z ^ (Z >> 27)) * 0x94D049BB133111EBull;
  return Z ^ (Z >> 31);
}

struct FGuidGenerator {
  std::mutex Mutex;
  uint64 State = 0;
  bool bSeeded = false;

  void EnsureSeeded() {
    if (bSeeded) return;
    std::random_device Device;
    const uint64 Entropy = (uint64(Device()) << 32) ^ uint64(Device());
    const uint64 Clock = static_cast<uint64>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
    State = Entropy ^ (Clock * 0x9E3779B97F4A7C15ull);
    bSeeded = true;
  }
};

FGuidGenerator& Generator() {
  static FGuidGenerator Instance;
  return Instance;
}

// --- text forms --------------------------------------------------------------------------------
// Each form is a pattern where 'H' stands for one hex digit. In every form the digits, read in
// order, are the 32 digits of A, B, C and D, so one reader serves them all.

constexpr std::string_view PatternDigits = "HHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHH";
constexpr std::string_view PatternHyphens = "HHHHHHHH-HHHH-HHHH-HHHH-HHHHHHHHHHHH";
constexpr std::string_view PatternBraces = "{HHHHHHHH-HHHH-HHHH-HHHH-HHHHHHHHHHHH}";
constexpr std::string_view PatternParentheses = "(HHHHHHHH-HHHH-HHHH-HHHH-HHHHHHHHHHHH)";
constexpr std::string_view PatternUniqueObject = "HHHHHHHH-HHHHHHHH-HHHHHHHH-HHHHHHHH";
constexpr std::string_view PatternHexValues =
    "{0xHHHHHHHH,0xHHHH,0xHHHH,{0xHH,0xHH,0xHH,0xHH,0xHH,0xHH,0xHH,0xHH}}";

std::string_view PatternFor(EGuidFormats Format) {
  switch (Format) {
    case EGuidFormats::Digits:
    case EGuidFormats::DigitsLower: return PatternDigits;
    case EGuidFormats::DigitsWithHyphens:
    case EGuidFormats::DigitsWithHyphensLower: return PatternHyphens;
    case EGuidFormats::DigitsWithHyphensInBraces: return PatternBraces;
    case EGuidFormats::DigitsWithHyphensInParentheses: return PatternParentheses;
    case EGuidFormats::HexValuesInBraces: return PatternHexValues;
    case EGuidFormats::UniqueObjectGuid: return PatternUniqueObject;
  }
  return PatternDigits;
}

constexpr std::array<int8, 256> MakeHexTable() {
  std::array<int8, 256> Table{};
  for (int32 C = 0; C < 256; ++C) {
    Table[static_cast<std::size_t>(C)] = C >= '0' && C <= '9'   ? static_cast<int8>(C - '0')
                                         : C >= 'a' && C <= 'f' ? static_cast<int8>(C - 'a' + 10)
                                         : C >= 'A' && C <= 'F' ? static_cast<int8>(C - 'A' + 10)
                                                                : int8(-1);
  }
  return Table;
}
constexpr std::array<int8, 256> HexTable = MakeHexTable();

int HexValue(char C) { return HexTable[static_cast<uint8>(C)]; }

// Eight hex digits at Text as one word, the first digit highest; false when any is not one.
// All eight bytes are checked and converted at once (the first in the lowest byte).
static_assert(std::endian::native == std::endian::little);
bool ReadEightDigits(const char* Text, uint32& Out) {
  constexpr uint64 Ones = 0x0101010101010101ull;
  constexpr uint64 Highs = Ones * 0x80;
  uint64 X;
  std::memcpy(&X, Text, 8);
  if (X & Highs) return false;
  // With every byte below 0x80, adding 0x80 - K sets a byte's high bit exactly when it is at
  // least K, without carrying into the next byte.
  const auto AtLeast = [](uint64 V, uint64 K) { return (V + Ones * (0x80 - K)) & Highs; };
  const uint64 Digit = AtLeast(X, '0') & ~AtLeast(X, '9' + 1);
  const uint64 Lower = X | (Ones * 0x20);
  const uint64 Letter = AtLeast(Lower, 'a') & ~AtLeast(Lower, 'f' + 1);
  if ((Digit | Letter) != Highs) return false;
  // A digit's value is its low four bits; a letter's is nine more.
  const uint64 Nibbles = (X & (Ones * 0x0F)) + (Letter >> 7) * 9;
  // The first character is the lowest byte: pair the nibbles, then the bytes.
  const uint64 Pairs = ((Nibbles & 0x000F000F000F000Full) << 4) | ((Nibbles >> 8) & 0x000F000F000F000Full);
  const uint64 Quads = (Pairs | (Pairs >> 8)) & 0x0000FFFF0000FFFFull;
  const uint32 Bytes = static_cast<uint32>(Quads | (Quads >> 16));
  Out = __builtin_bswap32(Bytes);
  return true;
}

// The 32-digit form, which saves hold by the ten thousand, without walking a pattern.
bool ReadDigits(std::string_view Text, FGuid& OutGuid) {
  uint32 Words[4];
  for (std::size_t W = 0; W < 4; ++W) {
    if (!ReadEightDigits(Text.data() + W * 8, Words[W])) return false;
  }
  OutGuid = FGuid(Words[0], Words[1], Words[2], Words[3]);
  return true;
}

bool ReadPattern(std::string_view Text, std::string_view Pattern, FGuid& OutGuid) {
  if (Text.size() != Pattern.size()) return false;
  uint32 Words[4] = {0, 0, 0, 0};
  int DigitIndex = 0;
  for (std::size_t I = 0; I < Pattern.size(); ++I) {
    if (Pattern[I] == 'H') {
      const int Value = HexValue(Text[I]);
      if (Value < 0) return false;
      Words[DigitIndex / 8] = (Words[DigitIndex / 8] << 4) | uint32(Value);
      ++DigitIndex;
    } else if (QD::Ascii::ToLower(Text[I]) != Pattern[I]) {
      return false;
    }
  }
  OutGuid = FGuid(Words[0], Words[1], Words[2], Words[3]);
  return true;
}

uint64 Rotate64(uint64 V, int Shift) { return (V >> Shift) | (V << (64 - Shift)); }

// CityHash64 of exactly 16 bytes (the published algorithm's 8-to-16-byte path), given as their
// two little-endian 64-bit words.
uint64 CityHash64Of16(uint64 First, uint64 Second) {
  constexpr uint64 K2 = 0x9ae16a3b2f90404full;
  const uint64 Mul = K2 + 16 * 2;
  const uint64 A = First + K2;
  const uint64 B = Second;
  const uint64 C = Rotate64(B, 37) * Mul + A;
  const uint64 D = (Rotate64(A, 25) + B) * Mul;
  uint64 X = (C ^ D) * Mul;
  X ^= (X >> 47);
  uint64 Y = (D ^ X) * Mul;
  Y ^= (Y >> 47);
  return Y * Mul;
}
}  // namespace

FGuid FGuid::NewGuid() {
  FGuidGenerator& Gen = Generator();
  std::lock_guard<std::mutex> Lock(Gen.Mutex);
  Gen.EnsureSeeded();
  FGuid Result;
  do {
    const uint64 High = SplitMix64(Gen.State);
    const uint64 Low = SplitMix64(Gen.State);
    Result = FGuid(uint32(High >> 32), uint32(High), uint32(Low >> 32), uint32(Low));
  } while (!Result.IsValid());
  return Result;
}

void FGuid::SeedNewGuidGenerator(uint64 Seed) {
  FGuidGenerator& Gen = Generator();
  std::lock_guard<std::mutex> Lock(Gen.Mutex);
  Gen.State = Seed;
  Gen.bSeeded = true;
}

FGuid FGuid::NewDeterministicGuid(std::string_view ObjectPath, uint64 Seed) {
  uint8 SeedBytes[8];
  for (int I = 0; I < 8; ++I) SeedBytes[I] = static_cast<uint8>(Seed >> (8 * I));
  FMD5 Md5;
  Md5.Update(SeedBytes, sizeof(SeedBytes));
  Md5.Update(ObjectPath);
  uint8 Digest[16];
  Md5.Final(Digest);
  uint32 Words[4];
  for (int W = 0; W < 4; ++W) {
    Words[W] = uint32(Digest[4 * W]) | (uint32(Digest[4 * W + 1]) << 8) | (uint32(Digest[4 * W + 2]) << 16) |
               (uint32(Digest[4 * W + 3]) << 24);
  }
  FGuid Result(Words[0], Words[1], Words[2], Words[3]);
  if (!Result.IsValid()) Result.D = 1;
  return Result;
}

uint32& FGuid::operator[](int32 Index) {
  switch (Index) {
    case 0: return A;
    case 1: return B;
    case 2: return C;
    default: return D;
  }
}

uint32 FGuid::operator[](int32 Index) const {
  switch (Index) {
    case 0: return A;
    case 1: return B;
    case 2: return C;
    default: return D;
  }
}

namespace {
// Thirty-two hex digits of the four words, without a format pass (saves write many).
FString HexDigits(const FGuid& Guid, const char* Digits) {
  FString Out(32, '0');
  const uint32 Words[4] = {Guid.A, Guid.B, Guid.C, Guid.D};
  for (int32 W = 0; W < 4; ++W) {
    for (int32 N = 0; N < 8; ++N) Out[static_cast<std::size_t>(W * 8 + N)] = Digits[(Words[W] >> (28 - 4 * N)) & 0xF];
  }
  return Out;
}
}  // namespace

FString FGuid::ToString(EGuidFormats Format) const {
  switch (Format) {
    case EGuidFormats::DigitsLower: return HexDigits(*this, "0123456789abcdef");
    case EGuidFormats::DigitsWithHyphens:
      return FString::Printf("%08X-%04X-%04X-%04X-%04X%08X", A, B >> 16, B & 0xFFFF, C >> 16, C & 0xFFFF, D);
    case EGuidFormats::DigitsWithHyphensLower:
      return FString::Printf("%08x-%04x-%04x-%04x-%04x%08x", A, B >> 16, B & 0xFFFF, C >> 16, C & 0xFFFF, D);
    case EGuidFormats::DigitsWithHyphensInBraces:
      return FString::Printf("{%08X-%04X-%04X-%04X-%04X%08X}", A, B >> 16, B & 0xFFFF, C >> 16, C & 0xFFFF, D);
    case EGuidFormats::DigitsWithHyphensInParentheses:
      return FString::Printf("(%08X-%04X-%04X-%04X-%04X%08X)", A, B >> 16, B & 0xFFFF, C >> 16, C & 0xFFFF, D);
    case EGuidFormats::HexValuesInBraces:
      return FString::Printf("{0x%08X,0x%04X,0x%04X,{0x%02X,0x%02X,0x%02X,0x%02X,0x%02X,0x%02X,0x%02X,0x%02X}}", A,
                             B >> 16, B & 0xFFFF, C >> 24, (C >> 16) & 0xFF, (C >> 8) & 0xFF, C & 0xFF, D >> 24,
                             (D >> 16) & 0xFF, (D >> 8) & 0xFF, D & 0xFF);
    case EGuidFormats::UniqueObjectGuid: return FString::Printf("%08X-%08X-%08X-%08X", A, B, C, D);
    case EGuidFormats::Digits: break;
  }
  return HexDigits(*this, "0123456789ABCDEF");
}

bool FGuid::ParseExact(std::string_view Text, EGuidFormats Format, FGuid& OutGuid) {
  return ReadPattern(Text, PatternFor(Format), OutGuid);
}

bool FGuid::Parse(std::string_view Text, FGuid& OutGuid) {
  // Only the digits form has 32 characters.
  if (Text.size() == PatternDigits.size()) return ReadDigits(Text, OutGuid);
  for (std::string_view Pattern : {PatternDigits, PatternHyphens, PatternBraces, PatternParentheses,
                                   PatternUniqueObject, PatternHexValues}) {
    if (ReadPattern(Text, Pattern, OutGuid)) return true;
  }
  return false;
}

FGuid FGuid::FromString(std::string_view Text) {
  FGuid Result;
  if (!Parse(Text, Result)) return FGuid();
  return Result;
}

uint32 GetTypeHash(const FGuid& Guid) {
  // The two little-endian 64-bit reads of the bytes, taken from the words directly.
  return static_cast<uint32>(CityHash64Of16(uint64(Guid.A) | (uint64(Guid.B) << 32), uint64(Guid.C) | (uint64(Guid.D) << 32)));
}

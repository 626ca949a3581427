/*
 * Implements comparing, searching, slicing and number parsing over bytes, so positions and lengths
 * count bytes, not characters. Comparisons that ignore case go through QD::Ascii, whose functions
 * all fold with the same ToLower. Contains and Split reach FindImpl through Find, while Replace
 * calls it directly; the chopping methods rest on Left and Right, which clamp counts instead of
 * failing. Methods that change text return a new string and leave the source as it was.
 */
#include "Core/String.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace QD::Ascii {
bool Equals(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (std::size_t I = 0; I < A.size(); ++I) {
    if (ToLower(A[I]) != ToLower(B[I])) return false;
  }
  return true;
}

// Where one text is the start of the other, the shorter comes first: "ab" sorts before "ABC".
int Compare(std::string_view A, std::string_view B) {
  const std::size_t N = std::min(A.size(), B.size());
  for (std::size_t I = 0; I < N; ++I) {
    // Compared as unsigned, so bytes from 128 up sort after ASCII whether or not char is signed.
    const unsigned char CA = static_cast<unsigned char>(ToLower(A[I]));
    const unsigned char CB = static_cast<unsigned char>(ToLower(B[I]));
    if (CA != CB) return CA < CB ? -1 : 1;
  }
  if (A.size() == B.size()) return 0;
  return A.size() < B.size() ? -1 : 1;
}

// Folds as Equals does, so texts that Equals calls equal share a hash, which hashed lookup depends
// on.
uint32 Hash(std::string_view Text) {
  // FNV-1a over the lower-cased bytes.
  uint32 H = 2166136261u;
  for (char C : Text) {
    H ^= static_cast<unsigned char>(ToLower(C));
    H *= 16777619u;
  }
  return H;
}
}  // namespace QD::Ascii

namespace {
std::size_t FindImpl(std::string_view Hay, std::string_view Needle, ESearchCase Case, bool bFromEnd,
                     std::size_t Start) {
  // Also keeps the unsigned subtraction below from wrapping.
  if (Needle.size() > Hay.size()) return std::string::npos;
  const std::size_t Last = Hay.size() - Needle.size();
  auto MatchAt = [&](std::size_t Pos) {
    std::string_view Part = Hay.substr(Pos, Needle.size());
    return Case == ESearchCase::CaseSensitive ? Part == Needle : QD::Ascii::Equals(Part, Needle);
  };
  if (!bFromEnd) {
    for (std::size_t Pos = Start; Pos <= Last; ++Pos) {
      if (MatchAt(Pos)) return Pos;
    }
  } else {
    // Start is the highest position where a match may begin, cut to the last that fits: "ab" in
    // "abcab" is found at 3.
    std::size_t Pos = std::min(Start, Last);
    while (true) {
      if (MatchAt(Pos)) return Pos;
      // Tested before the step down, since an unsigned position would wrap past 0.
      if (Pos == 0) break;
      --Pos;
    }
  }
  return std::string::npos;
}
}  // namespace

FString FString::VPrintf(const char* Format, va_list Args) {
  // One pass for the usual short text; a second only when it does not fit on the stack.
  char Stack[512];
  va_list Copy;
  // vsnprintf uses up the list it is given, so the first pass takes a copy and Args stays fresh
  // for a second.
  va_copy(Copy, Args);
  const int Needed = std::vsnprintf(Stack, sizeof(Stack), Format, Copy);
  va_end(Copy);
  FString Result;
  // Covers both empty output and a formatting error, which is negative.
  if (Needed <= 0) return Result;
  // The terminator needs a place too: 511 characters fit, 512 take the second pass.
  if (static_cast<std::size_t>(Needed) < sizeof(Stack)) {
    Result.assign(Stack, static_cast<std::size_t>(Needed));
    return Result;
  }
  Result.resize(static_cast<std::size_t>(Needed));
  // The extra byte is the terminator, which falls on the string's own terminating null.
  std::vsnprintf(Result.data(), static_cast<std::size_t>(Needed) + 1, Format, Args);
  return Result;
}

FString FString::Printf(const char* Format, ...) {
  va_list Args;
  va_start(Args, Format);
  FString Result = VPrintf(Format, Args);
  va_end(Args);
  return Result;
}

FString FString::SanitizeFloat(double Value) {
  FString S = Printf("%f", Value);
  // Trim trailing zeros but keep one digit after the point, as the engine does.
  const std::size_t Dot = S.find('.');
  if (Dot != npos) {
    // Dot + 2 is the length with one decimal left: "2.500000" becomes "2.5" and "3.000000" becomes
    // "3.0".
    std::size_t End = S.size();
    while (End > Dot + 2 && S[End - 1] == '0') --End;
    S.resize(End);
  }
  return S;
}

FString FString::Join(const TArray<FString>& Parts, std::string_view Separator) {
  FString Out;
  for (std::size_t I = 0; I < Parts.size(); ++I) {
    if (I) Out += Separator;
    Out += Parts[I];
  }
  return Out;
}

bool FString::Equals(std::string_view Other, ESearchCase Case) const {
  return Case == ESearchCase::CaseSensitive ? std::string_view(*this) == Other : QD::Ascii::Equals(*this, Other);
}

bool FString::StartsWith(std::string_view Prefix, ESearchCase Case) const {
  if (Prefix.size() > size()) return false;
  std::string_view Head = std::string_view(*this).substr(0, Prefix.size());
  return Case == ESearchCase::CaseSensitive ? Head == Prefix : QD::Ascii::Equals(Head, Prefix);
}

bool FString::EndsWith(std::string_view Suffix, ESearchCase Case) const {
  if (Suffix.size() > size()) return false;
  std::string_view Tail = std::string_view(*this).substr(size() - Suffix.size());
  return Case == ESearchCase::CaseSensitive ? Tail == Suffix : QD::Ascii::Equals(Tail, Suffix);
}

bool FString::Contains(std::string_view Sub, ESearchCase Case) const { return Find(Sub, Case) != INDEX_NONE; }

int32 FString::Find(std::string_view Sub, ESearchCase Case, ESearchDir Dir, int32 StartPosition) const {
  const bool bFromEnd = Dir == ESearchDir::FromEnd;
  std::size_t Start = 0;
  // INDEX_NONE means the natural start for the direction; any other negative position counts as 0.
  if (StartPosition != INDEX_NONE) {
    Start = static_cast<std::size_t>(std::max(0, StartPosition));
  } else if (bFromEnd) {
    Start = size();
  }
  const std::size_t Pos = FindImpl(*this, Sub, Case, bFromEnd, Start);
  return Pos == npos ? INDEX_NONE : static_cast<int32>(Pos);
}

FString FString::Left(int32 Count) const { return FString(substr(0, static_cast<std::size_t>(std::clamp(Count, 0, Len())))); }
FString FString::Right(int32 Count) const {
  const int32 C = std::clamp(Count, 0, Len());
  return FString(substr(size() - static_cast<std::size_t>(C)));
}
// Drops the last Count bytes, and RightChop the first: with 2, "abcde" gives "abc" here and "cde"
// there. A negative Count drops nothing.
FString FString::LeftChop(int32 Count) const { return Left(Len() - std::clamp(Count, 0, Len())); }
FString FString::RightChop(int32 Count) const { return Right(Len() - std::clamp(Count, 0, Len())); }
FString FString::Mid(int32 Start, int32 Count) const {
  const int32 S = std::clamp(Start, 0, Len());
  // Summed in 64 bits, because Start plus a very large Count would overflow 32.
  const int64 End = std::min<int64>(static_cast<int64>(S) + std::max(0, Count), Len());
  return FString(substr(static_cast<std::size_t>(S), static_cast<std::size_t>(End - S)));
}

FString FString::ToUpper() const {
  FString Out(*this);
  for (char& C : Out) C = QD::Ascii::ToUpper(C);
  return Out;
}
FString FString::ToLower() const {
  FString Out(*this);
  for (char& C : Out) C = QD::Ascii::ToLower(C);
  return Out;
}

static bool IsSpace(char C) { return C == ' ' || C == '\t' || C == '\n' || C == '\r' || C == '\f' || C == '\v'; }

FString FString::TrimStart() const {
  std::size_t B = 0;
  while (B < size() && IsSpace((*this)[B])) ++B;
  return FString(substr(B));
}
FString FString::TrimEnd() const {
  std::size_t E = size();
  while (E > 0 && IsSpace((*this)[E - 1])) --E;
  return FString(substr(0, E));
}
FString FString::TrimStartAndEnd() const { return TrimStart().TrimEnd(); }

FString FString::Replace(std::string_view From, std::string_view To, ESearchCase Case) const {
  // An empty From would match without moving Pos forward, and the loop would not end.
  if (From.empty()) return *this;
  FString Out;
  std::size_t Pos = 0;
  while (true) {
    const std::size_t Hit = FindImpl(*this, From, Case, false, Pos);
    if (Hit == npos) break;
    Out.append(*this, Pos, Hit - Pos);
    Out += To;
    // The search goes on behind the match in the source, so inserted text is not searched again
    // and replacing "a" with "aa" ends.
    Pos = Hit + From.size();
  }
  Out.append(*this, Pos, npos);
  return Out;
}

// Without a match both outputs stay untouched. "a=b=c" split at "=" gives "a" and "b=c" from the
// start, "a=b" and "c" from the end.
bool FString::Split(std::string_view Separator, FString* OutLeft, FString* OutRight, ESearchCase Case,
                    ESearchDir Dir) const {
  const int32 Pos = Find(Separator, Case, Dir);
  if (Pos == INDEX_NONE) return false;
  if (OutLeft) *OutLeft = Left(Pos);
  if (OutRight) *OutRight = Mid(Pos + static_cast<int32>(Separator.size()));
  return true;
}

int32 FString::ParseIntoArray(TArray<FString>& OutArray, std::string_view Delimiter, bool bCullEmpty) const {
  OutArray.clear();
  if (Delimiter.empty()) {
    if (!empty() || !bCullEmpty) OutArray.push_back(*this);
    return Num(OutArray);
  }
  std::size_t Pos = 0;
  while (true) {
    const std::size_t Hit = find(Delimiter, Pos);
    const std::size_t End = Hit == npos ? size() : Hit;
    // "a,,b" gives three parts, the middle one empty, or two when culling; a trailing delimiter
    // likewise adds an empty last part unless culled.
    if (End > Pos || !bCullEmpty) OutArray.emplace_back(substr(Pos, End - Pos));
    if (Hit == npos) break;
    Pos = Hit + Delimiter.size();
  }
  return Num(OutArray);
}

// Takes one leading sign, at most one point and at least one digit: "-1.5" and "5." pass, "-" and
// "1e3" do not.
bool FString::IsNumeric() const {
  if (empty()) return false;
  std::size_t I = 0;
  if ((*this)[0] == '-' || (*this)[0] == '+') I = 1;
  bool bDot = false, bDigit = false;
  for (; I < size(); ++I) {
    const char C = (*this)[I];
    if (C == '.') {
      if (bDot) return false;
      bDot = true;
    } else if (C >= '0' && C <= '9') {
      bDigit = true;
    } else {
      return false;
    }
  }
  return bDigit;
}

// Joins with one slash where the two meet: "a/" and "/b" give "a/b". An empty left side adds none,
// so a relative path stays relative.
FString FString::operator/(std::string_view Other) const {
  FString Out(*this);
  if (Other.empty()) return Out;
  const bool bLeftSlash = !Out.empty() && Out.back() == '/';
  const bool bRightSlash = Other.front() == '/';
  if (Out.empty()) {
    Out += Other;
  } else if (bLeftSlash && bRightSlash) {
    Out += Other.substr(1);
  } else if (bLeftSlash || bRightSlash) {
    Out += Other;
  } else {
    Out += '/';
    Out += Other;
  }
  return Out;
}

namespace LexStrings {
bool TryParseInt64(std::string_view Text, int64& Out) {
  // The copy supplies the terminating null that strtoll needs and a view need not have.
  std::string S(Text);
  if (S.empty()) return false;
  // Cleared first because strtoll sets errno on overflow but does not reset it on success.
  errno = 0;
  char* End = nullptr;
  const long long V = std::strtoll(S.c_str(), &End, 10);
  // Refuses text without a number, text with anything after it, such as "12x", and values out of
  // range; Out is then left alone.
  if (End == S.c_str() || *End != '\0' || errno == ERANGE) return false;
  Out = V;
  return true;
}
// Accepts whatever strtod reads to the end, so "1e3" passes here though IsNumeric refuses it.
bool TryParseDouble(std::string_view Text, double& Out) {
  std::string S(Text);
  if (S.empty()) return false;
  char* End = nullptr;
  const double V = std::strtod(S.c_str(), &End);
  if (End == S.c_str() || *End != '\0') return false;
  Out = V;
  return true;
}
}  // namespace LexStrings

// Unlike the LexStrings parsers, these two ignore what follows the number: "12x" gives 12, and
// text without a number gives 0.
int32 FCString_Atoi(const char* Text) { return Text ? static_cast<int32>(std::strtol(Text, nullptr, 10)) : 0; }
double FCString_Atod(const char* Text) { return Text ? std::strtod(Text, nullptr) : 0.0; }

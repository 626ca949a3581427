// Tokens, quoting and argument values.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cwctype>
#include <limits>

#include "Framework/PlayerController.h"
#include "QD_ConsoleArgumentBuilder.h"
#include "QD_ConsoleCommandBuilder.h"
#include "QD_ConsoleRegistry.h"
#include "QD_ConsoleSchema.h"
#include "QD_ConsoleValueProvider.h"
#include "World/World.h"

namespace {
// Lines are UTF-8. White space is what the wide white-space test of a UTF-8 locale accepts,
// decided here from a fixed set so that the process's locale (the "C" locale, ASCII only)
// changes nothing. Returns the length in bytes of the white-space character at P, or 0; a
// byte of a longer or broken sequence is never white space, so no character is split.
int32 WhiteSpaceLength(const FString& Line, int32 P) {
  const int32 Length = Line.Len();
  const unsigned char Lead = static_cast<unsigned char>(Line[P]);
  // For ASCII the "C" locale accepts the blank, tab, newline, vertical tab, form feed and carriage
  // return.
  if (Lead < 0x80) return std::iswspace(static_cast<wint_t>(Lead)) != 0 ? 1 : 0;
  int32 Count = 0;
  uint32 CodePoint = 0;
  // Two-byte characters are decoded but none is in the set below, so the no-break space U+00A0
  // stays part of a token.
  if ((Lead & 0xE0) == 0xC0) {
    Count = 2;
    CodePoint = Lead & 0x1F;
  } else if ((Lead & 0xF0) == 0xE0) {
    Count = 3;
    CodePoint = Lead & 0x0F;
  } else {
    return 0;  // four-byte characters hold no white space; stray bytes are ordinary
  }
  if (Length - P < Count) return 0;
  for (int32 Index = 1; Index < Count; ++Index) {
    const unsigned char Next = static_cast<unsigned char>(Line[P + Index]);
    if ((Next & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E3 80 80 gives 3, then 0xC0, then 0x3000, which is
    // white space of length 3.
    CodePoint = (CodePoint << 6) | (Next & 0x3F);
  }
  // The no-break spaces U+2007 and U+202F are left out, so they do not split tokens.
  const bool bSpace = CodePoint == 0x1680 || (CodePoint >= 0x2000 && CodePoint <= 0x2006) ||
                      (CodePoint >= 0x2008 && CodePoint <= 0x200A) || CodePoint == 0x2028 || CodePoint == 0x2029 ||
                      CodePoint == 0x205F || CodePoint == 0x3000;
  return bSpace ? Count : 0;
}

// The engine's double reading: optional sign, digits with an optional point, an optional
// exponent, an optional trailing f, blanks around it.
bool TryParseDouble(const FString& Text, double& Out) {
  FString Trimmed = Text.TrimStartAndEnd();
  // Takes off one suffix only: "1.5f" reads as 1.5, while "1.5ff" fails at the length test below.
  if (!Trimmed.IsEmpty() && (Trimmed.back() == 'f' || Trimmed.back() == 'F')) Trimmed.pop_back();
  std::size_t Index = 0;
  const std::size_t Length = Trimmed.size();
  if (Index < Length && (Trimmed[Index] == '+' || Trimmed[Index] == '-')) ++Index;
  // Counts digits on both sides of the point, so ".5" and "5." pass while "." and "-" fail.
  std::size_t Digits = 0;
  while (Index < Length && std::isdigit(static_cast<unsigned char>(Trimmed[Index]))) ++Index, ++Digits;
  if (Index < Length && Trimmed[Index] == '.') {
    ++Index;
    while (Index < Length && std::isdigit(static_cast<unsigned char>(Trimmed[Index]))) ++Index, ++Digits;
  }
  if (Digits == 0) return false;
  if (Index < Length && (Trimmed[Index] == 'e' || Trimmed[Index] == 'E')) {
    ++Index;
    if (Index < Length && (Trimmed[Index] == '+' || Trimmed[Index] == '-')) ++Index;
    std::size_t ExponentDigits = 0;
    while (Index < Length && std::isdigit(static_cast<unsigned char>(Trimmed[Index]))) ++Index, ++ExponentDigits;
    if (ExponentDigits == 0) return false;
  }
  // The whole text must have been used. This also keeps out forms that strtod itself would take,
  // such as "0x10" and "nan".
  if (Index != Length) return false;
  // A huge exponent such as 1e999 gives infinity here and still returns true;
  // ValidateArgumentValue turns it away with isfinite.
  Out = std::strtod(Trimmed.c_str(), nullptr);
  return true;
}

bool IsTrueText(const FString& Text) { return Text == "1" || QD::Ascii::Equals(Text, "true"); }
bool IsFalseText(const FString& Text) { return Text == "0" || QD::Ascii::Equals(Text, "false"); }

bool IsBooleanArgument(const FQD_ConsoleArgumentInfo& Argument, const UQD_ConsoleArgumentBuilder* Spec) {
  return Argument.Type == "bool" || (Spec && Spec->Kind == EQD_ConsoleArgumentKind::Boolean);
}

// A declared kind of Integer or Number wins over the type name, so an int32 argument declared as
// Number is read as a double.
bool IsIntegerArgument(const FQD_ConsoleArgumentInfo& Argument, const UQD_ConsoleArgumentBuilder* Spec) {
  if (Spec && (Spec->Kind == EQD_ConsoleArgumentKind::Integer || Spec->Kind == EQD_ConsoleArgumentKind::Number)) {
    return Spec->Kind == EQD_ConsoleArgumentKind::Integer;
  }
  return Argument.Type.StartsWith("int", ESearchCase::CaseSensitive) ||
         Argument.Type.StartsWith("uint", ESearchCase::CaseSensitive);
}
}  // namespace

// Splits the line on white space outside quotes. Quotes may open and close inside a token and are
// not kept in Text, while Start and End are byte offsets that include them: say "a b"c gives "say"
// at 0 to 3 and "a bc" at 4 to 10. An empty pair of quotes gives a token with empty Text.
TArray<FQD_ConsoleToken> TokenizeCommandLine(const FString& Line) {
  TArray<FQD_ConsoleToken> Tokens;
  const int32 Length = Line.Len();
  int32 P = 0;
  while (P < Length) {
    while (P < Length) {
      const int32 Space = WhiteSpaceLength(Line, P);
      if (Space == 0) break;
      P += Space;
    }
    if (P >= Length) break;
    FQD_ConsoleToken Token;
    Token.Start = P;
    bool bInQuotes = false;
    while (P < Length && (bInQuotes || WhiteSpaceLength(Line, P) == 0)) {
      const char C = Line[P];
      if (C == '"') {
        bInQuotes = !bInQuotes;
        ++P;
      } else if (bInQuotes && C == '\\' && P + 1 < Length && (Line[P + 1] == '"' || Line[P + 1] == '\\')) {
        // Only a quote or a backslash can be escaped, and only inside quotes, so "C:\new" keeps
        // its backslash.
        Token.Text.push_back(Line[P + 1]);
        P += 2;
      } else {
        Token.Text.push_back(C);
        ++P;
      }
    }
    Token.End = P;
    // An open quote runs to the end of the line and is reported here instead of being refused.
    Token.bClosed = !bInQuotes;
    Tokens.push_back(Token);
  }
  return Tokens;
}

// Cuts to at most MaxBytes bytes without splitting a UTF-8 character, by stepping back over
// continuation bytes. "aé" is the bytes 61 C3 A9: a limit of 2 lands on A9, steps back to 1 and
// returns "a". A negative limit gives an empty string.
FString LeftOnCharacterBoundary(const FString& Text, int32 MaxBytes) {
  if (Text.Len() <= MaxBytes) return Text;
  int32 Cut = std::max(MaxBytes, 0);
  while (Cut > 0 && (static_cast<unsigned char>(Text[Cut]) & 0xC0) == 0x80) --Cut;
  return Text.Left(Cut);
}

FString QuoteArgument(const FString& Value) {
  // Any white space the tokenizer splits on needs quotes, wide ones included, so that the value
  // reads back as one token.
  bool bPlain = !Value.IsEmpty() && Value.find('"') == FString::npos;
  for (int32 P = 0; bPlain && P < Value.Len(); ++P) bPlain = WhiteSpaceLength(Value, P) == 0;
  // A plain value may hold backslashes, since the tokenizer takes them literally outside quotes.
  // An empty value is not plain and comes out as a pair of quotes, so it still fills its place on
  // the line.
  if (bPlain) return Value;
  FString Quoted = "\"";
  // Escapes exactly what TokenizeCommandLine undoes inside quotes, so the value survives the round
  // trip.
  for (char C : Value) {
    if (C == '\\') Quoted += "\\\\";
    else if (C == '"') Quoted += "\\\"";
    else Quoted.push_back(C);
  }
  Quoted += "\"";
  return Quoted;
}

// Besides separators this refuses a leading dot, "..", control characters and the wildcard and
// redirection characters. The length limit counts bytes, and bytes above 0x7f pass.
bool IsPlainFileName(const FString& Text) {
  if (Text.IsEmpty() || Text.Len() > 255 || Text.front() == '.' || Text.Contains("..")) return false;
  for (char C : Text) {
    const unsigned char U = static_cast<unsigned char>(C);
    if (U < 0x20 || U == 0x7f || C == '/' || C == '\\' || C == ':' || C == '*' || C == '?' || C == '"' || C == '<' ||
        C == '>' || C == '|')
      return false;
  }
  return true;
}

// Reads decimal text for the integer type that TypeName describes. The width comes from the ending
// of the name and is 32 when there is none, as for "int". Each early return leaves bSuccess false.
FQD_ConsoleIntegerText ParseIntegerText(const FString& Text, const FString& TypeName) {
  FQD_ConsoleIntegerText Result;
  const FString Trimmed = Text.TrimStartAndEnd();
  if (Trimmed.IsEmpty()) return Result;
  const bool bUnsigned = TypeName.StartsWith("uint", ESearchCase::CaseSensitive);
  int32 Width = 32;
  if (TypeName.EndsWith("64", ESearchCase::CaseSensitive)) Width = 64;
  else if (TypeName.EndsWith("16", ESearchCase::CaseSensitive)) Width = 16;
  else if (TypeName.EndsWith("8", ESearchCase::CaseSensitive)) Width = 8;
  const bool bNegative = Trimmed[0] == '-';
  if (bNegative && bUnsigned) return Result;
  uint64 Largest = 0;
  // For int8 this is 127, or 128 when the text is negative, so -128 passes. 64-bit unsigned has
  // its own case because shifting a 64-bit value by 64 is undefined.
  if (bUnsigned) Largest = Width == 64 ? std::numeric_limits<uint64>::max() : (uint64(1) << Width) - 1;
  else Largest = (uint64(1) << (Width - 1)) - (bNegative ? 0 : 1);
  int32 Index = (Trimmed[0] == '-' || Trimmed[0] == '+') ? 1 : 0;
  // A sign with nothing after it is not a number.
  if (Index >= Trimmed.Len()) return Result;
  uint64 Value = 0;
  for (; Index < Trimmed.Len(); ++Index) {
    const char C = Trimmed[Index];
    if (C < '0' || C > '9') return Result;
    const uint64 Digit = static_cast<uint64>(C - '0');
    // Tested before multiplying, so Value cannot overflow. For int8 after "12", the digit 7 gives
    // (127 - 7) / 10 = 12 and passes, while 8 gives 11 and is refused.
    if (Value > (Largest - Digit) / 10) return Result;
    Value = Value * 10 + Digit;
  }
  Result.bSuccess = true;
  // One spelling per number: "+007" becomes "7" and "-0" becomes "0".
  Result.Normalised = (bNegative && Value != 0 ? "-" : "") + FString(std::to_string(Value));
  // The double is exact only up to 2^53, which is why MatchChoice compares the text of integers
  // instead.
  Result.Number = bNegative ? -static_cast<double>(Value) : static_cast<double>(Value);
  return Result;
}

// Tells whether a declared choice means the same as Value. Integer values must already be
// normalised, as ValidateArgumentValue does before it calls this; other numbers compare as
// doubles, so "1.0" matches "1".
bool MatchChoice(const FQD_ConsoleArgumentInfo& Argument, const FString& Choice, const FString& Value, double Number) {
  const UQD_ConsoleArgumentBuilder* Spec = Argument.Declaration.Get();
  if (Argument.bNumeric) {
    if (IsIntegerArgument(Argument, Spec)) {
      const FQD_ConsoleIntegerText Parsed = ParseIntegerText(Choice, Argument.Type);
      return Parsed.bSuccess && Parsed.Normalised == Value;
    }
    double ChoiceNumber = 0.0;
    return TryParseDouble(Choice, ChoiceNumber) && ChoiceNumber == Number;
  }
  if (!IsBooleanArgument(Argument, Spec)) return QD::Ascii::Equals(Choice, Value);
  // Both must read as true or neither, so the choice "1" matches "true". Text that is not true
  // counts as false here.
  return (IsTrueText(Choice) && IsTrueText(Value)) || (!IsTrueText(Choice) && !IsTrueText(Value));
}

// Checks run from the type outwards: enum, number and limits, boolean, choices, plain name,
// provider. Value is rewritten in place, so a later check sees what the earlier ones left. On
// failure Message is set, and Value may have been changed already.
bool ValidateArgumentValue(const FQD_ConsoleArgumentInfo& Argument, const FQD_ConsoleValueContext& Context,
                           FString& Value, FString& Message, bool bCheckProvider) {
  const UQD_ConsoleArgumentBuilder* Spec = Argument.Declaration.Get();
  if (UEnum* Enum = Argument.Enum) {
    const bool bName = Enum->GetValueByNameString(Value) != INDEX_NONE;
    int64 Number = 0;
    const bool bNumber = LexStrings::TryParseInt64(*Value, Number) && Enum->IsValidEnumValue(Number);
    if (!bName && !bNumber) {
      Message = Argument.Name + " requires a member of " + Enum->GetName();
      return false;
    }
  }
  double Number = 0.0;
  if (Argument.bNumeric) {
    const bool bInteger = IsIntegerArgument(Argument, Spec);
    bool bRead = false;
    FString Normalised;
    if (bInteger) {
      const FQD_ConsoleIntegerText Parsed = ParseIntegerText(Value, Argument.Type);
      bRead = Parsed.bSuccess;
      Normalised = Parsed.Normalised;
      Number = Parsed.Number;
    } else {
      bRead = TryParseDouble(Value, Number);
    }
    // 1e39 is a finite double but would not fit a float argument, so floats have a tighter bound.
    const bool bFinite = bRead && std::isfinite(Number) &&
                         !(Argument.Type == "float" && std::fabs(Number) > 3.4028234663852886e38);
    if (!bFinite) {
      Message = bInteger ? FString::Printf("%s requires a decimal integer within the range of %s.", *Argument.Name,
                                           *Argument.Type)
                         : Argument.Name + " requires a finite number.";
      return false;
    }
    if (Spec && Spec->Limits && (Number < Spec->Limits->Minimum || Number > Spec->Limits->Maximum)) {
      Message = FString::Printf("%s must be between %g and %g.", *Argument.Name, Spec->Limits->Minimum,
                                Spec->Limits->Maximum);
      return false;
    }
    if (bInteger) Value = Normalised;
  }
  if (IsBooleanArgument(Argument, Spec) && !IsTrueText(Value) && !IsFalseText(Value)) {
    Message = Argument.Name + " requires true, false, 0 or 1.";
    return false;
  }
  if (Spec && !Spec->Choices.empty()) {
    const FString* Match = nullptr;
    for (const FString& Choice : Spec->Choices) {
      if (MatchChoice(Argument, Choice, Value, Number)) {
        Match = &Choice;
        break;
      }
    }
    if (!Match) {
      Message = Argument.Name + " requires one of: " + FString::Join(Spec->Choices, ", ");
      return false;
    }
    // The declared spelling replaces the typed one: "RED" becomes "Red" if that is the choice.
    Value = *Match;
  }
  if (Spec && Spec->bPlainName && !IsPlainFileName(Value)) {
    Message = Argument.Name + " requires a plain name without path separators or \"..\".";
    return false;
  }
  // The provider comes last, so it sees a value that has passed the other checks. With no
  // registry, or a provider the registry doesn't know, the value passes as it is.
  if (bCheckProvider && Spec && Spec->ValueProvider) {
    UQD_ConsoleRegistry* Registry = UQD_ConsoleRegistry::GetIfExists();
    if (const UQD_ConsoleValueProvider* Provider = Registry ? Registry->FindProvider(Spec->ValueProvider) : nullptr) {
      FQD_ConsoleValueResult Answer;
      {
        FQD_ConsoleProviderPlayerScope Scope(Provider, Context.Player.Get());
        Answer = Provider->ResolveValue(Context, Value);
      }
      if (!Answer.bValid) {
        Message = Argument.Name + ": " + Answer.Error;
        return false;
      }
      Value = Answer.Value;
    }
  }
  return true;
}

// Collects what a provider may need to know about one argument. Tokens[0] is the command name, so
// argument N is read from token N + 1.
FQD_ConsoleValueContext MakeValueContext(APlayerController* Player, const FQD_ConsoleCommandInfo& Info,
                                         const TArray<FQD_ConsoleToken>& Tokens, int32 ArgumentIndex) {
  FQD_ConsoleValueContext Context;
  Context.Player = Player;
  const UQD_ConsoleCommandBuilder* Declaration = Info.Declaration.Get();
  if (Declaration && Declaration->bAbilitySystemAlias) {
    // Values of the player this machine plays (never another player's controller).
    Context.Player = Player ? GetFirstLocalPlayerController(Player->GetWorld()) : nullptr;
    for (const FQD_ConsoleToken& Token : Tokens) Context.bRemoteValues |= QD::Ascii::Equals(Token.Text, "-server");
  }
  // Beyond the declared arguments only the player and the remote flag are filled in.
  if (!IsValidIndex(Info.Arguments, ArgumentIndex)) return Context;
  const FQD_ConsoleArgumentInfo& Argument = Info.Arguments[ArgumentIndex];
  Context.ParameterClass = Argument.MetaClass;
  if (IsValidIndex(Tokens, ArgumentIndex + 1)) Context.Input = Tokens[ArgumentIndex + 1].Text;
  const UQD_ConsoleArgumentBuilder* Spec = Argument.Declaration.Get();
  if (Spec && !Spec->Dependency.IsNone()) {
    // Only earlier arguments are searched, so a dependency on a later one leaves DependencyValue
    // empty.
    for (int32 Earlier = 0; Earlier < ArgumentIndex; ++Earlier) {
      if (!QD::Ascii::Equals(Info.Arguments[Earlier].Name, Spec->Dependency.ToString())) continue;
      if (IsValidIndex(Tokens, Earlier + 1)) Context.DependencyValue = Tokens[Earlier + 1].Text;
      else Context.DependencyValue = Info.Arguments[Earlier].Default;
      break;
    }
  }
  return Context;
}

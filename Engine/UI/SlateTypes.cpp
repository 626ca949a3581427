/*
 * Measures and wraps UTF-8 text on a fixed character grid, and searches painted draw lists.
 * WrapText turns a pixel width into a character count, splits the text at line breaks and passes
 * each paragraph to WrapParagraph; MeasureLines turns the resulting lines back into a size. Widths
 * are counted in characters but strings are cut at byte offsets, so the boundary functions
 * translate between the two. Wrapping and measuring must use the same font, or the size won't fit
 * the lines.
 */
#include "UI/SlateTypes.h"

#include <algorithm>
#include <cmath>

#include "Object/Reflection.h"

namespace QD::UI {
namespace {
// UTF-8 bytes after the first of a character have the form 10xxxxxx; the mask keeps the top two
// bits.
bool IsContinuationByte(unsigned char C) { return (C & 0xC0) == 0x80; }
}  // namespace

// Integer division rounds down: size 15 gives 7. The minimum of 1 also keeps WrapText from
// dividing by zero.
float GetCharacterWidth(const FSlateFontInfo& Font) { return static_cast<float>(std::max(1, Font.Size / 2)); }
float GetLineHeight(const FSlateFontInfo& Font) { return static_cast<float>(std::max(1, Font.Size + Font.Size / 4)); }

int32 CountCharacters(const FString& Text) {
  int32 Count = 0;
  // Counting only the bytes that begin a character gives the character count: a two-byte letter
  // adds 1, then 0.
  for (unsigned char C : Text) Count += IsContinuationByte(C) ? 0 : 1;
  return Count;
}

int32 NextCharacterBoundary(const FString& Text, int32 ByteIndex) {
  const int32 Length = Text.Len();
  if (ByteIndex >= Length) return Length;
  // A negative index is treated as 0. The step of one byte leaves the current character's first
  // byte, and the loop skips the rest of it.
  int32 I = std::max(0, ByteIndex) + 1;
  while (I < Length && IsContinuationByte(static_cast<unsigned char>(Text[static_cast<std::size_t>(I)]))) ++I;
  return I;
}

int32 PreviousCharacterBoundary(const FString& Text, int32 ByteIndex) {
  // An index past the end is pulled back to the length, so the result is the start of the last
  // character; an index of 0 or less ends as 0.
  int32 I = std::min(ByteIndex, Text.Len()) - 1;
  while (I > 0 && IsContinuationByte(static_cast<unsigned char>(Text[static_cast<std::size_t>(I)]))) --I;
  return std::max(0, I);
}

// The value's range decides the byte count, and each trailing byte carries six bits. 0xE9 takes
// two: 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9. Surrogates and values from 0x110000 up give an
// empty string.
FString EncodeCharacter(uint32 C) {
  FString Out;
  if (C < 0x80) {
    Out.push_back(static_cast<char>(C));
  } else if (C < 0x800) {
    Out.push_back(static_cast<char>(0xC0 | (C >> 6)));
    Out.push_back(static_cast<char>(0x80 | (C & 0x3F)));
  } else if (C < 0x10000) {
    if (C >= 0xD800 && C <= 0xDFFF) return FString();  // lone surrogate halves are not characters
    Out.push_back(static_cast<char>(0xE0 | (C >> 12)));
    Out.push_back(static_cast<char>(0x80 | ((C >> 6) & 0x3F)));
    Out.push_back(static_cast<char>(0x80 | (C & 0x3F)));
  } else if (C < 0x110000) {
    Out.push_back(static_cast<char>(0xF0 | (C >> 18)));
    Out.push_back(static_cast<char>(0x80 | ((C >> 12) & 0x3F)));
    Out.push_back(static_cast<char>(0x80 | ((C >> 6) & 0x3F)));
    Out.push_back(static_cast<char>(0x80 | (C & 0x3F)));
  }
  return Out;
}

namespace {
// Appends one paragraph (no line breaks) wrapped at MaxChars characters (0: unbounded).
void WrapParagraph(const FString& Paragraph, int32 MaxChars, TArray<FString>& OutLines) {
  if (MaxChars <= 0) {
    OutLines.push_back(Paragraph);
    return;
  }
  FString Line;
  int32 LineChars = 0;
  std::size_t I = 0;
  const std::size_t N = Paragraph.size();
  while (I < N) {
    // The next word and the spaces before it.
    std::size_t SpaceEnd = I;
    while (SpaceEnd < N && Paragraph[SpaceEnd] == ' ') ++SpaceEnd;
    std::size_t WordEnd = SpaceEnd;
    while (WordEnd < N && Paragraph[WordEnd] != ' ') ++WordEnd;
    const FString Spaces(Paragraph.substr(I, SpaceEnd - I));
    FString Word(Paragraph.substr(SpaceEnd, WordEnd - SpaceEnd));
    I = WordEnd;
    // The run holds only one-byte spaces, so its byte count is also its character count.
    const int32 SpaceChars = static_cast<int32>(Spaces.size());
    int32 WordChars = CountCharacters(Word);
    if (LineChars > 0) {
      // With MaxChars 10, "hello" followed by " brave" needs 5 + 1 + 5 = 11, so "hello" is emitted
      // and "brave" starts the next line.
      if (LineChars + SpaceChars + WordChars <= MaxChars) {
        Line += Spaces + Word;
        LineChars += SpaceChars + WordChars;
        continue;
      }
      OutLines.push_back(Line);  // the spaces at a break are dropped
      Line.clear();
      LineChars = 0;
    } else if (SpaceEnd == static_cast<std::size_t>(SpaceChars)) {
      // Leading spaces of a paragraph stay, up to a line's width.
      LineChars = std::min(SpaceChars, MaxChars);
      Line = Spaces.Left(LineChars);
    }
    // A word longer than what is left of the line is cut at the line's width.
    while (WordChars > MaxChars - LineChars) {
      // Only leading spaces can still be on the line here. They go out as their own line, so the
      // word is cut from a full width: at MaxChars 4, "  abcdef" becomes "  ", "abcd" and "ef".
      if (LineChars > 0) {
        OutLines.push_back(Line);
        Line.clear();
        LineChars = 0;
        continue;
      }
      int32 Bytes = 0;
      // Steps over whole characters to find the byte offset of the cut, so a multi-byte character
      // is never split.
      for (int32 K = 0; K < MaxChars; ++K) Bytes = NextCharacterBoundary(Word, Bytes);
      OutLines.push_back(Word.Left(Bytes));
      Word = Word.Mid(Bytes);
      WordChars -= MaxChars;
    }
    Line += Word;
    LineChars += WordChars;
  }
  // Runs even when nothing was gathered, so an empty paragraph still yields one empty line and
  // keeps its height.
  OutLines.push_back(Line);
}
}  // namespace

TArray<FString> WrapText(const FString& Text, const FSlateFontInfo& Font, float WrapWidth) {
  TArray<FString> Lines;
  // At size 16 a character is 8 wide, so a width of 100 allows 12. A width narrower than one
  // character still allows 1, without which cutting would make no progress; zero, negative or
  // non-finite widths give 0, meaning unbounded.
  const int32 MaxChars =
      WrapWidth > 0.f && std::isfinite(WrapWidth)
          ? std::max(1, static_cast<int32>(std::floor(WrapWidth / GetCharacterWidth(Font))))
          : 0;
  std::size_t Start = 0;
  while (true) {
    const std::size_t Break = Text.find('\n', Start);
    FString Paragraph(Text.substr(Start, Break == std::string::npos ? std::string::npos : Break - Start));
    // Drops the carriage return of a CR LF break, which would otherwise count as a character.
    if (!Paragraph.empty() && Paragraph.back() == '\r') Paragraph.pop_back();
    WrapParagraph(Paragraph, MaxChars, Lines);
    // Tested after the paragraph is added, so "a\n" gives "a" and an empty line, and empty text
    // gives one empty line.
    if (Break == std::string::npos) break;
    Start = Break + 1;
  }
  return Lines;
}

FVector2D MeasureLines(const TArray<FString>& Lines, const FSlateFontInfo& Font) {
  int32 Widest = 0;
  for (const FString& Line : Lines) Widest = std::max(Widest, CountCharacters(Line));
  return FVector2D(Widest * GetCharacterWidth(Font), Num(Lines) * GetLineHeight(Font));
}
}  // namespace QD::UI

const FWidgetDrawElement* FWidgetDrawList::FindByName(FName Name) const {
  for (const FWidgetDrawElement& Element : Elements) {
    // The pointer leads into Elements, so it's good only until the list is reset or added to; the
    // same goes for those from FindAllOfKind.
    if (Element.Name == Name) return &Element;
  }
  return nullptr;
}

TArray<const FWidgetDrawElement*> FWidgetDrawList::FindAllOfKind(FName Kind) const {
  TArray<const FWidgetDrawElement*> Out;
  for (const FWidgetDrawElement& Element : Elements) {
    if (Element.Kind == Kind) Out.push_back(&Element);
  }
  return Out;
}

QD_IMPLEMENT_ENUM(ESlateVisibility, QDUI) {
  E.Value("Visible", static_cast<int64>(ESlateVisibility::Visible));
  E.Value("Collapsed", static_cast<int64>(ESlateVisibility::Collapsed));
  E.Value("Hidden", static_cast<int64>(ESlateVisibility::Hidden));
  E.Value("HitTestInvisible", static_cast<int64>(ESlateVisibility::HitTestInvisible));
  E.Value("SelfHitTestInvisible", static_cast<int64>(ESlateVisibility::SelfHitTestInvisible));
}

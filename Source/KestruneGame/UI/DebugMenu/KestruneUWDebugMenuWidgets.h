/*
 * Declares the widgets that present one IKestruneDebugMenu source. The data panel is the centre:
 * it reads the source's FDebugData, creates the menu buttons and groups, and passes the interface
 * on to them so that presses can return to the source. A system button stands outside the panel
 * and only switches its visibility. The setup methods fill parts that BuildWidgetTree creates, so
 * the tree has to exist before they are called.
 */
#pragma once
// The debug menu's widgets: a source's data panel, its menu buttons, the system buttons that
// show or collapse panels, and the performance source's grouped toggle buttons. Each builds
// the layout a designer would give it in BuildWidgetTree and binds its parts by name.

#include "KestruneGame/Core/DebugMenu/KestruneDebugMenu.h"
#include "Object/Delegates.h"
#include "Object/ScriptInterface.h"
#include "Object/WeakObjectPtr.h"
#include "UI/UserWidget.h"

class UBorder;
class UButton;
class UComboBoxString;
class UEditableText;
class UHorizontalBox;
class URichTextBlock;
class UVerticalBox;
class UKestruneUWDebugPerformanceButton;

// The designer's look of a button: its normal brush and its pressed brush. The pressed look is
// the normal brush replaced by the pressed one.
struct FKestruneDebugButtonStyle {
  // Overwritten with the button's actual colour by CaptureStyle; this value counts only when there
  // is no button.
  FLinearColor Normal = FLinearColor(0.22f, 0.24f, 0.3f, 1.f);
  // Not read from the button, so the pressed colour is this one whatever the layout uses.
  FLinearColor Pressed = FLinearColor(0.45f, 0.55f, 0.85f, 1.f);
};

namespace KestruneDebugMenuText {
// Tag, then the text escaped for rich text, then "</>".
FText Styled(const char* Tag, const FText& Text);
// Do not pass text that is styled already, as its tags would be escaped and lose their effect.
FText Styled(const char* Tag, const FString& Text);
}  // namespace KestruneDebugMenuText

// One entry of DebugButtons: a plain press, a toggle, a tag choice or a number entry, depending on
// the flags in its data.
class UKestruneUWDebugMenuButton : public UUserWidget {
  QD_CLASS(UKestruneUWDebugMenuButton, UUserWidget)
  void SetupButton(TScriptInterface<IKestruneDebugMenu> InInterface, const FDebugButtonData& InData);
  void OnButtonClicked();
  void UpdateButtonStyle();

  TScriptInterface<IKestruneDebugMenu> DebugMenuInterface;
  UButton* Button = nullptr;
  URichTextBlock* RichText = nullptr;
  UBorder* TagContainer = nullptr;
  UBorder* TextContainer = nullptr;
  UComboBoxString* ComboBox = nullptr;
  UEditableText* EditText = nullptr;
  FKestruneDebugButtonStyle DefaultStyle;
  FDebugButtonData DebugButtonData;
  TArray<FGameplayTag> CachedTags;
  TArray<FText> CachedTexts;

 protected:
  void BuildWidgetTree() override;
};

class UKestruneUWDebugMenuDataPanel;

class UKestruneUWDebugSystemButton : public UUserWidget {
  QD_CLASS(UKestruneUWDebugSystemButton, UUserWidget)
  void SetupSystemButton(const FText& Headline);
  void ButtonClicked();
  void SetPanelShown(bool bShown);
  void UpdateButtonStyle();

  UButton* SystemButton = nullptr;
  URichTextBlock* ButtonText = nullptr;
  FKestruneDebugButtonStyle DefaultStyle;
  // Weak, so the button does not keep a closed panel alive. Nothing in this class sets it; until
  // it is set, a press has no effect.
  TWeakObjectPtr<UKestruneUWDebugMenuDataPanel> PanelToToggle;
  FName HeadlineName;
  bool bPanelShown = false;

 protected:
  void BuildWidgetTree() override;
};

// Carries the button itself, so one handler can serve a whole group and read the data of the one
// pressed.
DECLARE_DELEGATE_OneParam(FOnPerformanceButtonClicked, UKestruneUWDebugPerformanceButton*);

class UKestruneUWDebugPerformanceButton : public UUserWidget {
  QD_CLASS(UKestruneUWDebugPerformanceButton, UUserWidget)
  void SetupPerformanceButton(const FPerformanceButtonData& Record);
  void OnButtonClickedResponse();
  void UpdateButtonStyle();

  FOnPerformanceButtonClicked OnPerformanceButtonClicked;
  UButton* PerformanceButton = nullptr;
  URichTextBlock* ButtonText = nullptr;
  URichTextBlock* ParagraphText = nullptr;
  // bValue is the on/off state, true after setup. While it is false, the panel's RefreshData
  // leaves ParagraphText alone.
  FDebugButtonData DebugButtonData;
  FKestruneDebugButtonStyle DefaultStyle;

 protected:
  void BuildWidgetTree() override;
};

// A collapsible group of performance buttons under one title, and the single listener of each
// button it creates.
class UKestruneUWDebugMenuListedButtons : public UUserWidget {
  QD_CLASS(UKestruneUWDebugMenuListedButtons, UUserWidget)
  UKestruneUWDebugMenuListedButtons();
  void SetupListedButtons(TScriptInterface<IKestruneDebugMenu> InInterface, FName GroupName,
                          const TArray<FPerformanceButtonData>& Records);
  void AddPerformanceButton(const FPerformanceButtonData& Record);
  void OnButtonClickedResponse(UKestruneUWDebugPerformanceButton* Clicked);
  void OnToggleButtonClickResponse();

  TScriptInterface<IKestruneDebugMenu> DebugMenuInterface;
  URichTextBlock* RichText = nullptr;
  UVerticalBox* VerticalButtonBox = nullptr;
  UButton* ToggleButton = nullptr;
  TArray<UKestruneUWDebugPerformanceButton*> Buttons;
  UClass* KestruneDebugPerformanceButton = nullptr;
  FKestruneDebugButtonStyle DefaultStyle;
  TArray<FDebugButtonData> DebugButtonData;
  TArray<FText> CachedTexts;

 protected:
  void BuildWidgetTree() override;
  void NativeOnInitialized() override;
  void BeginDestroy() override;
};

// One title with its paragraph block. Members are weak, so check them before use; both are null if
// creation failed.
struct FTitleAndParagraphRichTextElementData {
  QD_STRUCT(FTitleAndParagraphRichTextElementData)
  TWeakObjectPtr<URichTextBlock> Title;
  TWeakObjectPtr<URichTextBlock> Paragraph;
};

class UKestruneUWDebugMenuDataPanel : public UUserWidget {
  QD_CLASS(UKestruneUWDebugMenuDataPanel, UUserWidget)
  UKestruneUWDebugMenuDataPanel();
  void InitializePanel(TScriptInterface<IKestruneDebugMenu> InInterface);
  void RefreshData();
  void UpdateTitlesAndParagraphs(const FDebugData& Data);
  FTitleAndParagraphRichTextElementData CreateTitleAndParagraph();
  UHorizontalBox* GetOrCreateButtonRow();
  void ClearTextElements();

  URichTextBlock* Headline = nullptr;
  UVerticalBox* VerticalBox = nullptr;
  UVerticalBox* VerticalButtonBox = nullptr;
  TArray<UHorizontalBox*> HorizontalButtonBoxes;
  // Titles and paragraphs in turn, kept as a flat list for ClearTextElements; TitleAndParagraphs
  // refers to the same widgets.
  TArray<URichTextBlock*> TextElements;
  UClass* TitleObjectClass = nullptr;
  UClass* ParagraphObjectClass = nullptr;
  UClass* ButtonObjectClass = nullptr;
  UClass* ListedButtonsObjectClass = nullptr;
  TArray<UKestruneUWDebugMenuButton*> Buttons;
  TMap<FName, UKestruneUWDebugMenuListedButtons*> ListedButtons;
  TArray<FTitleAndParagraphRichTextElementData> TitleAndParagraphs;
  TScriptInterface<IKestruneDebugMenu> DebugMenuInterface;
  FName HeadlineName;

  // At most this many widgets share a button row.
  static constexpr int32 ButtonsPerRow = 4;

 protected:
  void BuildWidgetTree() override;
  void NativeDestruct() override;
};

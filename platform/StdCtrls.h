// Standard controls: label, button, combo box.
//
// A label with AutoSize on sizes itself to its text (accelerators
// stripped) whenever the text or the font changes, keeping its left and
// top. A combo box keeps its items, chosen index and text; the user's
// choices and typing arrive as input, update that state and then call
// OnChange. Choosing from code, and loading items, call nothing.
#pragma once

#include "platform/Controls.h"

// <windows.h> makes a macro of GetClassInfo: see WinTypes.h.
#pragma push_macro("GetClassInfo")
#undef GetClassInfo

namespace vcl {

class TLabel : public TControl {
public:
    explicit TLabel(TComponent* AOwner);

    bool GetAutoSize() const { return FAutoSize; }
    void SetAutoSize(bool v);
    TProp<bool, TLabel> AutoSize{this, &TLabel::GetAutoSize, &TLabel::SetAutoSize};
    // The control the label names, for screen readers; null: none.
    TWinControl* FocusControl() const { return FFocusControl; }
    void SetFocusControl(TWinControl* control);

    const ClassInfo& GetClassInfo() const override { return StaticClassInfo(); }
    static const ClassInfo& StaticClassInfo();

protected:
    std::unique_ptr<WindowPeer> CreatePeer(Backend& backend, WindowPeer* parent, HWND handle,
                                           const std::string& name) override;
    void SendCaption() override;
    void CaptionChanged() override { AdjustSize(); }
    void FontChanged() override;
    void InitPeer() override;
    void SiblingsCreated() override { SendFocusControl(); }
    void Notification(TComponent* component, TOperation operation) override;

private:
    void AdjustSize();
    void SendFocusControl();
    bool FAutoSize = true;
    TWinControl* FFocusControl = nullptr;
};

class TButton : public TWinControl {
public:
    explicit TButton(TComponent* AOwner);

    const ClassInfo& GetClassInfo() const override { return StaticClassInfo(); }
    static const ClassInfo& StaticClassInfo();

protected:
    std::unique_ptr<WindowPeer> CreatePeer(Backend& backend, WindowPeer* parent, HWND handle,
                                           const std::string& name) override;
    void SendCaption() override;
    // The system draws a push button's text in the desktop's button text,
    // whatever its font's colour, so it always stands out from the face.
    TColor TextColor() const override { return clBtnText; }
};

enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };

class TComboBox : public TWinControl {
public:
    explicit TComboBox(TComponent* AOwner);
    ~TComboBox() override;

    TStrings* const Items;

    int GetItemIndex() const { return FItemIndex; }
    // An index that names no item leaves nothing chosen.
    void SetItemIndex(int index);
    TProp<int, TComboBox> ItemIndex{this, &TComboBox::GetItemIndex, &TComboBox::SetItemIndex};

    // The edit text (csDropDown) or the chosen item's text.
    AnsiString GetText() const { return FText; }
    void SetText(AnsiString text);
    TProp<AnsiString, TComboBox> Text{this, &TComboBox::GetText, &TComboBox::SetText};

    TComboBoxStyle GetStyle() const { return FStyle; }
    void SetStyle(TComboBoxStyle style);
    TProp<TComboBoxStyle, TComboBox> Style{this, &TComboBox::GetStyle, &TComboBox::SetStyle};

    // The most bytes the user may type into the edit field.
    static constexpr int MaxLength = 255;
    int ItemHeight = 16;
    // The input method to switch on while the list has the focus; the
    // desktop's input method framework follows the focus by itself here,
    // so the name is kept for the description's sake only.
    AnsiString ImeName;
    TNotifyEvent OnChange;

    const ClassInfo& GetClassInfo() const override { return StaticClassInfo(); }
    static const ClassInfo& StaticClassInfo();

protected:
    std::unique_ptr<WindowPeer> CreatePeer(Backend& backend, WindowPeer* parent, HWND handle,
                                           const std::string& name) override;
    void SendColor() override;
    void InitPeer() override;
    void WndProc(TMessage& message) override;

private:
    void ItemsChanged();
    void Changed()
    {
        if (OnChange)
            OnChange(this);
    }
    int FItemIndex = -1;
    AnsiString FText;
    TComboBoxStyle FStyle = csDropDown;
};

}  // namespace vcl

#pragma pop_macro("GetClassInfo")

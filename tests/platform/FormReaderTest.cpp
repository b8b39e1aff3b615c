// Reading form descriptions: what a good one builds, and how a bad one is
// reported (file, line, word).
#include "platform/Application.h"
#include "platform/ExtCtrls.h"
#include "platform/FormReader.h"
#include "platform/StdCtrls.h"
#include "platform/sim/SimBackend.h"

#include <gtest/gtest.h>

using namespace vcl;

namespace {

// A small form class with a published field and handler of each kind.
class TProbeForm : public TForm {
public:
    // These start null and are bound by name in StaticClassInfo below. Reading a description that
    // holds an object of the same name must set them, and an object of another class under that
    // name is refused.
    TLabel* Label1 = nullptr;
    TButton* Button1 = nullptr;
    TTimer* Timer1 = nullptr;
    int Clicks = 0;
    // Both the button's OnClick and the timer's OnTimer name this handler in the test description,
    // so Clicks counts calls from either.
    void Button1Click(TObject*) { ++Clicks; }

    explicit TProbeForm(TComponent* owner) : TForm(owner) {}
    // Parsing finishes before building starts, so a syntax error leaves the form untouched. Both
    // steps get the same file name because either can raise the error that quotes it.
    void Read(const std::string& text) { BuildForm("probe.form", ParseFormText("probe.form", text), *this); }

    const ClassInfo& GetClassInfo() const override { return StaticClassInfo(); }
    static const ClassInfo& StaticClassInfo()
    {
        // Built once, on the first call. The strings are what a description may name: a handler
        // not registered here, such as Button2Click, is an error even though the syntax is right.
        static const ClassInfo info = ClassBuilder<TProbeForm>("TProbeForm", TForm::StaticClassInfo())
                                          .Field("Label1", &TProbeForm::Label1)
                                          .Field("Button1", &TProbeForm::Button1)
                                          .Field("Timer1", &TProbeForm::Timer1)
                                          .Method("Button1Click", &TProbeForm::Button1Click)
                                          .Build();
        return info;
    }
};

class FormReader : public testing::Test {
protected:
    // Sim must stay declared before Session, which is constructed from it: members are built in
    // this order and destroyed in reverse.
    SimBackend Sim{TDateTime::Encode(2026, 12, 1, 7, 0)};
    PlatformSession Session{Sim};

    // The message of the error reading `text` raises, or "" when it reads.
    std::string ErrorOf(const std::string& text)
    {
        // Each call makes its own form and deletes it on both paths, half-built or complete. An
        // exception of another type is not caught, so it fails the calling test.
        auto* form = new TProbeForm(Application);
        try {
            form->Read(text);
        } catch (const EReadError& e) {
            delete form;
            return e.Message().ToUtf8();
        }
        delete form;
        return "";
    }
};

TEST_F(FormReader, BuildsComponentsInOrderWithPropertiesFieldsAndEvents)
{
    auto* form = new TProbeForm(Application);
    // In this raw string the backslashes reach the reader unchanged, so it has to undo the escapes
    // itself. ActiveControl names Button1 before that object appears, so the name can only be
    // resolved once the components exist.
    form->Read(R"(# a probe
object Probe: TProbeForm
  Caption = "見出し \"q\" \\"
  ClientWidth = 200
  ClientHeight = 100
  BorderIcons = [biSystemMenu]
  ActiveControl = Button1
  object Label1: TLabel
    Left = -5
    Caption = "ラベル"
    AutoSize = False
    Width = 40
  end
  object Button1: TButton
    Caption = "&OK"
    OnClick = Button1Click
  end
  object Timer1: TTimer
    Enabled = False
    OnTimer = Button1Click
  end
end)");
    EXPECT_EQ(form->Name.Bytes(), "Probe");
    EXPECT_EQ(form->Caption().ToUtf8(), "見出し \"q\" \\");
    EXPECT_EQ(form->ClientWidth(), 200);
    EXPECT_EQ(form->BorderIcons(), biSystemMenu);
    ASSERT_NE(form->Label1, nullptr);
    EXPECT_EQ(form->Label1->Left(), -5);
    EXPECT_EQ(form->Label1->Width(), 40);
    EXPECT_EQ(form->Label1->Parent(), form);
    EXPECT_EQ(form->ActiveControl(), form->Button1);
    // Components are indexed in the order of the description: Label1 is 0, Button1 is 1 and Timer1
    // is 2.
    EXPECT_EQ(form->Components(0), form->Label1);
    EXPECT_EQ(form->Components(2), form->Timer1);
    // Calls the event directly, with no simulated mouse, to show that the handler's name was bound
    // to this form's method.
    form->Button1->OnClick(form->Button1);
    EXPECT_EQ(form->Clicks, 1);
    EXPECT_FALSE(form->Timer1->Enabled());
    delete form;
}

TEST_F(FormReader, ErrorsNameFileLineAndWord)
{
    const std::string head = "object Probe: TProbeForm\n";
    struct Case {
        std::string text, error;
    } cases[] = {
        {head + "  Captoin = \"x\"\nend", "probe.form(2): unknown property of TProbeForm 'Captoin'"},
        {head + "  object Label1: TLable\n  end\nend", "probe.form(2): unknown class 'TLable'"},
        {head + "  object Button1: TButton\n    OnClick = Button2Click\n  end\nend",
         "probe.form(3): no handler 'Button2Click' for 'OnClick'"},
        {head + "  object Label1: TButton\n  end\nend", "probe.form(2): field is of class TLabel, not TButton 'Label1'"},
        {head + "  ClientWidth = \"wide\"\nend", "probe.form(2): a number expected, not a string for 'ClientWidth'"},
        {head + "  BorderStyle = bsRound\nend", "probe.form(2): unknown value 'bsRound' for 'BorderStyle'"},
        {head + "  ActiveControl = Nobody\nend", "probe.form(2): no component 'Nobody' for 'ActiveControl'"},
        {head + "  Caption = \"open\n end", "probe.form(2): unterminated string 'open'"},
        {head + "  Caption = \"\xff\"\nend", "probe.form(2): string is not UTF-8"},
        {head + "  Left = 99999999999\nend", "probe.form(2): number out of range '9999999999'"},
        {head + "  Left = 12px\nend", "probe.form(2): malformed number '12p'"},
        {head + "  Left 12\nend", "probe.form(2): '=' expected, found '12'"},
        {head + "  Caption = \"x\"\n", "probe.form(3): end of file where a property, 'object' or 'end' was expected"},
        {head + "end\nend", "probe.form(3): text after the last 'end' 'end'"},
        {head + "  Left = ;\nend", "probe.form(2): unexpected character ';'"},
        {head + "  Left = \x82\xa0\nend", "probe.form(2): unexpected character '\\x82'"},
        {"object Probe: TOther\nend", "probe.form(1): description is for another class than TProbeForm 'TOther'"},
        {head + "  object Label1: TLabel\n  end\n  object Label1: TLabel\n  end\nend",
         "probe.form(4): duplicate component name 'Label1'"},
        {head + "  object Timer1: TTimer\n    object Label1: TLabel\n    end\n  end\nend",
         "probe.form(3): cannot be placed in Timer1 'Label1'"},
        {head + "  Icon.Data = @\"missing.ico\"\nend", "probe.form(2): no embedded file 'missing.ico'"},
        {"", "probe.form(1): end of file where 'object' was expected"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ErrorOf(c.text), c.error) << c.text;
}

TEST_F(FormReader, DeepNestingIsRefusedNotOverflowed)
{
    std::string text = "object Probe: TProbeForm\n";
    for (int i = 0; i < 100000; ++i)
        text += "object L" + std::to_string(i) + ": TLabel\n";
    EXPECT_EQ(ErrorOf(text), "probe.form(33): objects nested too deep 'object'");
}

TEST_F(FormReader, AnyBytesAreReadSafely)
{
    // Every byte value in every position of a short description either
    // reads or raises EReadError; nothing else happens.
    const std::string base = "object Probe: TProbeForm\n  Left = 1\nend";
    // The base is 39 bytes long, which makes 39 × 256 = 9984 texts, each differing from it in at
    // most one byte.
    for (size_t pos = 0; pos < base.size(); ++pos)
        for (int b = 0; b < 256; ++b) {
            std::string text = base;
            text[pos] = static_cast<char>(b);
            // The message is ignored because either outcome passes; only a crash or a different
            // exception fails.
            ErrorOf(text);
        }
}

}  // namespace

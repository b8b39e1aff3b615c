// The Qt backend driven as the layer drives it, with the user's input
// synthesised on the widgets themselves. Runs on Qt's offscreen platform.
#include "platform/qt/QtBackend.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <ostream>

namespace vcl {

// GoogleTest calls this to show an AnsiString in a failed expectation, as quoted UTF-8. It finds
// the overload through the argument's type, and that lookup would not see it inside the unnamed
// namespace below.
void PrintTo(const AnsiString& text, std::ostream* out) { *out << '"' << text.ToUtf8() << '"'; }

namespace {

AnsiString U(const char* utf8) { return AnsiString::FromUtf8(utf8); }

// Looks up a widget by the name its window was created with, top-level windows first and then
// everything beneath them. Tests reach into Qt this way while the backend itself deals in window
// ids; a null result also serves as proof that a window is gone.
template <class T>
T* Widget(const char* name)
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        // The search ends at a top-level window of that name even if it is not a T: the cast then
        // gives null.
        if (top->objectName() == name)
            return qobject_cast<T*>(top);
        if (auto* child = top->findChild<T*>(name))
            return child;
    }
    return nullptr;
}

// sendEvent delivers at once, past the window system and the keyboard focus, so the widget has
// handled the key when this returns. It does not take the event over, which is why one on the
// stack will do. No release is sent; a test that needs one sends it itself.
void SendKey(QWidget* target, int key, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
}

// GoogleTest builds a new fixture for each test, so each gets its own backend, and with it its own
// QApplication, and no widget or queued input carries over.
class QtBackendTest : public ::testing::Test {
protected:
    // Input that has already happened, without waiting for more.
    std::optional<BackendEvent> Pending() { return B.Wait(B.MonotonicMs()); }

    // The form is sized but not shown. Tests that depend on visibility, such as closing, focus or
    // grabbing the picture, call SetVisible themselves.
    WindowId Form(const char* name)
    {
        const WindowId form = B.CreateWindow(WindowKind::Form, NoWindow, name);
        B.SetBounds(form, {0, 0, 300, 120});
        return form;
    }

    QtBackend B;
};

TEST_F(QtBackendTest, ButtonPressReportsClick)
{
    const WindowId form = Form("F");
    const WindowId button = B.CreateWindow(WindowKind::Button, form, "F.B");
    Widget<QPushButton>("F.B")->click();
    const auto event = Pending();
    ASSERT_TRUE(event);
    EXPECT_EQ(event->What, BackendEvent::Kind::Click);
    EXPECT_EQ(event->Target, button);
}

TEST_F(QtBackendTest, ADisabledFormTakesNoInputAndKeepsItsLook)
{
    const WindowId form = Form("F");
    B.CreateWindow(WindowKind::Button, form, "F.B");
    B.SetVisible(form, true);
    auto* button = Widget<QPushButton>("F.B");
    // A push button clicks when the space bar is released, so the press alone would report nothing
    // even on an enabled form.
    auto pressSpace = [&] {
        SendKey(button, Qt::Key_Space, " ");
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " ");
        QApplication::sendEvent(button, &release);
    };
    B.SetEnabled(form, false);
    pressSpace();
    EXPECT_FALSE(Pending());
    // The form's input must be withheld without disabling the Qt widgets, since Qt would draw
    // those grey.
    EXPECT_TRUE(button->isEnabled());  // not greyed
    B.SetEnabled(form, true);
    pressSpace();
    const auto event = Pending();
    ASSERT_TRUE(event);
    EXPECT_EQ(event->What, BackendEvent::Kind::Click);
}

TEST_F(QtBackendTest, QueuedInputComesBeforeAPassedDeadline)
{
    const WindowId form = Form("F");
    B.CreateWindow(WindowKind::Button, form, "F.B");
    Widget<QPushButton>("F.B")->click();
    // The deadline is already a second past, yet the waiting click must still come out. The second
    // call finds the queue empty and returns nothing.
    EXPECT_TRUE(B.Wait(B.MonotonicMs() - 1000));
    EXPECT_FALSE(B.Wait(B.MonotonicMs() - 1000));
}

TEST_F(QtBackendTest, WaitReturnsNothingOnlyOnceTheDeadlineHasCome)
{
    // Deadlines are absolute times on the MonotonicMs clock. Started at 5000, the wait must not
    // give up at 5029, as a timer rounded down could make it do.
    const std::int64_t deadline = B.MonotonicMs() + 30;
    EXPECT_FALSE(B.Wait(deadline));
    EXPECT_GE(B.MonotonicMs(), deadline);
}

TEST_F(QtBackendTest, ClosingAFormAsksTheLayerAndKeepsTheWindow)
{
    const WindowId form = Form("F");
    B.SetVisible(form, true);
    // close() asks the widget as the title bar's button would. The event must be refused there,
    // because hiding the form is the layer's decision; hence the check that it is still visible.
    Widget<QWidget>("F")->close();
    const auto event = Pending();
    ASSERT_TRUE(event);
    EXPECT_EQ(event->What, BackendEvent::Kind::Close);
    EXPECT_EQ(event->Target, form);
    EXPECT_TRUE(Widget<QWidget>("F")->isVisible());
}

TEST_F(QtBackendTest, DestroyingAFormDropsInputQueuedForItsControls)
{
    const WindowId doomed = Form("Doomed");
    B.CreateWindow(WindowKind::Button, doomed, "Doomed.B");
    const WindowId kept = Form("Kept");
    const WindowId keptButton = B.CreateWindow(WindowKind::Button, kept, "Kept.B");
    // The doomed click is queued first, so if destroying the form dropped only input aimed at the
    // form itself, the first event read below would be its button's.
    Widget<QPushButton>("Doomed.B")->click();
    Widget<QPushButton>("Kept.B")->click();
    B.DestroyWindow(doomed);
    EXPECT_EQ(Widget<QWidget>("Doomed"), nullptr);
    const auto event = Pending();
    ASSERT_TRUE(event);
    EXPECT_EQ(event->Target, keptButton);
    EXPECT_FALSE(Pending());
}

TEST_F(QtBackendTest, UnknownWindowsAreIgnored)
{
    const WindowId form = Form("F");
    B.DestroyWindow(form);
    // From here on the id is stale, and every call must pass over it without a crash, an event or
    // a new widget. The tab order below adds 77, an id this test was never given.
    B.DestroyWindow(form);
    B.SetText(form, U("x"));
    B.SetBounds(form, {1, 2, 3, 4});
    B.SetColor(form, 0);
    B.SetFont(form, {});
    B.SetVisible(form, true);
    B.SetFocus(form);
    B.SetItems(form, {U("a")});
    B.SetItemIndex(form, 0);
    B.SetTabOrder({form, 77});
    EXPECT_EQ(Widget<QWidget>("F"), nullptr);
    EXPECT_FALSE(Pending());
}

TEST_F(QtBackendTest, PickingAListItemReportsItsIndex)
{
    const WindowId form = Form("F");
    const WindowId combo = B.CreateWindow(WindowKind::ComboBox, form, "F.C");
    B.SetItems(combo, {U("バス"), U("電車")});
    B.SetItemIndex(combo, 0);
    // On a closed list the Down key moves the choice from item 0 to item 1 as the user's own act,
    // which must be reported, unlike the SetItemIndex before it.
    SendKey(Widget<QComboBox>("F.C"), Qt::Key_Down);
    const auto event = Pending();
    ASSERT_TRUE(event);
    EXPECT_EQ(event->What, BackendEvent::Kind::Choose);
    EXPECT_EQ(event->Target, combo);
    EXPECT_EQ(event->Index, 1);
    EXPECT_EQ(Widget<QComboBox>("F.C")->currentText(), QStringLiteral("電車"));
}

TEST_F(QtBackendTest, TypingIntoAComboReportsExactlyWhatWasTyped)
{
    const WindowId form = Form("F");
    const WindowId combo = B.CreateWindow(WindowKind::ComboBox, form, "F.C");
    B.SetComboStyle(combo, true, 5);
    B.SetItems(combo, {U("07:45"), U("08:00")});
    B.SetVisible(form, true);
    B.SetFocus(combo);
    // Filling, showing and focusing the combo are the program's doing and must leave nothing
    // queued, or the first event read below would not be the typed key's.
    EXPECT_FALSE(Pending());
    QLineEdit* edit = Widget<QComboBox>("F.C")->lineEdit();
    // Both items begin with "0", so Qt's own inline completion would extend the text to a whole
    // item here.
    SendKey(edit, Qt::Key_0, QStringLiteral("0"));
    auto event = Pending();
    ASSERT_TRUE(event);
    EXPECT_EQ(event->What, BackendEvent::Kind::Edit);
    EXPECT_EQ(event->Target, combo);
    EXPECT_EQ(event->Text, U("0"));
    // No completion from the list is filled in behind the layer's back.
    EXPECT_EQ(edit->text(), QStringLiteral("0"));
    // The edit field inserts the event's text whatever its key code, so a character without a key
    // of its own can be typed. It lands after the "0".
    SendKey(edit, Qt::Key_unknown, QStringLiteral("時"));
    event = Pending();
    ASSERT_TRUE(event);
    EXPECT_EQ(event->Text, U("0時"));
}

TEST_F(QtBackendTest, ProgramChangesToAComboReportNothingAndKeepTheEditText)
{
    const WindowId form = Form("F");
    const WindowId combo = B.CreateWindow(WindowKind::ComboBox, form, "F.C");
    B.SetComboStyle(combo, true, 0);
    B.SetText(combo, U("08:10"));
    // Qt makes the first item current when an empty combo is filled, which would replace "08:10"
    // with "07:45"; the backend has to keep the text.
    B.SetItems(combo, {U("07:45"), U("07:50")});
    EXPECT_EQ(Widget<QComboBox>("F.C")->currentText(), QStringLiteral("08:10"));
    B.SetItemIndex(combo, 1);
    EXPECT_EQ(Widget<QComboBox>("F.C")->currentText(), QStringLiteral("07:50"));
    B.SetText(combo, U("08:20"));
    // Choosing no item in Qt clears the edit field, so the text must be preserved around this call
    // too.
    B.SetItemIndex(combo, -1);
    EXPECT_EQ(Widget<QComboBox>("F.C")->currentText(), QStringLiteral("08:20"));
    EXPECT_FALSE(Pending());
}

TEST_F(QtBackendTest, ChoosingNoItemWhileTheUserTypesKeepsTextAndCursor)
{
    const WindowId form = Form("F");
    const WindowId combo = B.CreateWindow(WindowKind::ComboBox, form, "F.C");
    B.SetComboStyle(combo, true, 0);
    B.SetItems(combo, {U("07:45"), U("08:00")});
    B.SetItemIndex(combo, 0);
    QLineEdit* edit = Widget<QComboBox>("F.C")->lineEdit();
    // The cursor stands after the "0" of "07:45". Typing "8" there gives "087:45" with the cursor
    // at 2; setting the text afresh would move it to the end.
    edit->setCursorPosition(1);
    SendKey(edit, Qt::Key_8, QStringLiteral("8"));
    ASSERT_TRUE(Pending());
    // The text no longer names an item, so the layer chooses none.
    B.SetItemIndex(combo, -1);
    EXPECT_EQ(edit->text(), QStringLiteral("087:45"));
    EXPECT_EQ(edit->cursorPosition(), 2);
}

TEST_F(QtBackendTest, EnterKeyInTheEditFieldAddsNoItem)
{
    const WindowId form = Form("F");
    const WindowId combo = B.CreateWindow(WindowKind::ComboBox, form, "F.C");
    B.SetComboStyle(combo, true, 0);
    B.SetText(combo, U("09:00"));
    // By default Qt's editable combo adds the typed text to its list on Return.
    SendKey(Widget<QComboBox>("F.C")->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(Widget<QComboBox>("F.C")->count(), 0);
}

TEST_F(QtBackendTest, LabelShowsAccelerator)
{
    const WindowId form = Form("F");
    const WindowId label = B.CreateWindow(WindowKind::Label, form, "F.L");
    // One "&" underlines the character after it, "&&" is a plain "&", and "<x>" must be escaped
    // because the label's text is HTML. The two spaces must survive as well, though HTML folds a
    // run of them into one.
    B.SetText(label, U("時&刻  a&&b <x>"));
    QTextDocument shown;
    shown.setHtml(Widget<QLabel>("F.L")->text());
    EXPECT_EQ(shown.toPlainText(), QStringLiteral("時刻  a&b <x>"));
    QTextCursor cursor(&shown);
    cursor.setPosition(2);  // after "時刻": its format is the accelerator's
    EXPECT_TRUE(cursor.charFormat().fontUnderline());
    // A cursor's format is that of the character before it, here the second space, so the
    // underline must have ended with "刻".
    cursor.setPosition(4);
    EXPECT_FALSE(cursor.charFormat().fontUnderline());
}

TEST_F(QtBackendTest, LabelsShowTheFormsColourAsItChanges)
{
    const WindowId form = Form("F");
    const WindowId label = B.CreateWindow(WindowKind::Label, form, "F.L");
    B.SetBounds(label, {10, 10, 200, 40});
    B.SetText(label, U("出発"));
    B.SetVisible(form, true);
    // The second round changes a form that has already been painted, so a label keeping its
    // earlier background would show.
    for (TColor color : {TColor{0x0000FF}, TColor{0xFF0000}}) {
        B.SetColor(form, color);
        const QImage image = Widget<QWidget>("F")->grab().toImage();
        // TColor holds blue in the high byte and red in the low one: 0x0000FF is red, 0xFF0000
        // blue.
        const QColor expected = color == 0x0000FF ? Qt::red : Qt::blue;
        EXPECT_EQ(image.pixelColor(5, 5), expected);
        // The label spans x 10 to 209 and y 10 to 49, so this point lies just inside its lower
        // right corner.
        EXPECT_EQ(image.pixelColor(205, 45), expected);  // a label corner, away from its text
    }
}

TEST_F(QtBackendTest, TheWindowsJapaneseFontNameMapsToACondensedJapaneseFont)
{
    FontSpec windowsFont;
    windowsFont.Name = U("ＭＳ Ｐゴシック");
    FontSpec ipa = windowsFont;
    ipa.Name = "IPAPGothic";
    const AnsiString text = U("今日は07:45発のバスに乗ろう");
    // The mapped font must keep the height and lose some width. If the plain text is 200 wide, the
    // mapped one has to measure 171 to 199.
    const TSize mapped = B.TextExtent(windowsFont, text), plain = B.TextExtent(ipa, text);
    EXPECT_EQ(mapped.Height, plain.Height);
    EXPECT_GT(mapped.Width, plain.Width * 85 / 100);
    EXPECT_LT(mapped.Width, plain.Width);
    // The clock line fits the 93 pixels its label has on the main window.
    EXPECT_LE(B.TextExtent(windowsFont, U("現在23:59です")).Width, 93);
}

TEST_F(QtBackendTest, LocalNowIsTheLocalClock)
{
    // Turns a whole second into the layer's local milliseconds. tm counts years from 1900 and
    // months from 0, hence the additions.
    auto encode = [](std::time_t t) {
        std::tm local{};
        localtime_r(&t, &local);
        return TDateTime::Encode(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                                 local.tm_min, local.tm_sec)
            .LocalMs();
    };
    const std::time_t before = std::time(nullptr);
    const std::int64_t now = B.LocalNow().LocalMs();
    const std::time_t after = std::time(nullptr);
    EXPECT_LE(encode(before), now);
    // LocalNow may carry milliseconds that time() drops. With both readings at second 10, a value
    // of 10.4 is right, so the bound is the start of second 11, exclusive.
    EXPECT_LT(now, encode(after + 1));
}

// Stands outside the fixture because the question is asked before any backend exists.
TEST(QtBackendDisplay, NeedsADisplayOrAnExplicitPlatform)
{
    // Copied before the variable is unset, as getenv's pointer need not outlive that. The value is
    // put back at the end, because backends made by later tests choose their platform by it.
    const std::string platform = std::getenv("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "";
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("QT_QPA_PLATFORM");
    EXPECT_FALSE(QtBackend::DisplayAvailable());
    setenv("WAYLAND_DISPLAY", "wayland-0", 1);
    EXPECT_TRUE(QtBackend::DisplayAvailable());
    unsetenv("WAYLAND_DISPLAY");
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    EXPECT_TRUE(QtBackend::DisplayAvailable());
    if (platform.empty())
        unsetenv("QT_QPA_PLATFORM");
    else
        setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
}

}  // namespace
}  // namespace vcl

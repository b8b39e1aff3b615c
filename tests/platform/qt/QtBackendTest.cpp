// The Qt backend's own ways, driven as the layer drives it, with the
// user's input synthesised on the widgets themselves. Runs on Qt's
// offscreen platform. What every backend must do is checked by the
// conformance suite.
#include "platform/SysUtils.h"
#include "platform/qt/QtBackend.h"
#include "platform/qt/QtSession.h"
#include "tests/platform/qt/QtTestWidgets.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <ostream>

namespace vcl {

void PrintTo(const AnsiString& text, std::ostream* out) { *out << '"' << text.ToUtf8() << '"'; }

namespace {

AnsiString U(const char* utf8) { return AnsiString::FromUtf8(utf8); }

template <class T>
T* Widget(const char* name)
{
    return FindWidget<T>(QString::fromUtf8(name));
}

void SendKey(QWidget* target, int key, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
}

class QtBackendTest : public ::testing::Test {
protected:
    // Input that has already happened, without waiting for more; a form's
    // activation, which comes as a window is shown, passes by.
    std::optional<InputEvent> Pending()
    {
        std::optional<InputEvent> event;
        do
            event = B.Events().Next(B.Events().MonotonicMs());
        while (event && event->Msg == WM_ACTIVATE);
        return event;
    }

    std::unique_ptr<FormPeer> Form(const char* name)
    {
        auto form = B.CreateForm(NextHandle++, name);
        form->SetBounds({0, 0, 300, 120});
        return form;
    }

    QtBackend B;
    HWND NextHandle = 1;
};

TEST_F(QtBackendTest, ADisabledFormTakesNoInputAndKeepsItsLook)
{
    auto form = Form("F");
    auto button = B.CreateButton(*form, NextHandle++, "F.B");
    form->SetVisible(true);
    auto* widget = Widget<QPushButton>("F.B");
    auto pressSpace = [&] {
        SendKey(widget, Qt::Key_Space, " ");
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " ");
        QApplication::sendEvent(widget, &release);
    };
    form->SetEnabled(false);
    pressSpace();
    EXPECT_FALSE(Pending());
    EXPECT_TRUE(widget->isEnabled());  // not greyed
    form->SetEnabled(true);
    pressSpace();
    const auto event = Pending();
    ASSERT_TRUE(event);
    EXPECT_EQ(event->Msg, CN_CLICKED);
}

TEST_F(QtBackendTest, WaitReturnsNothingOnlyOnceTheDeadlineHasCome)
{
    const std::int64_t deadline = B.Events().MonotonicMs() + 30;
    EXPECT_FALSE(B.Events().Next(deadline));
    EXPECT_GE(B.Events().MonotonicMs(), deadline);
}

TEST_F(QtBackendTest, ClosingAFormAsksTheLayerAndKeepsTheWindow)
{
    auto form = Form("F");
    form->SetVisible(true);
    Widget<QWidget>("F")->close();
    const auto event = Pending();
    ASSERT_TRUE(event);
    EXPECT_EQ(event->Msg, WM_CLOSE);
    EXPECT_EQ(event->Target, 1u);
    EXPECT_TRUE(Widget<QWidget>("F")->isVisible());
}

TEST_F(QtBackendTest, PickingAListItemReportsItsIndex)
{
    auto form = Form("F");
    auto combo = B.CreateComboBox(*form, NextHandle++, "F.C");
    combo->SetItems({U("バス"), U("電車")});
    combo->SetItemIndex(0);
    SendKey(Widget<QComboBox>("F.C"), Qt::Key_Down);
    const auto event = Pending();
    ASSERT_TRUE(event);
    EXPECT_EQ(event->Msg, CN_SELECT);
    EXPECT_EQ(event->Target, 2u);
    EXPECT_EQ(event->WParam, 1u);
    EXPECT_EQ(Widget<QComboBox>("F.C")->currentText(), QStringLiteral("電車"));
}

TEST_F(QtBackendTest, TypingIntoAComboReportsExactlyWhatWasTyped)
{
    auto form = Form("F");
    auto combo = B.CreateComboBox(*form, NextHandle++, "F.C");
    combo->SetStyle(true, 5);
    combo->SetItems({U("07:45"), U("08:00")});
    form->SetVisible(true);
    combo->SetFocus();
    EXPECT_FALSE(Pending());
    QLineEdit* edit = Widget<QComboBox>("F.C")->lineEdit();
    SendKey(edit, Qt::Key_0, QStringLiteral("0"));
    auto event = Pending();
    ASSERT_TRUE(event);
    EXPECT_EQ(event->Msg, CN_EDITED);
    EXPECT_EQ(event->Target, 2u);
    EXPECT_EQ(event->Text, U("0"));
    // No completion from the list is filled in behind the layer's back.
    EXPECT_EQ(edit->text(), QStringLiteral("0"));
    SendKey(edit, Qt::Key_unknown, QStringLiteral("時"));
    event = Pending();
    ASSERT_TRUE(event);
    EXPECT_EQ(event->Text, U("0時"));
}

TEST_F(QtBackendTest, ProgramChangesToAComboReportNothingAndKeepTheEditText)
{
    auto form = Form("F");
    auto combo = B.CreateComboBox(*form, NextHandle++, "F.C");
    combo->SetStyle(true, 0);
    combo->SetEditText(U("08:10"));
    combo->SetItems({U("07:45"), U("07:50")});
    EXPECT_EQ(Widget<QComboBox>("F.C")->currentText(), QStringLiteral("08:10"));
    combo->SetItemIndex(1);
    EXPECT_EQ(Widget<QComboBox>("F.C")->currentText(), QStringLiteral("07:50"));
    combo->SetEditText(U("08:20"));
    combo->SetItemIndex(-1);
    EXPECT_EQ(Widget<QComboBox>("F.C")->currentText(), QStringLiteral("08:20"));
    EXPECT_FALSE(Pending());
}

TEST_F(QtBackendTest, ChoosingNoItemWhileTheUserTypesKeepsTextAndCursor)
{
    auto form = Form("F");
    auto combo = B.CreateComboBox(*form, NextHandle++, "F.C");
    combo->SetStyle(true, 0);
    combo->SetItems({U("07:45"), U("08:00")});
    combo->SetItemIndex(0);
    QLineEdit* edit = Widget<QComboBox>("F.C")->lineEdit();
    edit->setCursorPosition(1);
    SendKey(edit, Qt::Key_8, QStringLiteral("8"));
    ASSERT_TRUE(Pending());
    // The text no longer names an item, so the layer chooses none.
    combo->SetItemIndex(-1);
    EXPECT_EQ(edit->text(), QStringLiteral("087:45"));
    EXPECT_EQ(edit->cursorPosition(), 2);
}

TEST_F(QtBackendTest, EnterKeyInTheEditFieldAddsNoItem)
{
    auto form = Form("F");
    auto combo = B.CreateComboBox(*form, NextHandle++, "F.C");
    combo->SetStyle(true, 0);
    combo->SetEditText(U("09:00"));
    SendKey(Widget<QComboBox>("F.C")->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(Widget<QComboBox>("F.C")->count(), 0);
}

TEST_F(QtBackendTest, CaptionsUnderlineTheAcceleratorTheLayerFound)
{
    auto form = Form("F");
    auto label = B.CreateLabel(*form, NextHandle++, "F.L");
    label->SetCaption({U("時刻  a&b <x>"), 2});
    QTextDocument shown;
    shown.setHtml(Widget<QLabel>("F.L")->text());
    EXPECT_EQ(shown.toPlainText(), QStringLiteral("時刻  a&b <x>"));
    QTextCursor cursor(&shown);
    cursor.setPosition(2);  // after "時刻": its format is the accelerator's
    EXPECT_TRUE(cursor.charFormat().fontUnderline());
    cursor.setPosition(4);
    EXPECT_FALSE(cursor.charFormat().fontUnderline());

    // With no accelerator the text is laid out plain, and stays literal.
    label->SetCaption({U("<b>a&amp;</b>  x\r\ny"), -1});
    EXPECT_EQ(Widget<QLabel>("F.L")->textFormat(), Qt::PlainText);
    EXPECT_EQ(ShownText(Widget<QLabel>("F.L")), QStringLiteral("<b>a&amp;</b>  x\ny"));
    label->SetCaption({U("a<b>&c"), 1});
    EXPECT_EQ(Widget<QLabel>("F.L")->textFormat(), Qt::RichText);
    EXPECT_EQ(ShownText(Widget<QLabel>("F.L")), QStringLiteral("a<b>&c"));

    auto button = B.CreateButton(*form, NextHandle++, "F.B");
    button->SetCaption({U("了解(O) & co"), 5});
    EXPECT_EQ(Widget<QPushButton>("F.B")->text(), QStringLiteral("了解(&O) && co"));
}

TEST_F(QtBackendTest, LabelsShowTheFormsColourAsItChanges)
{
    auto form = Form("F");
    auto label = B.CreateLabel(*form, NextHandle++, "F.L");
    label->SetBounds({10, 10, 200, 40});
    label->SetCaption({U("出発"), -1});
    form->SetVisible(true);
    for (TColor color : {TColor{0x0000FF}, TColor{0xFF0000}}) {
        form->SetColor(color);
        const QImage image = Widget<QWidget>("F")->grab().toImage();
        const QColor expected = color == 0x0000FF ? Qt::red : Qt::blue;
        EXPECT_EQ(image.pixelColor(5, 5), expected);
        EXPECT_EQ(image.pixelColor(205, 45), expected);  // a label corner, away from its text
    }
}

// Runs what is due, and what that posted in turn.
void Settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

TEST_F(QtBackendTest, AColourChangeRepaintsTheFormAndEachControlOnce)
{
    auto form = Form("F");
    auto label = B.CreateLabel(*form, NextHandle++, "F.L");
    label->SetBounds({10, 10, 200, 40});
    label->SetCaption({U("あと10分でバスがでるよ"), -1});
    auto button = B.CreateButton(*form, NextHandle++, "F.B");
    button->SetBounds({10, 60, 75, 25});
    button->SetCaption({U("了解(O)"), 5});
    form->SetVisible(true);
    Settle();
    struct PaintCounter : QObject {
        std::map<QObject*, int> Paints;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            Paints[watched] += event->type() == QEvent::Paint;
            return false;
        }
    } counter;
    const std::array<QWidget*, 3> widgets = {Widget<QWidget>("F"), Widget<QWidget>("F.L"), Widget<QWidget>("F.B")};
    for (QWidget* widget : widgets)
        widget->installEventFilter(&counter);
    // The first change to black also paints each control into its picture
    // of black (each has one of white, the colour it showed with); from
    // then on they are drawn from their pictures.
    const std::array<TColor, 4> colors = {0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF};
    for (size_t round = 0; round < colors.size(); ++round) {
        counter.Paints.clear();
        form->SetColor(colors[round]);
        Settle();
        for (QWidget* widget : widgets)
            EXPECT_EQ(counter.Paints[widget], widget != widgets[0] && round == 0 ? 2 : 1)
                << widget->objectName().toStdString() << " in round " << round;
    }
}

// The largest difference of one colour channel between two pictures.
int LargestDifference(const QImage& a, const QImage& b)
{
    int largest = a.size() == b.size() ? 0 : 255;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y)
        for (int x = 0; x < std::min(a.width(), b.width()); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            largest = std::max({largest, std::abs(p.red() - q.red()), std::abs(p.green() - q.green()),
                                std::abs(p.blue() - q.blue())});
        }
    return largest;
}

// A label and a button on a flashing form, through changes of their look
// and of the form's colour: each looks the same painted anew (the first
// time at a colour with a look) and drawn from its picture, and the label
// looks as a plain Qt one with the same look beside it on the same form.
TEST_F(QtBackendTest, ControlsOnAFlashingFormLookAsIfPaintedAnew)
{
    auto form = B.CreateForm(NextHandle++, "F");
    form->SetBounds({0, 0, 420, 160});
    auto label = B.CreateLabel(*form, NextHandle++, "F.L");
    label->SetBounds({10, 10, 190, 40});
    FontSpec lime;
    lime.Name = U("ＭＳ Ｐゴシック");
    lime.PixelHeight = 28;
    lime.Color = 0x00FF00;
    label->SetFont(lime, false);
    label->SetCaption({U("あと10分で"), -1});
    auto button = B.CreateButton(*form, NextHandle++, "F.B");
    button->SetBounds({10, 100, 75, 25});
    button->SetCaption({U("了解(O)"), 5});
    form->SetVisible(true);
    Settle();
    auto* formWidget = Widget<QWidget>("F");
    auto* pictured = Widget<QLabel>("F.L");
    auto* picturedButton = Widget<QPushButton>("F.B");
    auto* plain = new QLabel(formWidget);
    plain->show();
    constexpr int Beside = 210;
    const auto copyLook = [&] {
        plain->setFont(pictured->font());
        plain->setPalette(pictured->palette());
        plain->setGeometry(pictured->geometry().translated(Beside, 0));
        plain->setEnabled(pictured->isEnabled());
        plain->setTextFormat(pictured->textFormat());
        plain->setAlignment(pictured->alignment());
        plain->setText(pictured->text());
    };
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"as made", [] {}},
        {"new captions",
         [&] {
             label->SetCaption({U("あと9分で"), -1});
             button->SetCaption({U("はい(Y)"), 3});
         }},
        {"an accelerator", [&] { label->SetCaption({U("乗車時刻(T)"), 5}); }},
        {"another text colour",
         [&] {
             lime.Color = 0x0000FF;
             label->SetFont(lime, false);
         }},
        {"pressed", [&] { picturedButton->setDown(true); }},
        {"disabled",
         [&] {
             label->SetEnabled(false);
             button->SetEnabled(false);
         }},
        {"resized",
         [&] {
             label->SetBounds({10, 10, 150, 50});
             button->SetBounds({10, 100, 90, 30});
         }},
    };
    for (const auto& [what, change] : changes) {
        change();
        copyLook();
        for (TColor color : {TColor{0x000000}, TColor{0xFFFFFF}}) {
            const std::string where = std::string(what) + " over " + (color ? "white" : "black");
            form->SetColor(color);
            // Grabbed before the event loop runs: painted anew.
            const QImage anew = formWidget->grab().toImage();
            Settle();
            const QImage drawn = formWidget->grab().toImage();
            for (QWidget* widget : {static_cast<QWidget*>(pictured), static_cast<QWidget*>(picturedButton)}) {
                const QRect area = widget->geometry();
                EXPECT_TRUE(anew.copy(area) == drawn.copy(area)) << where << ": " << widget->objectName().toStdString();
            }
            // Text drawn into a picture may round a level apart.
            const QRect area = pictured->geometry();
            EXPECT_LE(LargestDifference(drawn.copy(area), drawn.copy(area.translated(Beside, 0))), 2) << where;
        }
    }
}

TEST_F(QtBackendTest, TheWindowsJapaneseFontNameMapsToACondensedJapaneseFont)
{
    FontSpec windowsFont;
    windowsFont.Name = U("ＭＳ Ｐゴシック");
    FontSpec ipa = windowsFont;
    ipa.Name = "IPAPGothic";
    const AnsiString text = U("今日は07:45発のバスに乗ろう");
    DesktopServices& desktop = B.Desktop();
    const TSize mapped = desktop.TextExtent(windowsFont, text), plain = desktop.TextExtent(ipa, text);
    EXPECT_EQ(mapped.Height, plain.Height);
    EXPECT_GT(mapped.Width, plain.Width * 85 / 100);
    EXPECT_LT(mapped.Width, plain.Width);
    // The clock line fits the 93 pixels its label has on the main window.
    EXPECT_LE(desktop.TextExtent(windowsFont, U("現在23:59です")).Width, 93);
}

TEST_F(QtBackendTest, TheFirstFormsFontBecomesTheApplicationsAndMenusKeepTheDesktopsSize)
{
    const QFont desktop = QApplication::font();
    FontSpec forms, big;
    forms.Name = big.Name = U("ＭＳ Ｐゴシック");
    forms.PixelHeight = 15;
    big.PixelHeight = 40;
    auto first = Form("F");
    first->SetFont(forms, false);
    auto second = Form("G");
    second->SetFont(big, false);
    // A new edit field lays itself out in the application's font first:
    // it is the forms' own, so one font is loaded for both.
    EXPECT_EQ(QApplication::font(), Widget<QWidget>("F")->font());
    for (const char* className : {"QMenu", "QTipLabel", "QMessageBox"})
        EXPECT_EQ(QApplication::font(className), desktop) << className;
    EXPECT_EQ(Widget<QWidget>("G")->font().pixelSize(), 40);
}

TEST_F(QtBackendTest, AControlFollowsItsParentsFontOnlyWhileItTakesIt)
{
    FontSpec small, big;
    small.Name = big.Name = U("ＭＳ Ｐゴシック");
    big.PixelHeight = 40;
    auto form = Form("F");
    form->SetFont(small, false);
    auto taking = B.CreateLabel(*form, NextHandle++, "F.Taking");
    auto own = B.CreateLabel(*form, NextHandle++, "F.Own");
    taking->SetFont(small, true);
    own->SetFont(small, false);
    form->SetFont(big, false);
    EXPECT_EQ(Widget<QLabel>("F.Taking")->font().pixelSize(), 40);
    EXPECT_EQ(Widget<QLabel>("F.Own")->font().pixelSize(), 15);
    // Characters the Japanese gothic lacks still have a glyph from a
    // fallback font: a summation sign (CP932 0x8794) and the replacement
    // character of an undecodable byte.
    const QFontMetrics metrics(Widget<QLabel>("F.Own")->font());
    EXPECT_TRUE(metrics.inFontUcs4(0x2211));
    EXPECT_TRUE(metrics.inFontUcs4(0xFFFD));
}

TEST_F(QtBackendTest, LocalMsIsTheLocalClock)
{
    auto encode = [](std::time_t t) {
        std::tm local{};
        localtime_r(&t, &local);
        return TDateTime::Encode(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                                 local.tm_min, local.tm_sec)
            .LocalMs();
    };
    const std::time_t before = std::time(nullptr);
    const std::int64_t now = B.Events().LocalMs();
    const std::time_t after = std::time(nullptr);
    EXPECT_LE(encode(before), now);
    EXPECT_LT(now, encode(after + 1));
}

// The zone's offset follows its summer time, and the layer's zone reads
// the hour that repeats as its first showing and the hour that is skipped
// with the offset before it.
TEST_F(QtBackendTest, TheZonesOffsetFollowsItsSummerTime)
{
    const char* previous = std::getenv("TZ");
    const std::string saved = previous ? previous : "";
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    constexpr std::int64_t Hour = 3'600'000;
    const TDateTime springChange = TDateTime::Encode(2027, 3, 28, 1, 0);
    const TDateTime autumnChange = TDateTime::Encode(2027, 10, 31, 1, 0);
    EXPECT_EQ(B.Events().UtcOffsetMs(springChange.LocalMs() - 1), Hour);
    EXPECT_EQ(B.Events().UtcOffsetMs(springChange.LocalMs()), 2 * Hour);
    EXPECT_EQ(B.Events().UtcOffsetMs(autumnChange.LocalMs() - 1), 2 * Hour);
    EXPECT_EQ(B.Events().UtcOffsetMs(autumnChange.LocalMs()), Hour);
    SetCurrentBackend(&B);
    const TTimeZone& zone = TTimeZone::Local();
    EXPECT_EQ(zone.ToUniversalTime(TDateTime::Encode(2027, 10, 31, 2, 30)).LocalMs(),
              TDateTime::Encode(2027, 10, 31, 0, 30).LocalMs());
    EXPECT_EQ(zone.ToUniversalTime(TDateTime::Encode(2027, 3, 28, 2, 30)).LocalMs(),
              TDateTime::Encode(2027, 3, 28, 1, 30).LocalMs());
    EXPECT_EQ(zone.ToLocalTime(TDateTime::Encode(2027, 10, 31, 1, 30)).LocalMs(),
              TDateTime::Encode(2027, 10, 31, 2, 30).LocalMs());
    SetCurrentBackend(nullptr);
    previous ? setenv("TZ", saved.c_str(), 1) : unsetenv("TZ");
    tzset();
}

// The signals that end a session, with the dispositions a desktop gives
// them whatever the test runner was started with; the runner's come back
// afterwards.
class QtBackendSignals : public ::testing::Test {
protected:
    QtBackendSignals()
    {
        for (size_t i = 0; i < Signals.size(); ++i) {
            sigaction(Signals[i], nullptr, &FRunners[i]);
            std::signal(Signals[i], SIG_DFL);
        }
    }
    ~QtBackendSignals() override
    {
        for (size_t i = 0; i < Signals.size(); ++i)
            sigaction(Signals[i], &FRunners[i], nullptr);
    }
    static auto Handler(int signal)
    {
        struct sigaction action {};
        sigaction(signal, nullptr, &action);
        return action.sa_handler;
    }
    static constexpr auto& Signals = QtSessionSignals::Signals;

private:
    std::array<struct sigaction, Signals.size()> FRunners{};
};

// Each is reported as WM_QUIT for no window; signals that come together
// are one report.
TEST_F(QtBackendSignals, EachIsReportedAsQuit)
{
    QtBackend backend;
    auto next = [&](int ms) { return backend.Events().Next(backend.Events().MonotonicMs() + ms); };
    for (int signal : Signals) {
        SCOPED_TRACE(signal);
        std::raise(signal);
        std::raise(signal);
        const auto event = next(1000);
        ASSERT_TRUE(event);
        EXPECT_EQ(event->Target, 0u);
        EXPECT_EQ(event->Msg, WM_QUIT);
        EXPECT_FALSE(next(0));
    }
}

TEST_F(QtBackendSignals, AnIgnoredOneStaysIgnoredAndTheHandlersBeforeComeBack)
{
    std::signal(SIGHUP, SIG_IGN);
    {
        QtBackend backend;
        EXPECT_EQ(Handler(SIGHUP), SIG_IGN);
        EXPECT_NE(Handler(SIGTERM), SIG_DFL);
        EXPECT_NE(Handler(SIGINT), SIG_DFL);
    }
    EXPECT_EQ(Handler(SIGHUP), SIG_IGN);
    EXPECT_EQ(Handler(SIGTERM), SIG_DFL);
    EXPECT_EQ(Handler(SIGINT), SIG_DFL);
}

TEST(QtBackendDisplay, NeedsADisplayOrAnExplicitPlatform)
{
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

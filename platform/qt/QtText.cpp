#include "platform/qt/QtText.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPalette>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <string_view>

namespace vcl {
namespace {

// The Windows Japanese UI fonts the forms ask for. No Linux desktop has
// them, and fontconfig alone would pick a font without kana, so the font
// names the first installed Japanese gothic instead, and that one alone: a
// substitution or a list of families would have Qt work out fallback
// lists for every name and script up front, a fifth of the start-up. A
// character the gothic lacks still falls back, when it is drawn.
const QStringList WindowsJapaneseFonts = {QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS UI Gothic")};

// Looked up among the installed Japanese families by name: asking for one
// family (QFontDatabase::hasFamily) would have fontconfig run its whole
// substitution configuration over the name first.
const QString& JapaneseFamily()
{
    static const QString family = [] {
        const QStringList installed = QFontDatabase::families(QFontDatabase::Japanese);
        for (const char* name : ProportionalStandInGothics)
            if (installed.contains(QLatin1String(name), Qt::CaseInsensitive))
                return QString::fromLatin1(name);
        return QString::fromLatin1(ProportionalStandInGothics[0]);
    }();
    return family;
}

// The shown text split at the accelerator: before it, the accelerator
// character itself (a whole CP932 character), after it.
struct Pieces {
    QString Before, Accelerator, After;
};

Pieces Split(const AcceleratedText& caption)
{
    const std::string& bytes = caption.Shown.Bytes();
    if (caption.AcceleratorAt < 0 || caption.AcceleratorAt >= caption.Shown.Length())
        return {Decode(caption.Shown), {}, {}};
    const auto at = static_cast<size_t>(caption.AcceleratorAt);
    const size_t length = IsCp932LeadByte(static_cast<unsigned char>(bytes[at])) && at + 1 < bytes.size() ? 2 : 1;
    return {Decode(AnsiString(std::string_view(bytes).substr(0, at))),
            Decode(AnsiString(std::string_view(bytes).substr(at, length))),
            Decode(AnsiString(std::string_view(bytes).substr(at + length)))};
}

QString Escaped(const QString& text)
{
    QString html = text.toHtmlEscaped();
    html.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    html.remove(QLatin1Char('\r'));
    return html;
}

}  // namespace

QString Decode(const AnsiString& text)
{
    QString decoded(text.Length(), Qt::Uninitialized);
    decoded.truncate(static_cast<qsizetype>(text.ToUtf16(reinterpret_cast<char16_t*>(decoded.data()))));
    return decoded;
}

QString MnemonicText(const AcceleratedText& caption)
{
    Pieces p = Split(caption);
    auto escape = [](QString s) { return s.replace(QLatin1Char('&'), QLatin1String("&&")); };
    if (p.Accelerator.isEmpty())
        return escape(p.Before);
    return escape(p.Before) + QLatin1Char('&') + escape(p.Accelerator) + escape(p.After);
}

LabelContent LabelText(const AcceleratedText& caption)
{
    const Pieces p = Split(caption);
    if (p.Accelerator.isEmpty())
        return {QString(p.Before).remove(QLatin1Char('\r')), Qt::PlainText};
    return {QStringLiteral("<span style=\"white-space:pre\">") + Escaped(p.Before) + QStringLiteral("<u>") +
                Escaped(p.Accelerator) + QStringLiteral("</u>") + Escaped(p.After) + QStringLiteral("</span>"),
            Qt::RichText};
}

QColor ToQColor(TColor color) { return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF); }

TColor FromQColor(const QColor& color) { return color.red() | color.green() << 8 | color.blue() << 16; }

QFont MakeFont(const FontSpec& requested)
{
    QFont font(Decode(requested.Name));
    font.setPixelSize(std::max(1, requested.PixelHeight));
    if (WindowsJapaneseFonts.contains(font.family())) {
        font.setFamily(JapaneseFamily());
        font.setStretch(StandInGothicStretch);
    }
    font.setBold(requested.Bold);
    font.setItalic(requested.Italic);
    font.setUnderline(requested.Underline);
    font.setStrikeOut(requested.StrikeOut);
    return font;
}

void SetTextColor(QWidget* widget, const QColor& color, bool inherits)
{
    constexpr QPalette::ColorGroup groups[] = {QPalette::Active, QPalette::Inactive};
    constexpr QPalette::ColorRole roles[] = {QPalette::WindowText, QPalette::ButtonText, QPalette::Text};
    QPalette palette = widget->palette();
    if (inherits && !widget->testAttribute(Qt::WA_SetPalette) &&
        std::ranges::all_of(groups, [&](auto group) {
            return std::ranges::all_of(roles, [&](auto role) { return palette.color(group, role) == color; });
        }))
        return;
    for (auto group : groups)
        for (auto role : roles)
            palette.setColor(group, role, color);
    widget->setPalette(palette);
}

void UseJapaneseDefaultFont()
{
    QFont font = QApplication::font();
    font.setFamily(JapaneseFamily());
    QApplication::setFont(font);
}

void AdoptFormFont(const QFont& font)
{
    // Once for each application: the forms after the first keep the
    // application's font as it is.
    static constexpr const char* Adopted = "tokotokoFormFontAdopted";
    if (qApp->property(Adopted).toBool())
        return;
    qApp->setProperty(Adopted, true);
    const QFont desktop = QApplication::font();
    // Without a class name, setFont forgets the classes' fonts: they come
    // after.
    QApplication::setFont(font);
    for (const char* className : {"QMenu", "QTipLabel", "QMessageBox"})
        QApplication::setFont(desktop, className);
}

}  // namespace vcl

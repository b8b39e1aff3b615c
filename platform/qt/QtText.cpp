#include "platform/qt/QtText.h"

#include <QPalette>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <string_view>

namespace vcl {
namespace {

// The Windows Japanese UI fonts the forms ask for.
const QStringList WindowsJapaneseFonts = {QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS UI Gothic")};
// The installed gothics set text about 8% wider than the fonts the forms
// were laid out with, which would cut "現在07:45です" in its fixed-width
// label; condensed to this stretch they take the room the layouts give.
constexpr int WindowsFontStretch = 92;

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

QString Decode(const AnsiString& text) { return QString::fromStdString(text.ToUtf8()); }

QString MnemonicText(const AcceleratedText& caption)
{
    Pieces p = Split(caption);
    auto escape = [](QString s) { return s.replace(QLatin1Char('&'), QLatin1String("&&")); };
    if (p.Accelerator.isEmpty())
        return escape(p.Before);
    return escape(p.Before) + QLatin1Char('&') + escape(p.Accelerator) + escape(p.After);
}

QString LabelHtml(const AcceleratedText& caption)
{
    const Pieces p = Split(caption);
    QString html = QStringLiteral("<span style=\"white-space:pre\">") + Escaped(p.Before);
    if (!p.Accelerator.isEmpty())
        html += QStringLiteral("<u>") + Escaped(p.Accelerator) + QStringLiteral("</u>") + Escaped(p.After);
    return html + QStringLiteral("</span>");
}

QColor ToQColor(TColor color) { return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF); }

QFont MakeFont(const FontSpec& requested)
{
    QFont font(Decode(requested.Name));
    font.setPixelSize(std::max(1, requested.PixelHeight));
    if (WindowsJapaneseFonts.contains(font.family()))
        font.setStretch(WindowsFontStretch);
    font.setBold(requested.Bold);
    font.setItalic(requested.Italic);
    font.setUnderline(requested.Underline);
    font.setStrikeOut(requested.StrikeOut);
    return font;
}

void SetTextColor(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive})
        for (auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
            palette.setColor(group, role, color);
    widget->setPalette(palette);
}

void InstallFontSubstitutions()
{
    // No Linux desktop has Windows' Japanese UI fonts; without a mapping
    // fontconfig picks a font without kana.
    const QStringList japanese = {QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans CJK JP")};
    for (const QString& family : WindowsJapaneseFonts)
        QFont::insertSubstitutions(family, japanese);
}

}  // namespace vcl

// Texts, fonts and colours at the Qt edge: CP932 becomes Unicode here and
// nowhere else, the layer's accelerator marks become Qt's markup, and the
// Windows font names the forms ask for become installed Japanese fonts.
#pragma once

#include "platform/Backend.h"

#include <QColor>
#include <QFont>
#include <QString>

class QWidget;

namespace vcl {

QString Decode(const AnsiString& text);

// A caption as Qt's mnemonic markup: '&' doubled, one '&' before the
// accelerator.
QString MnemonicText(const AcceleratedText& caption);
// A caption as a label shows it: plain text when no accelerator is drawn,
// else rich text with the accelerator underlined; either way spaces are
// kept, CR is dropped and everything else is literal.
struct LabelContent {
    QString Text;
    Qt::TextFormat Format;
};
LabelContent LabelText(const AcceleratedText& caption);

// A colour as the platform writes it: 0x00BBGGRR.
QColor ToQColor(TColor color);
TColor FromQColor(const QColor& color);
QFont MakeFont(const FontSpec& requested);
// Makes the Japanese gothic the application's font family, at the
// desktop's size: the program's own texts are Japanese, and menus, hints
// and message boxes then show them in one font, as the forms do. Done once,
// before any widget.
void UseJapaneseDefaultFont();
// Makes the first form's font the application's, keeping the desktop's
// size for menus, tooltips and message boxes. Qt lays out a new edit
// field's text in the application's font before the field takes its
// parent's, which would load a second font for nothing.
void AdoptFormFont(const QFont& font);
// Sets a text colour in the active and inactive groups only, so that a
// disabled control still greys out. `inherits`: the widget takes its
// parent's colours, and needs nothing set while they are the same.
void SetTextColor(QWidget* widget, const QColor& color, bool inherits);

}  // namespace vcl

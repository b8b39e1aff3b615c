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
// A caption as rich text for a label: the accelerator underlined, spaces
// kept, everything else literal.
QString LabelHtml(const AcceleratedText& caption);

// A colour as the platform writes it: 0x00BBGGRR.
QColor ToQColor(TColor color);
QFont MakeFont(const FontSpec& requested);
// Sets a text colour in the active and inactive groups only, so that a
// disabled control still greys out.
void SetTextColor(QWidget* widget, const QColor& color);

// Maps the Windows Japanese UI fonts to installed ones; once, at start.
void InstallFontSubstitutions();

}  // namespace vcl

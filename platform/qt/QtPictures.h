// A control's pictures over the colours its form had last.
//
// The alert's flash changes its form's colour and nothing else, yet every
// control on it must be painted again over the new colour: a label's or a
// button's text laid out and its glyphs blended, a button's face drawn by
// the style, most of the toolkit's work in a flash. A pictured control
// keeps what it painted over each of the last colours (`Kept`), with the
// look it had then: while its look stays the same, a colour seen before is
// drawn from its picture, one copy of pixels. A look is everything the
// control's painting reads besides the colour under it (text, font,
// palette and colour group, size, state, the style's option); any change
// of it drops the pictures, so a picture is never of an older look. A
// control not on a form paints itself as usual.
#pragma once

#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QStyleOptionButton>

#include <optional>
#include <vector>

namespace vcl {

template <class Look>
class ControlPictures {
public:
    // Paints `control` (from its paint event, `look` being how it looks)
    // from its picture over its form's colour; false when the control
    // must paint itself: it is not on a form, this paint makes its
    // picture, or there is no picture yet (it is made as soon as the event
    // loop is back: a widget cannot be rendered from inside its own
    // painting).
    bool Draw(QWidget& control, const Look& look);

private:
    static constexpr size_t Kept = 2;
    struct Picture {
        QColor Background;
        QPixmap Pixels;
    };
    void Render(QWidget& control);
    // The pictures kept are of this look.
    void Keep(const Look& look, qreal scale);

    std::optional<Look> FLook, FRenderedLook;
    qreal FScale = 0;
    std::vector<Picture> FPictures;
    // The colours missed since the last rendering.
    std::vector<QColor> FWanted;
    bool FRendering = false;
};

// What a label's painting reads.
struct LabelLook {
    QString Text;
    Qt::TextFormat Format;
    QFont Font;
    qint64 Palette;
    bool Active, Enabled, WordWrap;
    QSize Size;
    Qt::Alignment Alignment;
    int Margin, Indent, Frame;
    Qt::LayoutDirection Direction;
    bool operator==(const LabelLook&) const = default;
};

// What a button's painting reads: the style's option, which holds its
// state (pressed, focused, under the pointer, default, active window).
struct ButtonLook {
    QString Text;
    QFont Font;
    qint64 Palette, Icon;
    QStyle::State State;
    QStyleOptionButton::ButtonFeatures Features;
    QRect Rect;
    QSize IconSize;
    Qt::LayoutDirection Direction;
    bool operator==(const ButtonLook&) const = default;
};

class PicturedLabel final : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ControlPictures<LabelLook> FPictures;
};

class PicturedButton final : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ControlPictures<ButtonLook> FPictures;
};

}  // namespace vcl

/*
 * Paints labels and buttons by copying a stored pixmap when the form's colour was seen before
 * under the same look, and has the toolkit paint them otherwise. A paint event builds the look and
 * calls Draw; a miss notes the colour and posts Render to the event loop. Render has the control
 * paint itself into a pixmap, which comes back through paintEvent into Draw with FRendering set.
 * Keep runs before pictures are searched or added, and empties them when look or scale has
 * changed.
 */
#include "platform/qt/QtPictures.h"

#include "platform/qt/QtPeers.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

namespace vcl {

template <class Look>
bool ControlPictures<Look>::Draw(QWidget& control, const Look& look)
{
    const auto* form = dynamic_cast<const FormWidget*>(control.parentWidget());
    if (!form)
        return false;
    // Reached from Render through the control's own paintEvent: the look goes back in
    // FRenderedLook, and false makes the control really paint into the pixmap.
    if (FRendering) {
        FRenderedLook = look;
        return false;
    }
    Keep(look, control.devicePixelRatioF());
    const QColor background = form->Background();
    const auto picture = std::find_if(FPictures.begin(), FPictures.end(),
                                      [&](const Picture& p) { return p.Background == background; });
    if (picture != FPictures.end()) {
        QPainter(&control).drawPixmap(0, 0, picture->Pixels);
        return true;
    }
    // Only the first miss of a batch finds the list empty and posts a Render; later ones just add
    // their colour. The control is the call's context, so a call still queued when it is destroyed
    // is dropped.
    if (FWanted.empty())
        QMetaObject::invokeMethod(&control, [this, &control] { Render(control); }, Qt::QueuedConnection);
    if (std::find(FWanted.begin(), FWanted.end(), background) == FWanted.end())
        FWanted.push_back(background);
    return false;
}

// Over the colours wanted, which the form may have left by now.
template <class Look>
void ControlPictures<Look>::Render(QWidget& control)
{
    // Emptied before the early returns, or the next miss would find colours waiting and never post
    // a Render.
    const std::vector<QColor> wanted = std::exchange(FWanted, {});
    if (!dynamic_cast<const FormWidget*>(control.parentWidget()) || !control.isVisible())
        return;
    const qreal scale = control.devicePixelRatioF();
    for (const QColor& background : wanted) {
        // Device pixels, rounded up: a width of 101 at scale 1.25 is 126.25, so 127.
        QPixmap pixels(static_cast<int>(std::ceil(control.width() * scale)),
                       static_cast<int>(std::ceil(control.height() * scale)));
        pixels.setDevicePixelRatio(scale);
        pixels.fill(background);
        // The control paints itself into the picture, over the colour as
        // on the screen, and says how it looks as it does.
        FRendering = true;
        FRenderedLook.reset();
        control.render(&pixels, {}, {}, QWidget::DrawChildren);
        FRendering = false;
        if (!FRenderedLook)
            return;
        // The look may have changed since the miss, so pictures of the earlier one go before this
        // one is added.
        Keep(*FRenderedLook, scale);
        if (std::none_of(FPictures.begin(), FPictures.end(),
                         [&](const Picture& p) { return p.Background == background; })) {
            // The oldest made goes first: with A and B kept, C leaves B and C.
            if (FPictures.size() == Kept)
                FPictures.erase(FPictures.begin());
            FPictures.push_back({background, std::move(pixels)});
        }
    }
}

template <class Look>
void ControlPictures<Look>::Keep(const Look& look, qreal scale)
{
    if (FLook == look && FScale == scale)
        return;
    FPictures.clear();
    FLook = look;
    FScale = scale;
}

void PicturedLabel::paintEvent(QPaintEvent* event)
{
    const LabelLook look{text(),        textFormat(), font(),      palette().cacheKey(), isActiveWindow(),
                         isEnabled(),   wordWrap(),   size(),      alignment(),          margin(),
                         indent(),      frameStyle(), layoutDirection()};
    if (!FPictures.Draw(*this, look))
        QLabel::paintEvent(event);
}

void PicturedButton::paintEvent(QPaintEvent* event)
{
    // The option carries no font, so the look takes it from the widget.
    QStyleOptionButton option;
    initStyleOption(&option);
    const ButtonLook look{option.text,  font(),          option.palette.cacheKey(), option.icon.cacheKey(),
                          option.state, option.features, option.rect,              option.iconSize,
                          option.direction};
    if (!FPictures.Draw(*this, look))
        QPushButton::paintEvent(event);
}

template class ControlPictures<LabelLook>;
template class ControlPictures<ButtonLook>;

}  // namespace vcl

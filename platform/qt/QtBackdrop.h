// A form's backdrop on X: a window of the X server's own, under the form's
// controls, that the server fills with the form's colour.
//
// A colour change of a large form (the alert's flash) then costs the server
// one fill and the toolkit only the controls' rectangles, where it would
// otherwise paint the whole window and send it as a picture. The server
// fills the backdrop itself wherever it is uncovered, so no part of it
// ever shows an earlier colour. The controls show through holes cut in its
// shape, and the toolkit paints them over the form's colour as before: the
// form's own picture stays right under them, and only there is it seen.
// The backdrop asks for no input, so the pointer's input reaches the form
// through it.
#pragma once

#include <QColor>
#include <QRegion>

#include <memory>

class QWidget;

namespace vcl {

class XBackdrop {
public:
    // A backdrop for a shown form, which owns it: bottom-most among its
    // native children, already filled with `color`; none when the form is
    // not on X or the server lacks the shape extension.
    static std::unique_ptr<XBackdrop> Under(const QWidget* form, const QColor& color);
    ~XBackdrop();
    XBackdrop(const XBackdrop&) = delete;
    XBackdrop& operator=(const XBackdrop&) = delete;

    // Whether it still lies in the form's native window (a window Qt made
    // again, for new window flags, is one without it).
    bool Within() const;
    // Leaves `holes` (the form's coordinates) open.
    void Cut(const QRegion& holes);
    // Fills all of it with `color` (sent with the toolkit's next request).
    void Fill(const QColor& color);

private:
    struct Window;
    XBackdrop(const QWidget* form, std::unique_ptr<Window> window);
    const QWidget* FForm;
    std::unique_ptr<Window> FWindow;
    QRegion FHoles;
    bool FCut = false;
};

}  // namespace vcl

/*
 * Lays a plain X11 window beneath the form's other child windows and lets the server paint it in
 * one colour. Under creates it, or returns null where the platform, the SHAPE extension or the
 * visual does not fit. Cut shapes it to the form's area less the controls, and Fill follows the
 * form's size and changes the colour. The form must outlive the backdrop, whose destructor still
 * asks it for its window.
 */
#include "platform/qt/QtBackdrop.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace vcl {
namespace {

// The form's visual: how a colour becomes a pixel value.
const xcb_visualtype_t* VisualOf(xcb_connection_t* connection, xcb_window_t window)
{
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
    if (!attributes)
        return nullptr;
    // The id is copied out before the reply is freed. The visual returned below lies in the
    // connection's setup data instead, so it is not to be freed and lasts as long as the
    // connection.
    const xcb_visualid_t id = attributes->visual;
    std::free(attributes);
    for (auto screen = xcb_setup_roots_iterator(xcb_get_setup(connection)); screen.rem; xcb_screen_next(&screen))
        for (auto depth = xcb_screen_allowed_depths_iterator(screen.data); depth.rem; xcb_depth_next(&depth))
            for (auto visual = xcb_depth_visuals_iterator(depth.data); visual.rem; xcb_visualtype_next(&visual))
                if (visual.data->visual_id == id)
                    return visual.data;
    return nullptr;
}

// Scales 0 to 255 to the width of the mask and moves it into place: 128 with mask 0xF800 is 128 *
// 31 / 255 = 15, shifted by 11 to 0x7800. An empty mask has to return early, since its shift would
// be 32, the full width of the type.
uint32_t Component(int value, uint32_t mask)
{
    if (mask == 0)
        return 0;
    const int shift = std::countr_zero(mask);
    return static_cast<uint32_t>(value) * (mask >> shift) / 255 << shift;
}

// A widget's size in the device pixels of its window.
QSize DeviceSize(const QWidget* widget)
{
    const qreal scale = widget->devicePixelRatioF();
    // Rounded up so that no edge strip stays bare: 101 units at scale 1.25 make 127 pixels. The
    // minimum is 1 because X refuses a window without width or height.
    return {std::max(1, static_cast<int>(std::ceil(widget->width() * scale))),
            std::max(1, static_cast<int>(std::ceil(widget->height() * scale)))};
}

}  // namespace

struct XBackdrop::Window {
    xcb_connection_t* Connection;
    xcb_window_t Parent, Id;
    const xcb_visualtype_t* Visual;
    // As large as the form: the server's fill costs more for a larger
    // window, even where the form clips it.
    QSize Size;

    uint32_t Pixel(const QColor& color) const
    {
        return Component(color.red(), Visual->red_mask) | Component(color.green(), Visual->green_mask) |
               Component(color.blue(), Visual->blue_mask);
    }
};

std::unique_ptr<XBackdrop> XBackdrop::Under(const QWidget* form, const QColor& color)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection || !xcb_get_extension_data(connection, &xcb_shape_id)->present)
        return nullptr;
    // internalWinId does not create a native window as winId would; it is 0 until the form has
    // one.
    const auto parent = static_cast<xcb_window_t>(form->internalWinId());
    if (parent == 0)
        return nullptr;
    const xcb_visualtype_t* visual = VisualOf(connection, parent);
    // Pixel builds values from the colour masks alone, which holds for TrueColor; other classes go
    // through a colormap.
    if (!visual || visual->_class != XCB_VISUAL_CLASS_TRUE_COLOR)
        return nullptr;
    const QSize size = DeviceSize(form);
    auto window = std::make_unique<Window>(Window{connection, parent, xcb_generate_id(connection), visual, size});
    const uint32_t values[] = {window->Pixel(color)};
    // Depth and visual come from the parent, so the masks looked up for the parent fit this window
    // too.
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window->Id, parent, 0, 0, static_cast<uint16_t>(size.width()),
                      static_cast<uint16_t>(size.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                      XCB_CW_BACK_PIXEL, values);
    const uint32_t bottom[] = {XCB_STACK_MODE_BELOW};
    // X puts a new window on top of its siblings. Without this step it would cover the form's
    // native child windows.
    xcb_configure_window(connection, window->Id, XCB_CONFIG_WINDOW_STACK_MODE, bottom);
    std::unique_ptr<XBackdrop> backdrop(new XBackdrop(form, std::move(window)));
    // Cut before mapping, so the window never shows up uncut over the controls.
    backdrop->Cut(form->childrenRegion());
    xcb_map_window(connection, backdrop->FWindow->Id);
    xcb_flush(connection);
    return backdrop;
}

XBackdrop::XBackdrop(const QWidget* form, std::unique_ptr<Window> window) : FForm(form), FWindow(std::move(window))
{
}

XBackdrop::~XBackdrop()
{
    // A form window made again took the backdrop with the old one.
    if (!Within())
        return;
    xcb_destroy_window(FWindow->Connection, FWindow->Id);
    xcb_flush(FWindow->Connection);
}

bool XBackdrop::Within() const { return static_cast<xcb_window_t>(FForm->internalWinId()) == FWindow->Parent; }

void XBackdrop::Cut(const QRegion& holes)
{
    // FCut is false before the first cut and after a resize, when the shape must be sent even
    // though the holes are the same.
    if (FCut && holes == FHoles)
        return;
    FCut = true;
    FHoles = holes;
    // In device pixels, widened to whole ones: a control is never covered.
    const qreal scale = FForm->devicePixelRatioF();
    std::vector<xcb_rectangle_t> rectangles;
    for (const QRect& r : holes) {
        const auto left = static_cast<int>(std::floor(r.left() * scale)), top = static_cast<int>(std::floor(r.top() * scale));
        // QRect::right() is the last column inside, so 1 is added to get the edge. At scale 1.5,
        // columns 3 to 7 become 4 up to 12, a width of 8.
        const auto right = static_cast<int>(std::ceil((r.right() + 1) * scale));
        const auto bottom = static_cast<int>(std::ceil((r.bottom() + 1) * scale));
        rectangles.push_back({static_cast<int16_t>(left), static_cast<int16_t>(top),
                              static_cast<uint16_t>(right - left), static_cast<uint16_t>(bottom - top)});
    }
    const xcb_rectangle_t whole = {0, 0, static_cast<uint16_t>(FWindow->Size.width()),
                                   static_cast<uint16_t>(FWindow->Size.height())};
    // Setting the whole rectangle first closes the holes of the previous cut; the subtraction then
    // works on a full window. The holes are declared unsorted, as widening can make neighbours
    // overlap.
    xcb_shape_rectangles(FWindow->Connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_UNSORTED,
                         FWindow->Id, 0, 0, 1, &whole);
    if (!rectangles.empty())
        xcb_shape_rectangles(FWindow->Connection, XCB_SHAPE_SO_SUBTRACT, XCB_SHAPE_SK_BOUNDING,
                             XCB_CLIP_ORDERING_UNSORTED, FWindow->Id, 0, 0, static_cast<uint32_t>(rectangles.size()),
                             rectangles.data());
}

void XBackdrop::Fill(const QColor& color)
{
    if (const QSize size = DeviceSize(FForm); size != FWindow->Size) {
        FWindow->Size = size;
        const uint32_t extent[] = {static_cast<uint32_t>(size.width()), static_cast<uint32_t>(size.height())};
        xcb_configure_window(FWindow->Connection, FWindow->Id, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                             extent);
        FCut = false;
        // The holes are kept in the form's own units, so they can be cut again at a new size or
        // scale.
        Cut(FHoles);
    }
    const uint32_t values[] = {FWindow->Pixel(color)};
    xcb_change_window_attributes(FWindow->Connection, FWindow->Id, XCB_CW_BACK_PIXEL, values);
    // A new background pixel does not repaint what is already shown; clearing does. Zero width and
    // height mean everything up to the far edges.
    xcb_clear_area(FWindow->Connection, 0, FWindow->Id, 0, 0, 0, 0);
}

}  // namespace vcl

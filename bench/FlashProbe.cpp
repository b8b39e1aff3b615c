// One flashing 1920 x 1080 alert on the X server DISPLAY names, flashed as
// fast as the server takes it: the colour changed, the window brought up to
// date, and a round trip to the server so that its share is done too.
// Prints the CPU time per flash of this process and of the X server whose
// pid it is given, in milliseconds: "client server".
//   flash_probe program XPID FLASHES   the backend's form, label and button
//   flash_probe repaint XPID FLASHES   a form that paints its colour over the
//                                      whole window, a plain label and button
//   flash_probe palette XPID FLASHES   the colour set through the palette,
//                                      as a plain Qt program would
//   flash_probe xlib XPID FLASHES      a bare window whose background the X
//                                      server fills: the floor
// Run by tokotoko_launch_bench (BM_FlashOnX).
#include "platform/qt/QtBackend.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace {

constexpr int Width = 1920, Height = 1080;
const char* const AlertText = "あと10分でバスがでるよ";

double ProcessCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The time another process has run, from the scheduler's count in ns.
double CpuMsOf(const std::string& pid)
{
    std::ifstream stat("/proc/" + pid + "/schedstat");
    double ns = 0;
    stat >> ns;
    return ns / 1e6;
}

// Waits until the server has handled everything asked of it so far.
void RoundTrip(xcb_connection_t* connection)
{
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

xcb_connection_t* QtConnection()
{
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

QFont AlertFont()
{
    QFont font(QStringLiteral("IPAPGothic"));
    font.setPixelSize(48);
    return font;
}

// A form that paints its colour over all of itself, as the backend's form
// did before: the whole window goes through the toolkit's picture.
class RepaintedForm final : public QWidget {
public:
    RepaintedForm() { setAttribute(Qt::WA_OpaquePaintEvent); }
    void SetBackground(const QColor& color)
    {
        FColor = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override { QPainter(this).fillRect(event->rect(), FColor); }

private:
    QColor FColor = Qt::white;
};

void AddControls(QWidget& window)
{
    auto* label = new QLabel(QString::fromUtf8(AlertText), &window);
    label->setFont(AlertFont());
    QPalette green = label->palette();
    green.setColor(QPalette::WindowText, Qt::green);
    label->setPalette(green);
    label->setGeometry(600, 500, 720, 60);
    (new QPushButton(QString::fromUtf8("了解(&O)"), &window))->setGeometry(920, 800, 75, 25);
    window.setGeometry(0, 0, Width, Height);
    window.show();
}

// Shows the window and lets it settle: mapped, exposed, painted.
void Settle(xcb_connection_t* connection)
{
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents();
        RoundTrip(connection);
    }
}

int Measure(const std::string& serverPid, int flashes,
            const std::function<void(bool)>& flash)
{
    for (int i = 0; i < 10; ++i)
        flash(i % 2 == 0);
    const double client = ProcessCpuMs(), server = CpuMsOf(serverPid);
    for (int i = 0; i < flashes; ++i)
        flash(i % 2 == 0);
    const double clientMs = ProcessCpuMs() - client, serverMs = CpuMsOf(serverPid) - server;
    std::printf("%.6f %.6f\n", clientMs / flashes, serverMs / flashes);
    return 0;
}

// The floor: a window of the server's own, its background set and cleared.
int Xlib(const std::string& serverPid, int flashes)
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection))
        return 1;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t window = xcb_generate_id(connection);
    const uint32_t values[] = {screen->white_pixel};
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, Width, Height, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, values);
    xcb_map_window(connection, window);
    RoundTrip(connection);
    const int result = Measure(serverPid, flashes, [&](bool black) {
        const uint32_t pixel[] = {black ? screen->black_pixel : screen->white_pixel};
        xcb_change_window_attributes(connection, window, XCB_CW_BACK_PIXEL, pixel);
        xcb_clear_area(connection, 0, window, 0, 0, 0, 0);
        RoundTrip(connection);
    });
    xcb_disconnect(connection);
    return result;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    const std::string mode = argv[1], serverPid = argv[2];
    const int flashes = std::atoi(argv[3]);
    if (mode == "xlib")
        return Xlib(serverPid, flashes);
    if (mode == "program") {
        vcl::QtBackend backend;
        vcl::HWND handle = 1000;
        auto form = backend.CreateForm(handle++, "Flash");
        form->SetBounds({0, 0, Width, Height});
        vcl::FontSpec big;
        big.Name = vcl::AnsiString::FromUtf8("ＭＳ Ｐゴシック");
        big.PixelHeight = 48;
        big.Color = 0x00FF00;
        auto label = backend.CreateLabel(*form, handle++, "Flash.Label");
        label->SetFont(big, false);
        label->SetCaption({vcl::AnsiString::FromUtf8(AlertText), -1});
        label->SetBounds({600, 500, 720, 60});
        auto button = backend.CreateButton(*form, handle++, "Flash.Button");
        button->SetCaption({vcl::AnsiString::FromUtf8("了解(O)"), 5});
        button->SetBounds({920, 800, 75, 25});
        form->SetVisible(true);
        xcb_connection_t* connection = QtConnection();
        Settle(connection);
        return Measure(serverPid, flashes, [&](bool black) {
            form->SetColor(black ? 0x000000 : 0xFFFFFF);
            QApplication::processEvents();
            RoundTrip(connection);
        });
    }
    QApplication application(argc, argv);
    xcb_connection_t* connection = QtConnection();
    if (mode == "repaint") {
        RepaintedForm window;
        AddControls(window);
        Settle(connection);
        return Measure(serverPid, flashes, [&](bool black) {
            window.SetBackground(black ? Qt::black : Qt::white);
            QApplication::processEvents();
            RoundTrip(connection);
        });
    }
    if (mode == "palette") {
        QWidget window;
        window.setAutoFillBackground(true);
        AddControls(window);
        Settle(connection);
        return Measure(serverPid, flashes, [&](bool black) {
            QPalette palette = window.palette();
            palette.setColor(QPalette::Window, black ? Qt::black : Qt::white);
            window.setPalette(palette);
            QApplication::processEvents();
            RoundTrip(connection);
        });
    }
    return 2;
}

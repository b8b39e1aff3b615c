/*
 * Speaks to the X server and the window manager straight over Qt's own xcb connection, for things
 * a widget's plain interface does not offer: taskbar, owner and urgency properties, the end of a
 * launch sequence, and watches on the keyboard focus and the tray manager. Functions that start
 * from Connection() take a null one as "not on X" and return with no effect or an empty answer.
 * The two watches add to the events the connection hears, then catch them in a native event filter
 * that passes each event on to Qt. Replies come from malloc, so each is freed here once read.
 */
#include "platform/qt/QtX11.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>
#include <qpa/qplatformwindow_p.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace vcl {
namespace {

// Null when Qt runs on another platform, since the application then has no X11 interface. The
// connection stays Qt's and is not closed here.
xcb_connection_t* Connection()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// An atom by name; `onlyIfExists`: XCB_ATOM_NONE when no client made it yet.
xcb_atom_t InternAtom(xcb_connection_t* connection, const std::string& name, bool onlyIfExists)
{
    // Waits for the server's answer. A failed request gives a null reply, which ends as
    // XCB_ATOM_NONE, the same as an atom that does not exist yet.
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, onlyIfExists, static_cast<std::uint16_t>(name.size()), name.c_str()),
        nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

// The two atoms, asked of the server once: each ask waits for its answer.
struct TaskbarAtoms {
    xcb_atom_t State, SkipTaskbar;
};
// The first call fills the static pair and later calls reuse it, which holds because an atom keeps
// its value as long as the server runs.
const TaskbarAtoms& Atoms(xcb_connection_t* connection)
{
    static const TaskbarAtoms atoms = {InternAtom(connection, "_NET_WM_STATE", false),
                                        InternAtom(connection, "_NET_WM_STATE_SKIP_TASKBAR", false)};
    return atoms;
}

}  // namespace

// A window manager owns the state property of a mapped window and reads it when a window is being
// mapped. So a visible widget sends a request to the root window, while a hidden one has its
// property written directly, to be found at the next map.
void SetSkipTaskbar(QWidget* widget, bool skip)
{
    xcb_connection_t* connection = Connection();
    if (!connection)
        return;  // not on X: the compositor decides
    // winId() makes the native window if the widget has none yet, so the property has somewhere to
    // go even before the first show.
    const auto window = static_cast<xcb_window_t>(widget->winId());
    const auto [state, skipTaskbar] = Atoms(connection);
    if (widget->isVisible()) {
        // The braces zero the message, so data32[2], the place for a second state to change, stays
        // 0 and names none.
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = state;
        event.data.data32[0] = skip ? 1 : 0;  // _NET_WM_STATE_ADD or _REMOVE
        event.data.data32[1] = skipTaskbar;
        event.data.data32[3] = 1;  // from an application
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        // The substructure masks are what carry the request to the window manager, which is the
        // client that selects redirection on the root.
        xcb_send_event(connection, 0, root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
    } else {
        // The property is a list shared with other states, so it is read, changed and written back
        // whole. Taking the atom out before adding it keeps it from appearing twice: a list of
        // "above" and "skip taskbar" with `skip` true comes back with the same two entries.
        std::vector<xcb_atom_t> atoms;
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, window, state, XCB_ATOM_ATOM, 0, 1024), nullptr);
        // An unset property answers with format 0, which leaves the list empty.
        if (reply && reply->format == 32) {
            const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
            atoms.assign(values, values + xcb_get_property_value_length(reply) / sizeof(xcb_atom_t));
        }
        std::free(reply);
        std::erase(atoms, skipTaskbar);
        if (skip)
            atoms.push_back(skipTaskbar);
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32,
                            static_cast<std::uint32_t>(atoms.size()), atoms.data());
    }
    xcb_flush(connection);
}

// True on X exactly, as the connection exists there alone.
bool DialogsNeedOwners() { return Connection() != nullptr; }

void MarkAsDialog(QWidget* widget)
{
    // Called for its effect: without a native window windowHandle() may still be null, and the
    // next line uses it unchecked. Off X the interface asked for is null and the type is left
    // alone.
    widget->winId();
    if (auto* xcb = widget->windowHandle()->nativeInterface<QNativeInterface::Private::QXcbWindow>())
        xcb->setWindowType(QNativeInterface::Private::QXcbWindow::Dialog);
}

// Writes the owner's window id as the one value of WM_TRANSIENT_FOR. A null `owner` deletes the
// property, so the window no longer belongs to another. Both widgets get native windows here if
// they had none.
void SetTransientFor(QWidget* widget, QWidget* owner)
{
    xcb_connection_t* connection = Connection();
    if (!connection)
        return;
    const auto window = static_cast<xcb_window_t>(widget->winId());
    if (owner) {
        const auto ownerWindow = static_cast<xcb_window_t>(owner->winId());
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW,
                            32, 1, &ownerWindow);
    } else {
        xcb_delete_property(connection, window, XCB_ATOM_WM_TRANSIENT_FOR);
    }
    xcb_flush(connection);
}

// Changes one bit in the flags word of WM_HINTS and writes the other words back as read, so input,
// icon and group hints survive. Flags of 3 become 259 when urgent (3 + 256) and 3 again when not.
void SetUrgency(QWidget* widget, bool urgent)
{
    xcb_connection_t* connection = Connection();
    if (!connection)
        return;
    constexpr std::uint32_t UrgencyHint = 1u << 8;
    constexpr std::uint32_t HintWords = 9;
    const auto window = static_cast<xcb_window_t>(widget->winId());
    std::uint32_t hints[HintWords] = {};
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, HintWords),
        nullptr);
    // The length is in bytes. A property shorter than nine words leaves the rest of `hints` zero,
    // and a longer one is cut to the array's size.
    if (reply && reply->format == 32)
        std::memcpy(hints, xcb_get_property_value(reply),
                    std::min<std::size_t>(sizeof hints, static_cast<std::size_t>(xcb_get_property_value_length(reply))));
    std::free(reply);
    const std::uint32_t flags = urgent ? hints[0] | UrgencyHint : hints[0] & ~UrgencyHint;
    // Nothing is sent when the bit already stands as wanted. That includes clearing it on a window
    // without the property, where the flags are 0 before and after.
    if (flags == hints[0] && reply)
        return;
    hints[0] = flags;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32,
                        HintWords, hints);
    xcb_flush(connection);
}

namespace {

// The tray selection of the screen DISPLAY names (":0.1" is screen 1).
// `onlyIfExists`: the atom exists once a manager has ever taken the
// selection, and then stays.
xcb_atom_t TraySelection(xcb_connection_t* connection, bool onlyIfExists)
{
    const char* display = std::getenv("DISPLAY");
    // The screen number is looked for after the last colon, so dots in a host name do not count.
    // ":0.1" gives _NET_SYSTEM_TRAY_S1, while ":0" or no DISPLAY gives _NET_SYSTEM_TRAY_S0.
    const char* colon = display ? std::strrchr(display, ':') : nullptr;
    const char* dot = colon ? std::strchr(colon, '.') : nullptr;
    return InternAtom(connection, "_NET_SYSTEM_TRAY_S" + std::string(dot ? dot + 1 : "0"), onlyIfExists);
}

// XCB_NONE both when nobody holds the selection and when the request fails.
xcb_window_t SelectionOwner(xcb_connection_t* connection, xcb_atom_t selection)
{
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    const xcb_window_t window = owner ? owner->owner : xcb_window_t{XCB_NONE};
    std::free(owner);
    return window;
}

// Adds `events` to what this client hears of `window`, beside what Qt
// asked for there itself. False when the window has gone already.
bool Hear(xcb_connection_t* connection, xcb_window_t window, std::uint32_t events)
{
    // Setting an event mask replaces this client's whole former mask on the window. Qt shares the
    // connection, so the old mask is read and the new bits are joined to it; otherwise Qt would
    // stop getting its own events there.
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
    if (!attributes)
        return false;
    const std::uint32_t mask = attributes->your_event_mask | events;
    std::free(attributes);
    xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);
    return true;
}

// A property of the root window as 32-bit values; none when it is unset.
std::vector<std::uint32_t> RootValues(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t property,
                                      xcb_atom_t type)
{
    std::vector<std::uint32_t> values;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, property, type, 0, 4096), nullptr);
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        // The length is in bytes, four to a value. A property of another type than `type` comes
        // back with no data and so gives an empty list too.
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

// Reports when the keyboard has left this program's windows: `false` when it is with no window,
// the root or the window manager, `true` when another program has it. A change of the active
// window or the client list on the root is the trigger, and Check() then asks the server for the
// real state. The same answer may be reported several times running, as no earlier one is
// remembered. Being a QObject lets the caller hold it without knowing the type.
class ActiveWindowWatch final : public QObject, public QAbstractNativeEventFilter {
public:
    ActiveWindowWatch(xcb_connection_t* connection, std::function<void(bool)> noActiveWindow)
        : FConnection(connection), FNoActiveWindow(std::move(noActiveWindow)),
          FRoot(xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root),
          FIdBase(xcb_get_setup(connection)->resource_id_base),
          FIdMask(xcb_get_setup(connection)->resource_id_mask),
          FActive(InternAtom(connection, "_NET_ACTIVE_WINDOW", false)),
          FClients(InternAtom(connection, "_NET_CLIENT_LIST", false)),
          FCheck(InternAtom(connection, "_NET_SUPPORTING_WM_CHECK", false))
    {
        // Without this mask on the root the server would not send the property changes the filter
        // waits for.
        Hear(connection, FRoot, XCB_EVENT_MASK_PROPERTY_CHANGE);
        qApp->installNativeEventFilter(this);
    }
    ~ActiveWindowWatch() override { qApp->removeNativeEventFilter(this); }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The top bit only marks events another client sent, so it is masked off before the type
        // is compared.
        if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto* change = static_cast<const xcb_property_notify_event_t*>(message);
        if (change->window == FRoot && (change->atom == FActive || change->atom == FClients))
            Check();
        // False lets Qt and other filters handle the event as well.
        return false;
    }

private:
    // Where the keyboard is: with no window, the root window or the window
    // manager's own (the one it names on the root); or with a window not
    // of this program, which the window manager names active too (while
    // it still names one of ours, it has not moved the keyboard yet).
    void Check()
    {
        // The focus is asked for afresh, since the event says that a property changed but not
        // where the keyboard is now. A failed reply counts as no window.
        xcb_get_input_focus_reply_t* focus =
            xcb_get_input_focus_reply(FConnection, xcb_get_input_focus(FConnection), nullptr);
        const xcb_window_t window = focus ? focus->focus : xcb_window_t{XCB_NONE};
        std::free(focus);
        if (window == XCB_NONE || window == XCB_INPUT_FOCUS_POINTER_ROOT || window == FRoot) {
            FNoActiveWindow(false);
            return;
        }
        if (Ours(window))
            return;
        if (const std::vector<std::uint32_t> check = RootValues(FConnection, FRoot, FCheck, XCB_ATOM_WINDOW);
            !check.empty() && check[0] == window) {
            FNoActiveWindow(false);
            return;
        }
        // Focus and active window must both lie outside the program before `true` is reported. If
        // the property is unset, none or still ours, nothing is said, and its next change brings
        // another check.
        const std::vector<std::uint32_t> active = RootValues(FConnection, FRoot, FActive, XCB_ATOM_WINDOW);
        if (!active.empty() && active[0] != XCB_NONE && !Ours(active[0]))
            FNoActiveWindow(true);
    }

    // Whether this program's connection made the window (every window of
    // the program is made on it, with an id from its range).
    bool Ours(xcb_window_t window) const { return (window & ~FIdMask) == FIdBase; }

    xcb_connection_t* FConnection;
    std::function<void(bool)> FNoActiveWindow;
    xcb_window_t FRoot;
    // The server gives each connection a base and a mask for the ids it may make. With base
    // 0x04000000 and mask 0x001FFFFF, window 0x04000007 reduces to the base and is ours;
    // 0x06000003 reduces to 0x06000000 and is not.
    std::uint32_t FIdBase, FIdMask;
    xcb_atom_t FActive, FClients, FCheck;
};

}  // namespace

// The watch lasts as long as the returned object. Off X the result is null and the callback is
// dropped uncalled.
std::unique_ptr<QObject> WatchNoActiveWindow(std::function<void(bool toAnotherProgram)> noActiveWindow)
{
    xcb_connection_t* connection = Connection();
    if (!connection)
        return nullptr;
    return std::make_unique<ActiveWindowWatch>(connection, std::move(noActiveWindow));
}

std::string LaunchStartupId()
{
    if (!Connection())
        return {};
    // Qt's platform plugin keeps the id. The text is copied into the result, so the caller does
    // not depend on Qt's buffer.
    const auto* id = static_cast<const char*>(
        QGuiApplication::platformNativeInterface()->nativeResourceForIntegration(QByteArrayLiteral("startupid")));
    return id ? id : "";
}

// Does two things with the id of a later start: takes over the time in it as this program's latest
// time and user action, then broadcasts the message that ends the launch feedback. The time goes
// first, so windows activated afterwards can be judged by that start.
void EndLaterStartSequence(const std::string& id)
{
    xcb_connection_t* connection = Connection();
    if (!connection || id.empty())
        return;
    // The time follows the last "_TIME", five characters long: "host-12_TIME4711" gives 4711. An
    // id without it skips this step but still gets its message.
    if (const std::size_t at = id.rfind("_TIME"); at != std::string::npos) {
        char* end = nullptr;
        const unsigned long long time = std::strtoull(id.c_str() + at + 5, &end, 10);
        using SetTime = void (*)(QScreen*, xcb_timestamp_t);
        QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
        // At least one digit must have been read, and the value must fit X's 32-bit timestamps. 0
        // is left out because X takes it to mean the current time, not a moment.
        if (end != id.c_str() + at + 5 && time > 0 && time <= UINT32_MAX)
            for (const char* resource : {"setapptime", "setappusertime"})
                if (auto function = native->nativeResourceFunctionForScreen(resource))
                    reinterpret_cast<SetTime>(reinterpret_cast<void (*)()>(function))(
                        QGuiApplication::primaryScreen(), static_cast<xcb_timestamp_t>(time));
    }
    // The message goes in pieces of 20 bytes, its closing NUL with it, each
    // a client message to the root window from a window of the sender's.
    std::string message = "remove: ID=\"";
    // Quotes and backslashes in the id are escaped, since a bare quote would end the quoted value
    // early.
    for (const char c : id) {
        if (c == '"' || c == '\\')
            message += '\\';
        message += c;
    }
    message += '"';
    message += '\0';
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    // This window is never mapped. Its id in each message lets listeners put the pieces of one
    // broadcast together, apart from those of other senders.
    const xcb_window_t sender = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, sender, root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t begin = InternAtom(connection, "_NET_STARTUP_INFO_BEGIN", false);
    const xcb_atom_t more = InternAtom(connection, "_NET_STARTUP_INFO", false);
    // "host-12_TIME4711" makes 30 bytes (12 before the id, 16 of it, a quote and the NUL), so it
    // goes as 20 and 10. The first piece has the "begin" type and the second the other; the zeroed
    // event pads the rest.
    for (std::size_t sent = 0; sent < message.size(); sent += 20) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 8;
        event.window = sender;
        event.type = sent == 0 ? begin : more;
        message.copy(reinterpret_cast<char*>(event.data.data8), 20, sent);
        xcb_send_event(connection, false, root, XCB_EVENT_MASK_PROPERTY_CHANGE, reinterpret_cast<const char*>(&event));
    }
    // The server handles requests in order, so the window goes after the last piece has been sent.
    xcb_destroy_window(connection, sender);
    xcb_flush(connection);
}

bool XEmbedHostPresent()
{
    xcb_connection_t* connection = Connection();
    if (!connection)
        return false;
    // Kept once found. While no manager has ever made the atom it stays XCB_ATOM_NONE and the next
    // call looks again, so a tray that starts later is still noticed. The owner is asked for on
    // each call.
    static xcb_atom_t selection = XCB_ATOM_NONE;
    if (selection == XCB_ATOM_NONE)
        selection = TraySelection(connection, true);
    return selection != XCB_ATOM_NONE && SelectionOwner(connection, selection) != XCB_NONE;
}

// Holds the state of the watch and follows the tray manager by two events: the destruction of its
// window, and the MANAGER message with which a new one announces itself.
struct XEmbedHostWatch::Filter final : QAbstractNativeEventFilter {
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // MANAGER announcements are sent by a client and so carry the top bit; without clearing it
        // they would match no case.
        switch (event->response_type & ~0x80) {
        case XCB_DESTROY_NOTIFY:
            if (Owner != XCB_NONE && reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window == Owner) {
                // Cleared before the callback, so Present() already answers false from inside it.
                Owner = XCB_NONE;
                Changed(false);
            }
            break;
        case XCB_CLIENT_MESSAGE: {
            const auto* client = reinterpret_cast<const xcb_client_message_event_t*>(event);
            // data32[1] names the selection that was taken and data32[2] the window that now owns
            // it. Announcements for other selections pass by.
            if (client->type == Manager && client->format == 32 && client->data.data32[1] == Selection) {
                const bool was = Owner != XCB_NONE;
                Owner = client->data.data32[2];
                // The new owner may be gone before its events can be asked for. It then counts as
                // absent, as no destroy event would ever come for it.
                if (!Hear(Connection, Owner, XCB_EVENT_MASK_STRUCTURE_NOTIFY))
                    Owner = XCB_NONE;
                // Only a change between present and absent is reported. When one manager replaces
                // another, `was` and the new state are both true and nothing is said; the old
                // window's later destruction no longer matches Owner.
                if (was != (Owner != XCB_NONE))
                    Changed(!was);
            }
            break;
        }
        default:
            break;
        }
        return false;
    }

    // Stays null off X, which also tells the destructor that no filter was installed.
    xcb_connection_t* Connection = nullptr;
    xcb_atom_t Selection = XCB_ATOM_NONE, Manager = XCB_ATOM_NONE;
    xcb_window_t Owner = XCB_NONE;
    std::function<void(bool)> Changed;
};

// Sets up the watch without calling `changed` for the state found at the start; Present() gives
// that one.
XEmbedHostWatch::XEmbedHostWatch(std::function<void(bool present)> changed) : FFilter(std::make_unique<Filter>())
{
    FFilter->Changed = std::move(changed);
    FFilter->Connection = Connection();
    if (!FFilter->Connection)
        return;  // not on X: no XEmbed manager, ever
    xcb_connection_t* connection = FFilter->Connection;
    // Makes the atom if need be, unlike XEmbedHostPresent(), so that the first announcement can be
    // compared with it.
    FFilter->Selection = TraySelection(connection, false);
    FFilter->Manager = InternAtom(connection, "MANAGER", false);
    // A new manager tells every client through the root window.
    Hear(connection, xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root, XCB_EVENT_MASK_STRUCTURE_NOTIFY);
    // Asked after listening on the root has begun: a manager that arrives in between is either
    // seen here or announced by a message still to come.
    FFilter->Owner = SelectionOwner(connection, FFilter->Selection);
    if (FFilter->Owner != XCB_NONE && !Hear(connection, FFilter->Owner, XCB_EVENT_MASK_STRUCTURE_NOTIFY))
        FFilter->Owner = XCB_NONE;
    qApp->installNativeEventFilter(FFilter.get());
}

XEmbedHostWatch::~XEmbedHostWatch()
{
    // `qApp` is null once the application object has gone, and there is then nothing to take the
    // filter off.
    if (FFilter->Connection && qApp)
        qApp->removeNativeEventFilter(FFilter.get());
}

// Answers from the state the filter keeps, without a request to the server, so it is as recent as
// the last event handled. Off X it is false.
bool XEmbedHostWatch::Present() const { return FFilter->Owner != XCB_NONE; }

}  // namespace vcl

// Start-up of the real program against the plain-Qt anchors
// (PlainQtAnchor.cpp: as it stands, and with its Japanese font set on the
// application, "font_anchor"), on a private Xvfb with no window manager:
// from the start of the process until its window is mapped, paired round by
// round, and reported as medians of the per-round figures and their ratios.
//   BM_LaunchToMapped/lists:0   the example lists
//   BM_LaunchToMapped/lists:1   a full time.dat: 32767 lines of 4095 bytes;
//                               held_ratio is the program's peak memory
//                               past its peak with the example lists, over
//                               the list's bytes
//   BM_LaunchToMapped/lists:2|3|4
//                               the same with kana: Shift-JIS, UTF-8 (6142
//                               bytes a line), UTF-16 (4104 bytes a line)
//   BM_InstructionsToMapped/accessibility:0|1
//                               user-space instructions under callgrind
//                               (load-independent; needs valgrind), without
//                               and with an accessibility bus that the
//                               programs talk to; the profiles are left in
//                               the working folder as callgrind.program.out,
//                               callgrind.anchor.out, callgrind.font_anchor.out
//   BM_MemoryAtFirstWindow/desktop:1|2|3|4
//                               the program's peak memory at its first
//                               window on another desktop, beside its peak
//                               on plain X11 in the same rounds (x11_ratio)
//                               and its peak with the toolkit's own choices
//                               there ("before": Qt's GTK 3 theme on GNOME
//                               and XFCE, its EGL client buffers on
//                               Wayland), each also 3 s later (settled_):
//                               1, 2 X11 with XDG_CURRENT_DESKTOP GNOME or
//                               XFCE; 3 a private headless weston; 4 the
//                               Wayland session WAYLAND_DISPLAY names when
//                               the benchmark starts, with its
//                               XDG_CURRENT_DESKTOP and session bus
//                               (skipped without one)
//   BM_FlashOnX                 CPU time per flash of a 1920 x 1080 alert, of
//                               the flashing process and of the X server
//                               (flash_probe), against the same alert
//                               repainted whole by the toolkit, a palette
//                               flash and a bare X window;
//                               server_floor_ratio_repaint is the bare
//                               window's server time over the repainted one's
#include <benchmark/benchmark.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <iconv.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

struct Run {
    double Ms;              // start to mapped
    double PeakMiB;         // the process's peak resident size until then
    double SettledMiB = 0;  // and a while after, when asked for
};

// The peak resident size of a process that runs (VmHWM).
double PeakResidentMiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024;
    throw std::runtime_error("no VmHWM for " + std::to_string(pid));
}

// Runs `command` in `folder` (none: here), its output thrown away (its
// errors to `errors` when one is given); open descriptors stay open in it.
pid_t Spawn(const std::vector<std::string>& command, const fs::path& folder, int errors = -1)
{
    std::vector<char*> argv;
    for (const std::string& word : command)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(errors >= 0 ? errors : null, STDERR_FILENO);
        if (!folder.empty() && chdir(folder.c_str()) != 0)
            _exit(127);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    if (pid < 0)
        throw std::runtime_error("fork failed");
    return pid;
}

// A private X server with no window manager, so a top-level window's map
// is seen on the root window itself.
class Display {
public:
    explicit Display(const char* screen = "1280x1024x24")
    {
        int pipeFds[2];
        if (pipe(pipeFds) != 0)
            throw std::runtime_error("pipe failed");
        FServer = Spawn({"Xvfb", "-displayfd", std::to_string(pipeFds[1]), "-screen", "0", screen, "-nolisten",
                         "tcp"},
                        {});
        close(pipeFds[1]);
        char number[16] = {};
        const ssize_t got = read(pipeFds[0], number, sizeof number - 1);
        close(pipeFds[0]);
        if (got <= 0)
            throw std::runtime_error("Xvfb did not start");
        FName = ":" + std::string(number, strcspn(number, "\n"));
        FConnection = xcb_connect(FName.c_str(), nullptr);
        if (xcb_connection_has_error(FConnection))
            throw std::runtime_error("cannot connect to " + FName);
        FRoot = xcb_setup_roots_iterator(xcb_get_setup(FConnection)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(FConnection, FRoot, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(FConnection);
    }
    ~Display()
    {
        xcb_disconnect(FConnection);
        kill(FServer, SIGTERM);
        waitpid(FServer, nullptr, 0);
    }
    const std::string& Name() const { return FName; }
    pid_t Server() const { return FServer; }

    // Waits until a top-level window is mapped; false after `timeout`.
    bool WaitForMap(std::chrono::milliseconds timeout)
    {
        const auto until = Clock::now() + timeout;
        while (true) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(FConnection)) {
                const bool mapped = (event->response_type & 0x7F) == XCB_MAP_NOTIFY &&
                                    reinterpret_cast<xcb_map_notify_event_t*>(event)->event == FRoot;
                free(event);
                if (mapped)
                    return true;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
            if (left <= 0)
                return false;
            pollfd fd{xcb_get_file_descriptor(FConnection), POLLIN, 0};
            poll(&fd, 1, static_cast<int>(left));
        }
    }

private:
    pid_t FServer = -1;
    std::string FName;
    xcb_connection_t* FConnection = nullptr;
    xcb_window_t FRoot = 0;
};

// A session bus of its own with the accessibility bus on it, as a desktop
// with a screen reader has, and Qt told to use it.
class AccessibilityBus {
public:
    AccessibilityBus()
    {
        FILE* launch = popen("dbus-launch --sh-syntax", "r");
        char line[512];
        while (launch && std::fgets(line, sizeof line, launch)) {
            std::string text(line);
            const auto value = [&](const std::string& name) {
                return text.substr(name.size() + 1, text.find(';') - name.size() - 1);
            };
            if (text.rfind("DBUS_SESSION_BUS_ADDRESS=", 0) == 0) {
                std::string address = value("DBUS_SESSION_BUS_ADDRESS");
                std::erase(address, '\'');
                setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
            } else if (text.rfind("DBUS_SESSION_BUS_PID=", 0) == 0) {
                FBus = std::stoi(value("DBUS_SESSION_BUS_PID"));
            }
        }
        if (launch)
            pclose(launch);
        if (FBus <= 0)
            throw std::runtime_error("dbus-launch failed");
        FLauncher = Spawn({"/usr/libexec/at-spi-bus-launcher", "--launch-immediately"}, {});
        // The launcher takes its name on the bus within a moment.
        for (int i = 0; i < 50 && std::system("gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus "
                                              "--method org.a11y.Bus.GetAddress >/dev/null 2>&1") != 0;
             ++i)
            usleep(100000);
        unsetenv("NO_AT_BRIDGE");
        setenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1", 1);
    }
    ~AccessibilityBus()
    {
        kill(FLauncher, SIGTERM);
        waitpid(FLauncher, nullptr, 0);
        kill(FBus, SIGTERM);
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        unsetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
        setenv("NO_AT_BRIDGE", "1", 1);
    }

private:
    pid_t FBus = -1, FLauncher = -1;
};

// Every run gets the same surroundings: the private display, a fresh
// runtime folder (so no other copy is found), no accessibility bus.
// A text in another encoding, by glibc's converter.
std::string Encoded(const std::u16string& text, const char* encoding)
{
    const iconv_t converter = iconv_open(encoding, "UTF-16LE");
    std::string out(text.size() * 4, '\0');
    auto* in = reinterpret_cast<char*>(const_cast<char16_t*>(text.data()));
    char* at = out.data();
    size_t inLeft = text.size() * 2, outLeft = out.size();
    iconv(converter, &in, &inLeft, &at, &outLeft);
    iconv_close(converter);
    out.resize(out.size() - outLeft);
    return out;
}

class Bench {
public:
    explicit Bench(const char* screen = "1280x1024x24")
        : FDisplay(screen), FTemp(fs::temp_directory_path() / ("tokotoko-launch-" + std::to_string(getpid())))
    {
        fs::create_directories(FTemp / "runtime");
        fs::permissions(FTemp / "runtime", fs::perms::owner_all);
        setenv("DISPLAY", FDisplay.Name().c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (FTemp / "runtime").c_str(), 1);
        setenv("NO_AT_BRIDGE", "1", 1);
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        unsetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
        unsetenv("QT_QPA_PLATFORM");
        unsetenv("WAYLAND_DISPLAY");
    }
    ~Bench() { fs::remove_all(FTemp); }

    // A list folder: the example lists as UTF-8, or a full time.dat whose
    // lines are a time and 4090 bytes of CP932: ASCII (1), or kana as
    // Shift-JIS (2), UTF-8 (3) or UTF-16 with its mark (4).
    fs::path Lists(int full)
    {
        const fs::path folder = FTemp / ("lists" + std::to_string(full));
        if (fs::exists(folder))
            return folder;
        fs::create_directories(folder);
        std::ofstream times(folder / "time.dat", std::ios::binary);
        if (full != 0) {
            std::u16string line = u"07:45";
            for (size_t i = 0; i < (full == 1 ? 4090 : 2045); ++i)
                line += full == 1 ? u'x' : i % 2 == 0 ? u'バ' : u'ス';
            line += u"\r\n";
            const std::string bytes = full == 1   ? std::string(line.begin(), line.end())
                                      : full == 2 ? Encoded(line, "CP932")
                                      : full == 3 ? Encoded(line, "UTF-8")
                                                  : Encoded(line, "UTF-16LE");
            if (full == 4)
                times << "\xFF\xFE";
            for (int i = 0; i < 32767; ++i)
                times << bytes;
        } else {
            times << "07:45\r\n08:10\r\n17:40 (evening)\r\n";
        }
        std::ofstream(folder / "trans.dat", std::ios::binary) << "バス\r\n電車\r\n地下鉄\r\n";
        return folder;
    }

    // Until the window is mapped, or `settle` after that.
    Run Launch(const std::vector<std::string>& command, const fs::path& folder, int endSignal = SIGKILL,
               std::chrono::milliseconds settle = {})
    {
        const auto start = Clock::now();
        const pid_t pid = Spawn(command, folder);
        const bool mapped = FDisplay.WaitForMap(std::chrono::minutes(2));
        const auto end = Clock::now();
        Run run{std::chrono::duration<double, std::milli>(end - start).count(), 0};
        if (mapped && settle.count()) {
            run.PeakMiB = PeakResidentMiB(pid);
            usleep(static_cast<useconds_t>(settle.count() * 1000));
            run.SettledMiB = PeakResidentMiB(pid);
        }
        kill(pid, endSignal);
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        if (!mapped)
            throw std::runtime_error(command.back() + " mapped no window");
        if (!settle.count())
            run.PeakMiB = usage.ru_maxrss / 1024.0;
        return run;
    }

    const Display& Screen() const { return FDisplay; }

private:
    Display FDisplay;
    fs::path FTemp;
};

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

const std::vector<std::string> Program = {TOKOTOKO_PROGRAM};
const std::vector<std::string> Anchor = {TOKOTOKO_ANCHOR};
const std::vector<std::string> FontAnchor = {TOKOTOKO_FONT_ANCHOR};

void BM_LaunchToMapped(benchmark::State& state)
{
    Bench bench;
    const int full = static_cast<int>(state.range(0));
    const fs::path lists = bench.Lists(full), examples = bench.Lists(0);
    const std::vector<std::string>* const commands[] = {&Program, &Anchor, &FontAnchor};
    // The first start of each fills the disk and font caches.
    for (const auto* command : commands)
        bench.Launch(*command, lists);
    std::vector<double> ms[3], mib[3], ratio[3], mibRatio[3], held;
    for (auto _ : state) {
        // Each round in another order.
        const size_t round = ms[0].size();
        Run runs[3];
        for (size_t i = 0; i < 3; ++i) {
            const size_t which = (i + round) % 3;
            runs[which] = bench.Launch(*commands[which], lists);
        }
        for (size_t which = 0; which < 3; ++which) {
            ms[which].push_back(runs[which].Ms);
            mib[which].push_back(runs[which].PeakMiB);
            ratio[which].push_back(runs[0].Ms / runs[which].Ms);
            mibRatio[which].push_back(runs[0].PeakMiB / runs[which].PeakMiB);
        }
        if (full) {
            const double listMiB = static_cast<double>(fs::file_size(lists / "time.dat")) / (1024 * 1024);
            held.push_back((runs[0].PeakMiB - bench.Launch(Program, examples).PeakMiB) / listMiB);
        }
        state.SetIterationTime(runs[0].Ms / 1000);
    }
    const char* const names[] = {"", "anchor_", "font_anchor_"};
    for (size_t which = 0; which < 3; ++which) {
        state.counters[std::string(names[which]) + "ms"] = Median(ms[which]);
        state.counters[std::string(names[which]) + "MiB"] = Median(mib[which]);
        if (which != 0) {
            state.counters[std::string(names[which]) + "ratio"] = Median(ratio[which]);
            state.counters[std::string(names[which]) + "MiB_ratio"] = Median(mibRatio[which]);
        }
    }
    if (full)
        state.counters["held_ratio"] = Median(held);
}
BENCHMARK(BM_LaunchToMapped)->ArgName("lists")->Arg(0)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LaunchToMapped)->ArgName("lists")->Arg(1)->Iterations(6)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LaunchToMapped)->ArgName("lists")->DenseRange(2, 4)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// An environment variable's value; none: unset.
using Setting = std::pair<std::string, std::optional<std::string>>;

// Environment variables set (or unset) for as long as it lives, as they
// were afterwards.
class Environment {
public:
    explicit Environment(const std::vector<Setting>& values)
    {
        for (const auto& [name, value] : values) {
            const char* before = std::getenv(name.c_str());
            FBefore.emplace_back(name, before ? std::optional<std::string>(before) : std::nullopt);
            Put(name, value);
        }
    }
    ~Environment()
    {
        for (const auto& [name, value] : FBefore)
            Put(name, value);
    }
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

private:
    static void Put(const std::string& name, const std::optional<std::string>& value)
    {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
    std::vector<Setting> FBefore;
};

// A headless weston of its own in the runtime folder, as tests run it.
class Weston {
public:
    static constexpr char Socket[] = "tokotoko-bench-wayland";
    Weston()
    {
        FServer = Spawn({"weston", "--backend=headless-backend.so", "--width=1280", "--height=1024",
                         std::string("--socket=") + Socket, "--use-pixman", "--idle-time=0"},
                        {});
        const fs::path socket = fs::path(std::getenv("XDG_RUNTIME_DIR")) / Socket;
        for (int i = 0; i < 100 && !fs::exists(socket); ++i)
            usleep(100000);
        if (!fs::exists(socket))
            throw std::runtime_error("weston did not start");
        FPath = socket.string();
    }
    ~Weston()
    {
        kill(FServer, SIGTERM);
        waitpid(FServer, nullptr, 0);
    }
    const std::string& Path() const { return FPath; }

private:
    pid_t FServer = -1;
    std::string FPath;
};

// Peak memory until the first window on a Wayland compositor, whose socket
// is at `socket`, and `settle` after that: a window is mapped there when
// its first picture is attached, which the client's own protocol log
// (WAYLAND_DEBUG) shows.
Run LaunchOnWayland(const std::vector<std::string>& command, const fs::path& folder, const std::string& socket,
                    std::chrono::milliseconds settle)
{
    Environment wayland({{"WAYLAND_DISPLAY", socket}, {"WAYLAND_DEBUG", "client"}, {"DISPLAY", std::nullopt}});
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        throw std::runtime_error("pipe failed");
    const auto start = Clock::now();
    const pid_t pid = Spawn(command, folder, pipeFds[1]);
    close(pipeFds[1]);
    std::string said;
    bool mapped = false;
    char buffer[65536];
    for (ssize_t got; !mapped && (got = read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
        said.append(buffer, static_cast<size_t>(got));
        mapped = said.find(".attach(wl_buffer@") != std::string::npos;
        said.erase(0, said.size() > 64 ? said.size() - 64 : 0);
    }
    const auto end = Clock::now();
    Run run{std::chrono::duration<double, std::milli>(end - start).count(), mapped ? PeakResidentMiB(pid) : 0};
    // The log goes on meanwhile: read, so the program is never held.
    for (const auto until = end + settle; mapped && Clock::now() < until;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        pollfd fd{pipeFds[0], POLLIN, 0};
        if (poll(&fd, 1, static_cast<int>(left)) > 0 && read(pipeFds[0], buffer, sizeof buffer) <= 0)
            break;
    }
    if (mapped)
        run.SettledMiB = PeakResidentMiB(pid);
    kill(pid, SIGKILL);
    close(pipeFds[0]);
    waitpid(pid, nullptr, 0);
    if (!mapped)
        throw std::runtime_error(command.back() + " attached no picture");
    return run;
}

// How long after the first window the peak is read again: what the
// toolkit loads once the window is up (a theme's own toolkit, its GL) has
// come by then.
constexpr std::chrono::milliseconds Settle(3000);

void BM_MemoryAtFirstWindow(benchmark::State& state)
{
    const int desktop = static_cast<int>(state.range(0));
    const char* const session = std::getenv("WAYLAND_DISPLAY");
    const char* const sessionRuntime = std::getenv("XDG_RUNTIME_DIR");
    const char* const bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const std::optional<std::string> sessionBus = bus ? std::optional<std::string>(bus) : std::nullopt;
    const char* const name = std::getenv("XDG_CURRENT_DESKTOP");
    const std::string sessionName = desktop == 4 && name ? name : "";
    std::string sessionSocket;
    if (desktop == 4) {
        if (!session || !*session || !sessionRuntime) {
            state.SkipWithError("no Wayland session: WAYLAND_DISPLAY is not set");
            return;
        }
        sessionSocket = session[0] == '/' ? session : std::string(sessionRuntime) + "/" + session;
    }
    Bench bench;
    std::optional<Weston> weston;
    if (desktop == 3)
        weston.emplace();
    const std::string socket = desktop == 3 ? weston->Path() : sessionSocket;
    const fs::path lists = bench.Lists(0);
    const char* const named = desktop == 1 ? "GNOME" : desktop == 2 ? "XFCE" : nullptr;
    // Qt's own choices on that desktop: its GTK 3 theme on GNOME and XFCE,
    // its EGL client buffers on Wayland.
    std::vector<Setting> before;
    if (named || sessionName.find("GNOME") != std::string::npos || sessionName.find("XFCE") != std::string::npos)
        before.push_back({"QT_QPA_PLATFORMTHEME", "gtk3"});
    if (!socket.empty())
        before.push_back({"QT_WAYLAND_CLIENT_BUFFER_INTEGRATION", "wayland-egl"});
    const auto onDesktop = [&](bool asBefore) {
        // The session keeps its own desktop name and bus (with its
        // settings portal); the others are named here, with no bus.
        std::vector<Setting> values;
        if (desktop != 4)
            values.push_back({"XDG_CURRENT_DESKTOP", named ? std::optional<std::string>(named) : std::nullopt});
        else if (sessionBus)
            values.push_back({"DBUS_SESSION_BUS_ADDRESS", sessionBus});
        if (asBefore)
            values.insert(values.end(), before.begin(), before.end());
        Environment environment(values);
        return socket.empty() ? bench.Launch(Program, lists, SIGKILL, Settle)
                              : LaunchOnWayland(Program, lists, socket, Settle);
    };
    const auto onX11 = [&] {
        Environment plain({{"XDG_CURRENT_DESKTOP", std::nullopt}});
        return bench.Launch(Program, lists, SIGKILL, Settle);
    };
    // The first start of each fills the disk and font caches.
    onX11();
    onDesktop(false);
    onDesktop(true);
    std::vector<double> mib, x11, ratio, beforeMib, settled, x11Settled, settledRatio, beforeSettled;
    for (auto _ : state) {
        // Each round in another order.
        Run runs[3] = {};
        for (size_t i = 0; i < 3; ++i) {
            const size_t which = (i + mib.size()) % 3;
            runs[which] = which == 0 ? onDesktop(false) : which == 1 ? onX11() : onDesktop(true);
        }
        mib.push_back(runs[0].PeakMiB);
        x11.push_back(runs[1].PeakMiB);
        ratio.push_back(runs[0].PeakMiB / runs[1].PeakMiB);
        beforeMib.push_back(runs[2].PeakMiB);
        settled.push_back(runs[0].SettledMiB);
        x11Settled.push_back(runs[1].SettledMiB);
        settledRatio.push_back(runs[0].SettledMiB / runs[1].SettledMiB);
        beforeSettled.push_back(runs[2].SettledMiB);
        state.SetIterationTime(runs[0].Ms / 1000);
    }
    state.counters["MiB"] = Median(mib);
    state.counters["x11_MiB"] = Median(x11);
    state.counters["x11_ratio"] = Median(ratio);
    state.counters["before_MiB"] = Median(beforeMib);
    state.counters["settled_MiB"] = Median(settled);
    state.counters["x11_settled_MiB"] = Median(x11Settled);
    state.counters["settled_x11_ratio"] = Median(settledRatio);
    state.counters["before_settled_MiB"] = Median(beforeSettled);
}
BENCHMARK(BM_MemoryAtFirstWindow)
    ->ArgName("desktop")
    ->DenseRange(1, 4)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Instructions the process ran until its window was mapped, counted by
// callgrind; SIGUSR1 (handled by neither program) ends it there, and
// callgrind writes its totals as the process dies.
double InstructionsToMapped(Bench& bench, const std::vector<std::string>& command, const fs::path& lists,
                            const char* name)
{
    const fs::path out = fs::absolute(std::string("callgrind.") + name + ".out");
    std::vector<std::string> run = {"valgrind", "--tool=callgrind", "--callgrind-out-file=" + out.string()};
    run.insert(run.end(), command.begin(), command.end());
    bench.Launch(run, lists, SIGUSR1);
    std::ifstream totals(out);
    for (std::string line; std::getline(totals, line);)
        if (line.rfind("summary: ", 0) == 0 || line.rfind("totals: ", 0) == 0)
            return std::stod(line.substr(line.find(' ') + 1));
    throw std::runtime_error("callgrind wrote no totals");
}

void BM_InstructionsToMapped(benchmark::State& state)
{
    if (std::system("valgrind --version >/dev/null 2>&1") != 0) {
        state.SkipWithError("valgrind is not installed");
        return;
    }
    Bench bench;
    std::optional<AccessibilityBus> accessibility;
    if (state.range(0) != 0)
        accessibility.emplace();
    const fs::path lists = bench.Lists(0);
    double ours = 0, theirs = 0, fontTheirs = 0;
    for (auto _ : state) {
        ours = InstructionsToMapped(bench, Program, lists, "program");
        theirs = InstructionsToMapped(bench, Anchor, lists, "anchor");
        fontTheirs = InstructionsToMapped(bench, FontAnchor, lists, "font_anchor");
    }
    state.counters["Minstr"] = ours / 1e6;
    state.counters["anchor_Minstr"] = theirs / 1e6;
    state.counters["anchor_ratio"] = ours / theirs;
    state.counters["font_anchor_Minstr"] = fontTheirs / 1e6;
    state.counters["font_anchor_ratio"] = ours / fontTheirs;
}
BENCHMARK(BM_InstructionsToMapped)->ArgName("accessibility")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

// CPU time per flash, in ms, of the probe and of the X server.
struct FlashCost {
    double Client, Server;
};

FlashCost Flash(const Bench& bench, const char* mode, int flashes)
{
    const std::string command = std::string(TOKOTOKO_FLASH_PROBE) + " " + mode + " " +
                                std::to_string(bench.Screen().Server()) + " " + std::to_string(flashes);
    FILE* probe = popen(command.c_str(), "r");
    FlashCost cost{};
    const bool read = probe && std::fscanf(probe, "%lf %lf", &cost.Client, &cost.Server) == 2;
    if (probe)
        pclose(probe);
    if (!read)
        throw std::runtime_error(std::string("flash_probe ") + mode + " failed");
    return cost;
}

void BM_FlashOnX(benchmark::State& state)
{
    Bench bench("1920x1080x24");
    constexpr int Flashes = 300;
    const char* const modes[] = {"program", "repaint", "palette", "xlib"};
    std::vector<double> client[4], server[4], clientRatio[4], serverRatio[4], floorRatio;
    for (auto _ : state) {
        FlashCost costs[4];
        // Each round in another order, so that no one of them always
        // follows the same neighbour.
        const size_t round = client[0].size();
        for (size_t i = 0; i < 4; ++i) {
            const size_t mode = (i + round) % 4;
            costs[mode] = Flash(bench, modes[mode], Flashes);
        }
        for (size_t mode = 0; mode < 4; ++mode) {
            client[mode].push_back(costs[mode].Client);
            server[mode].push_back(costs[mode].Server);
            clientRatio[mode].push_back(costs[0].Client / costs[mode].Client);
            serverRatio[mode].push_back(costs[0].Server / costs[mode].Server);
        }
        // What the server's fill of the bare window alone is of the
        // "before" figure: no way of flashing the alert goes below it.
        floorRatio.push_back(costs[3].Server / costs[1].Server);
        state.SetIterationTime((costs[0].Client + costs[0].Server) / 1000);
    }
    for (size_t mode = 0; mode < 4; ++mode) {
        const std::string name = mode == 0 ? "" : std::string(modes[mode]) + "_";
        state.counters[name + "client_ms"] = Median(client[mode]);
        state.counters[name + "server_ms"] = Median(server[mode]);
        if (mode != 0) {
            state.counters["client_ratio_" + std::string(modes[mode])] = Median(clientRatio[mode]);
            state.counters["server_ratio_" + std::string(modes[mode])] = Median(serverRatio[mode]);
        }
    }
    state.counters["server_floor_ratio_repaint"] = Median(floorRatio);
}
BENCHMARK(BM_FlashOnX)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

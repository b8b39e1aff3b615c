// Start-up of the real program against the plain-Qt anchor
// (PlainQtAnchor.cpp), on a private Xvfb with no window manager: from the
// start of the process until its window is mapped, paired round by round,
// and reported as medians of the per-round figures and their ratio.
//   BM_LaunchToMapped/lists:0   the example lists
//   BM_LaunchToMapped/lists:1   a full time.dat: 32767 lines of 4095 bytes
//   BM_InstructionsToMapped     user-space instructions under callgrind
//                               (load-independent; needs valgrind); the
//                               profiles are left in the working folder as
//                               callgrind.program.out and callgrind.anchor.out
#include <benchmark/benchmark.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

struct Run {
    double Ms;       // start to mapped
    double PeakMiB;  // the process's peak resident size until then
};

// Runs `command` in `folder` (none: here), its output thrown away; open
// descriptors stay open in it.
pid_t Spawn(const std::vector<std::string>& command, const fs::path& folder)
{
    std::vector<char*> argv;
    for (const std::string& word : command)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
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
    Display()
    {
        int pipeFds[2];
        if (pipe(pipeFds) != 0)
            throw std::runtime_error("pipe failed");
        FServer = Spawn({"Xvfb", "-displayfd", std::to_string(pipeFds[1]), "-screen", "0", "1280x1024x24", "-nolisten",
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

// Every run gets the same surroundings: the private display, a fresh
// runtime folder (so no other copy is found), no accessibility bus.
class Bench {
public:
    Bench() : FTemp(fs::temp_directory_path() / ("tokotoko-launch-" + std::to_string(getpid())))
    {
        fs::create_directories(FTemp / "runtime");
        fs::permissions(FTemp / "runtime", fs::perms::owner_all);
        setenv("DISPLAY", FDisplay.Name().c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (FTemp / "runtime").c_str(), 1);
        setenv("NO_AT_BRIDGE", "1", 1);
        unsetenv("QT_QPA_PLATFORM");
        unsetenv("WAYLAND_DISPLAY");
    }
    ~Bench() { fs::remove_all(FTemp); }

    // A list folder: the example lists as UTF-8, or a full time.dat.
    fs::path Lists(bool full)
    {
        const fs::path folder = FTemp / (full ? "full" : "examples");
        if (fs::exists(folder))
            return folder;
        fs::create_directories(folder);
        std::ofstream times(folder / "time.dat", std::ios::binary);
        if (full) {
            const std::string tail(4095 - 5, 'x');
            for (int i = 0; i < 32767; ++i)
                times << "07:45" << tail << "\r\n";
        } else {
            times << "07:45\r\n08:10\r\n17:40 (evening)\r\n";
        }
        std::ofstream(folder / "trans.dat", std::ios::binary) << "バス\r\n電車\r\n地下鉄\r\n";
        return folder;
    }

    Run Launch(const std::vector<std::string>& command, const fs::path& folder, int endSignal = SIGKILL)
    {
        const auto start = Clock::now();
        const pid_t pid = Spawn(command, folder);
        const bool mapped = FDisplay.WaitForMap(std::chrono::minutes(2));
        const auto end = Clock::now();
        kill(pid, endSignal);
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        if (!mapped)
            throw std::runtime_error(command.back() + " mapped no window");
        return {std::chrono::duration<double, std::milli>(end - start).count(), usage.ru_maxrss / 1024.0};
    }

private:
    fs::path FTemp;
    Display FDisplay;
};

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

const std::vector<std::string> Program = {TOKOTOKO_PROGRAM};
const std::vector<std::string> Anchor = {TOKOTOKO_ANCHOR};

void BM_LaunchToMapped(benchmark::State& state)
{
    Bench bench;
    const fs::path lists = bench.Lists(state.range(0) != 0);
    // The first start of each fills the disk and font caches.
    bench.Launch(Program, lists);
    bench.Launch(Anchor, lists);
    std::vector<double> ours, theirs, ratio, oursMiB, theirsMiB;
    for (auto _ : state) {
        const bool anchorFirst = ours.size() % 2;
        const Run first = bench.Launch(anchorFirst ? Anchor : Program, lists);
        const Run second = bench.Launch(anchorFirst ? Program : Anchor, lists);
        const Run& program = anchorFirst ? second : first;
        const Run& anchor = anchorFirst ? first : second;
        state.SetIterationTime(program.Ms / 1000);
        ours.push_back(program.Ms);
        theirs.push_back(anchor.Ms);
        ratio.push_back(program.Ms / anchor.Ms);
        oursMiB.push_back(program.PeakMiB);
        theirsMiB.push_back(anchor.PeakMiB);
    }
    state.counters["ms"] = Median(ours);
    state.counters["anchor_ms"] = Median(theirs);
    state.counters["ratio"] = Median(ratio);
    state.counters["MiB"] = Median(oursMiB);
    state.counters["anchor_MiB"] = Median(theirsMiB);
    state.counters["MiB_ratio"] = Median(oursMiB) / Median(theirsMiB);
}
BENCHMARK(BM_LaunchToMapped)->ArgName("lists")->Arg(0)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LaunchToMapped)->ArgName("lists")->Arg(1)->Iterations(6)->UseManualTime()->Unit(benchmark::kMillisecond);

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
    const fs::path lists = bench.Lists(false);
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        ours = InstructionsToMapped(bench, Program, lists, "program");
        theirs = InstructionsToMapped(bench, Anchor, lists, "anchor");
    }
    state.counters["Minstr"] = ours / 1e6;
    state.counters["anchor_Minstr"] = theirs / 1e6;
    state.counters["ratio"] = ours / theirs;
}
BENCHMARK(BM_InstructionsToMapped)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();

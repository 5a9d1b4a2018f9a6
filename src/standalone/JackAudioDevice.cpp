#include "standalone/JackAudioDevice.h"

#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <dlfcn.h>
#include <mutex>
#include <pthread.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
using juce::String;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The program's client of the server.
constexpr const char* deviceClientName = "Velbrook";

// libjack's messages. Its default writes to standard error, which may be cancelled in the middle of a
// notification holding libjack's lock; these never are. Written only when VELBROOK_JACK_LOG is set.
void libjackMessage (const char* text)
{
    static const bool wanted = std::getenv ("VELBROOK_JACK_LOG") != nullptr;
    if (! wanted || text == nullptr)
        return;
    int state = 0;
    ::pthread_setcancelstate (PTHREAD_CANCEL_DISABLE, &state);
    std::string line ("libjack: ");
    line += text;
    line += '\n';
    [[maybe_unused]] const auto written = ::write (2, line.data(), line.size());
    ::pthread_setcancelstate (state, nullptr);
}

// Whether the request socket of a jack2 server of the name the program's clients use is there (jack2
// keeps it in /dev/shm, named after the server and the user while the server runs). libjack opens a
// database of the user's servers at every client opening, server or not, and creates it where it is
// missing: a server that ends removes it, and clients that create it side by side then die of a bus
// error (libdb maps a file another is still growing). Openings while the server's socket is missing
// would each be one of those.
bool serverSocketThere()
{
    const auto* named = std::getenv ("JACK_DEFAULT_SERVER");
    std::string name = named != nullptr && *named != 0 ? named : "default";
    std::replace (name.begin(), name.end(), '/', '_');
    std::replace (name.begin(), name.end(), '\\', '_');
    const auto isSocket = [] (const std::string& path)
    {
        struct stat st {};
        return ::stat (path.c_str(), &st) == 0 && S_ISSOCK (st.st_mode);
    };
    return isSocket ("/dev/shm/jack_" + name + "_" + std::to_string (::getuid()) + "_0") || isSocket ("/dev/shm/jack_" + name + "_0");
}

//==============================================================================
// The functions of libjack the device uses, loaded on first use (none where it is not installed).
struct Api
{
    jack_client_t* (*client_open) (const char*, jack_options_t, jack_status_t*, ...) = nullptr;
    int (*client_close) (jack_client_t*) = nullptr;
    int (*activate) (jack_client_t*) = nullptr;
    jack_nframes_t (*get_buffer_size) (jack_client_t*) = nullptr;
    jack_nframes_t (*get_sample_rate) (jack_client_t*) = nullptr;
    void (*on_info_shutdown) (jack_client_t*, JackInfoShutdownCallback, void*) = nullptr;
    void* (*port_get_buffer) (jack_port_t*, jack_nframes_t) = nullptr;
    void (*port_get_latency_range) (jack_port_t*, jack_latency_callback_mode_t, jack_latency_range_t*) = nullptr;
    jack_port_t* (*port_register) (jack_client_t*, const char*, const char*, unsigned long, unsigned long) = nullptr;
    void (*set_error_function) (void (*) (const char*)) = nullptr;
    void (*set_info_function) (void (*) (const char*)) = nullptr;
    int (*set_process_callback) (jack_client_t*, JackProcessCallback, void*) = nullptr;
    int (*set_thread_init_callback) (jack_client_t*, JackThreadInitCallback, void*) = nullptr;
    int (*set_port_connect_callback) (jack_client_t*, JackPortConnectCallback, void*) = nullptr;
    int (*set_xrun_callback) (jack_client_t*, JackXRunCallback, void*) = nullptr;
    const char** (*get_ports) (jack_client_t*, const char*, const char*, unsigned long) = nullptr;
    int (*connect) (jack_client_t*, const char*, const char*) = nullptr;
    int (*port_disconnect) (jack_client_t*, jack_port_t*) = nullptr;
    const char* (*port_name) (const jack_port_t*) = nullptr;
    int (*port_connected) (const jack_port_t*) = nullptr;
    jack_native_thread_t (*client_thread_id) (jack_client_t*) = nullptr;
    char* (*get_client_name) (jack_client_t*) = nullptr;
    char* (*get_uuid_for_client_name) (jack_client_t*, const char*) = nullptr;
    void (*free) (void*) = nullptr;

    // The loaded functions, or nullptr when libjack (or one of them) is missing.
    static const Api* get()
    {
        static const Api* const loaded = load();
        return loaded;
    }

private:
    static const Api* load()
    {
        void* handle = ::dlopen ("libjack.so.0", RTLD_LAZY);
        if (handle == nullptr)
            handle = ::dlopen ("libjack.so", RTLD_LAZY);
        if (handle == nullptr)
            return nullptr;

        static Api api;
        bool complete = true;
        auto bind = [handle, &complete] (auto& fn, const char* name)
        {
            fn = reinterpret_cast<std::remove_reference_t<decltype (fn)>> (::dlsym (handle, name));
            complete = complete && fn != nullptr;
        };
        bind (api.client_open, "jack_client_open");
        bind (api.client_close, "jack_client_close");
        bind (api.activate, "jack_activate");
        bind (api.get_buffer_size, "jack_get_buffer_size");
        bind (api.get_sample_rate, "jack_get_sample_rate");
        bind (api.on_info_shutdown, "jack_on_info_shutdown");
        bind (api.port_get_buffer, "jack_port_get_buffer");
        bind (api.port_get_latency_range, "jack_port_get_latency_range");
        bind (api.port_register, "jack_port_register");
        bind (api.set_error_function, "jack_set_error_function");
        bind (api.set_info_function, "jack_set_info_function");
        bind (api.set_process_callback, "jack_set_process_callback");
        bind (api.set_thread_init_callback, "jack_set_thread_init_callback");
        bind (api.set_port_connect_callback, "jack_set_port_connect_callback");
        bind (api.set_xrun_callback, "jack_set_xrun_callback");
        bind (api.get_ports, "jack_get_ports");
        bind (api.connect, "jack_connect");
        bind (api.port_disconnect, "jack_port_disconnect");
        bind (api.port_name, "jack_port_name");
        bind (api.port_connected, "jack_port_connected");
        bind (api.client_thread_id, "jack_client_thread_id");
        bind (api.get_client_name, "jack_get_client_name");
        bind (api.get_uuid_for_client_name, "jack_get_uuid_for_client_name");
        bind (api.free, "jack_free");
        if (! complete)
            return nullptr;

        api.set_error_function (libjackMessage);
        api.set_info_function (libjackMessage);
        return &api;
    }
};

//==============================================================================
// A call of libjack that may wait for the server, made on a thread of its own: one at a time (libjack
// serialises nothing on a client's request channel), waited for with a bound. A call that has not
// returned by then is left behind with its thread (the one thread that outlives what started it:
// nothing can stop it, nothing waits for it, the end of the program included), and while one is,
// no other call starts: it fails at once.
class Calls
{
public:
    // A close left behind costs only a client kept open, so it is waited for about a second; an
    // opening given up on costs the device, so a slow server gets longer.
    static constexpr milliseconds closeBound { 1000 }, openBound { 3000 };

    class Call
    {
    public:
        // For the work, once its results are in place: whether the caller still waits for them. When
        // it no longer does, the work undoes what it did (closes a client it opened).
        bool handOver()
        {
            const std::lock_guard<std::mutex> sl (lock);
            done = true;
            finished.notify_all();
            return ! givenUp;
        }

        bool wasGivenUp()
        {
            const std::lock_guard<std::mutex> sl (lock);
            return givenUp;
        }

    private:
        friend class Calls;
        std::mutex lock;
        std::condition_variable finished;
        bool done = false, givenUp = false;
    };

    static bool run (std::function<void (Call&)> work, milliseconds bound)
    {
        if (leftBehindFor (0))
            return false;

        auto call = std::make_shared<Call>();
        std::thread thread ([call, work = std::move (work)]
        {
            {
                const std::lock_guard<std::mutex> one (oneAtATime());
                if (! call->wasGivenUp())
                    work (*call);
            }
            if (! call->handOver())
                forget (*call);
        });

        std::unique_lock<std::mutex> lock (call->lock);
        if (call->finished.wait_for (lock, bound, [&call] { return call->done; }))
        {
            lock.unlock();
            thread.join();
            return true;
        }

        // Noted before the lock goes: the call forgets itself only after handOver, under the lock.
        call->givenUp = true;
        {
            const std::lock_guard<std::mutex> sl (leftLock());
            left().push_back ({ call.get(), nowMs() });
        }
        lock.unlock();
        thread.detach();
        return false;
    }

    static bool leftBehindFor (std::int64_t ms)
    {
        const auto now = nowMs();
        const std::lock_guard<std::mutex> sl (leftLock());
        return std::any_of (left().begin(), left().end(), [now, ms] (const LeftCall& c) { return now - c.since >= ms; });
    }

private:
    struct LeftCall
    {
        const Call* call;
        std::int64_t since;
    };

    static std::int64_t nowMs()
    {
        return std::chrono::duration_cast<milliseconds> (Clock::now().time_since_epoch()).count();
    }

    static void forget (const Call& call)
    {
        const std::lock_guard<std::mutex> sl (leftLock());
        auto& calls = left();
        calls.erase (std::remove_if (calls.begin(), calls.end(), [&call] (const LeftCall& c) { return c.call == &call; }), calls.end());
    }

    static std::mutex& oneAtATime()
    {
        static std::mutex l;
        return l;
    }

    static std::mutex& leftLock()
    {
        static std::mutex l;
        return l;
    }

    // Reachable to the end (no leak to report), never destroyed: a call left behind may forget
    // itself while the program ends.
    static std::vector<LeftCall>& left()
    {
        static auto* calls = new std::vector<LeftCall>();
        return *calls;
    }
};

//==============================================================================
// The program's one client of the JACK server. Opened when a scan, a probe or a device first needs
// it, kept while its server runs, lent to every device opened on that server (its ports and
// callbacks are the device's while it is lent), and closed only once its server went and its
// notification thread has ended: libjack cancels that thread wherever it is when a client closes,
// and inside its lock of the process's table of semaphores (taken for every client coming or going,
// with a cancellation point in it) that lock would stay held for good. Since it is the process's only
// client, the table is made anew with it and its slot in the table is its own. Used inside calls only
// (one at a time), but for what its callbacks and the devices read.
//
// It is activated once, as it opens, and never deactivated: its callbacks, set before that, pass each
// call on to the device it is lent to. The server answers an activation or a deactivation only after
// its next cycle, and a server being stopped has no next cycle: one asked for as the server stopped
// (a device opened or closed just then) kept it from ending for ten of its client timeouts (100 s
// with a long timeout), and kept the program's calls of libjack waiting as long. A device now only
// takes the client's ports (registered where it needs more than any device before) and the callbacks'
// calls, which the server answers at once.
//
// Its ports are kept while it lives, and every device lent it uses them from the first: a device
// given back has its ports disconnected, never unregistered. libjack takes a port out of its client's
// list of ports as it unregisters it, on the calling thread, while the notification thread walks that
// list (unguarded) at every latency notification the server sends after a change of the graph: a port
// unregistered just then crashed the program (seen as the server stopped, while devices opened and
// closed on it). Registering a port still adds to that list while the notification thread may walk it
// (libjack's race, which every client registering ports after its activation has): the port is added
// at the list's end, where a walk on x86-64 meets it whole, and only when a device needs more ports
// than any before it.
struct Gate;

class Connection
{
public:
    // What the client's callbacks are given; kept for good (one for each server joined).
    struct State
    {
        std::atomic<jack_client_t*> client { nullptr };
        std::atomic<bool> serverGone { false };
        std::atomic<bool> activating { false };
        std::atomic<pid_t> notificationThread { 0 };
        std::atomic<std::int64_t> goneAtMs { 0 };
        std::atomic<Gate*> device { nullptr }; // the gate of the device it is lent to
    };

    // Where the client is not lent, its threads reach nothing but its state.
    static jack_client_t* get (const Api& api)
    {
        tidy (api);
        if (client != nullptr)
            return state->serverGone.load() ? nullptr : client;

        // Where the server's socket was seen at an opening (jack2's libjack), no client is opened while
        // it is missing: the server is not there, and the opening could die in libjack.
        if (socketsSeen && ! serverSocketThere())
            return nullptr;
        auto* const newState = keep (std::make_unique<State>());
        jack_status_t status = {};
        auto* const opened = api.client_open (deviceClientName, JackNoStartServer, &status);
        if (opened == nullptr)
            return nullptr;
        socketsSeen = socketsSeen || serverSocketThere();
        newState->client = opened;
        api.set_thread_init_callback (opened, onClientThread, newState);
        api.on_info_shutdown (opened, heardShutdown, newState);
        api.set_process_callback (opened, onProcess, newState);
        api.set_port_connect_callback (opened, onPortConnect, newState);
        api.set_xrun_callback (opened, onXrun, newState);
        client = opened;
        state = newState;
        if (! activate (api))
            return nullptr;
        return client;
    }

    static State* currentState() { return state; }

    // Activates the client; false (its server counted as gone) when the server refuses.
    static bool activate (const Api& api)
    {
        state->activating = true;
        const auto activated = api.activate (client) == 0;
        state->activating = false;
        if (! activated)
            heardShutdown ({}, nullptr, state);
        return activated;
    }

    // A device lets the client go (any thread): the next call takes its ports back (disconnects them).
    struct Lent
    {
        jack_client_t* client = nullptr;
        Gate* gate = nullptr;
        std::vector<jack_port_t*> ports;
    };

    static void giveBack (Lent lent)
    {
        const std::lock_guard<std::mutex> sl (givenBackLock());
        givenBack().push_back (std::move (lent));
    }

    // Inside a call: takes back what devices gave back, and closes a client whose server went once its
    // notification thread has ended (or, where that thread was never seen, 10 s after). A device's
    // gate, closed, writes silence for a cycle (the server's readers of a port read its buffer as it
    // was left); then the callbacks no longer reach it, and once every call of JACK's threads has left
    // it its ports are disconnected, ready for the next device. One still inside (an audio callback
    // held in the gate, writing to those ports) keeps them for a later call, and no device is lent the
    // client until then.
    static void tidy (const Api& api)
    {
        std::vector<Lent> back, later;
        {
            const std::lock_guard<std::mutex> sl (givenBackLock());
            back.swap (givenBack());
        }
        for (auto& lent : back)
        {
            if (lent.client != client)
                continue; // closed meanwhile, with its ports
            if (! state->serverGone.load())
                silentCycleThrough (lent.gate);
            auto* expected = lent.gate;
            state->device.compare_exchange_strong (expected, nullptr);
            if (state->serverGone.load())
                continue; // nothing more to take back from a server that went
            if (! leftByJack (lent.gate))
            {
                later.push_back (std::move (lent));
                continue;
            }
            // Unasked whether connected: libjack's answer waits for a pending change of the graph,
            // and reads the graph the server runs, not the one it will.
            for (auto* port : lent.ports)
                api.port_disconnect (client, port);
        }
        if (! later.empty())
        {
            const std::lock_guard<std::mutex> sl (givenBackLock());
            for (auto& lent : later)
                givenBack().push_back (std::move (lent));
        }

        if (client == nullptr || ! state->serverGone.load() || state->device.load() != nullptr)
            return;
        const auto thread = state->notificationThread.load();
        const auto ended = thread != 0 ? (::tgkill (::getpid(), thread, 0) != 0 && errno == ESRCH)
                                       : nowMs() - state->goneAtMs.load() >= 10000;
        if (! ended)
            return;
        api.client_close (client);
        state->client = nullptr;
        client = nullptr;
        state = nullptr;
        portsOf (true).clear();
        portsOf (false).clear();
    }

    // Inside a call: the client's first count input (or output) ports, "in_1" ("out_1") on, registered
    // where a device needs more than any before it. Fewer where a port cannot be registered.
    static juce::Array<jack_port_t*> ports (const Api& api, int count, bool input)
    {
        auto& kept = portsOf (input);
        while (kept.size() < count)
        {
            auto* const port = api.port_register (client, ((input ? "in_" : "out_") + String (kept.size() + 1)).toRawUTF8(),
                                                  JACK_DEFAULT_AUDIO_TYPE, input ? JackPortIsInput : JackPortIsOutput, 0);
            if (port == nullptr)
                break;
            kept.add (port);
        }
        juce::Array<jack_port_t*> first;
        for (int i = 0; i < juce::jmin (count, kept.size()); ++i)
            first.add (kept.getUnchecked (i));
        return first;
    }

    // Inside a call: whether a device's ports are still to be taken back from the client.
    static bool givingBack()
    {
        const std::lock_guard<std::mutex> sl (givenBackLock());
        return std::any_of (givenBack().begin(), givenBack().end(), [] (const Lent& l) { return l.client == client; });
    }

    // Whether the client waits to be closed, its server gone, for at least ms.
    static bool goneFor (std::int64_t ms)
    {
        const auto* s = lastState.load();
        return s != nullptr && s->serverGone.load() && s->client.load() != nullptr && nowMs() - s->goneAtMs.load() >= ms;
    }

    // Whether the server of a client answers a request (one that only reads).
    static bool serves (const Api& api, jack_client_t* c)
    {
        if (auto* const uuid = api.get_uuid_for_client_name (c, api.get_client_name (c)))
        {
            api.free (uuid);
            return true;
        }
        return false;
    }

    static std::int64_t nowMs()
    {
        return std::chrono::duration_cast<milliseconds> (Clock::now().time_since_epoch()).count();
    }

private:
    // The thread-initialisation callback: runs on the message-buffer thread as it is set, on the
    // process thread as it starts, and on the notification thread at every activation (which is how
    // that thread is known).
    static void onClientThread (void* arg)
    {
        auto* const s = static_cast<State*> (arg);
        if (s == nullptr || ! s->activating.load())
            return;
        if (auto* const c = s->client.load(); c != nullptr && ::pthread_equal (::pthread_self(), Api::get()->client_thread_id (c)))
            return;
        s->notificationThread = static_cast<pid_t> (::gettid());
    }

    // The client's callbacks, passed on to the gate of the device it is lent to (after the device).
    static void heardShutdown (jack_status_t, const char*, void* arg);
    static int onProcess (jack_nframes_t numSamples, void* arg);
    static void onPortConnect (jack_port_id_t, jack_port_id_t, int, void* arg);
    static int onXrun (void* arg);

    // Whether no call of JACK's threads is inside the gate (waited for a little).
    static bool leftByJack (Gate* gate);

    // Waits a little for a cycle of the process thread through the gate.
    static void silentCycleThrough (Gate* gate);

    static State* keep (std::unique_ptr<State> s)
    {
        static auto* states = new std::vector<std::unique_ptr<State>>();
        states->push_back (std::move (s));
        lastState = states->back().get();
        return states->back().get();
    }

    static std::mutex& givenBackLock()
    {
        static std::mutex l;
        return l;
    }

    static std::vector<Lent>& givenBack()
    {
        static auto* lent = new std::vector<Lent>();
        return *lent;
    }

    // The client's input (or output) ports, kept while it lives; never destroyed (a call left behind
    // may still register one as the program ends).
    static juce::Array<jack_port_t*>& portsOf (bool input)
    {
        static auto* inputs = new juce::Array<jack_port_t*>();
        static auto* outputs = new juce::Array<jack_port_t*>();
        return input ? *inputs : *outputs;
    }

    static inline jack_client_t* client = nullptr;
    static inline State* state = nullptr;
    static inline bool socketsSeen = false;
    static inline std::atomic<State*> lastState { nullptr };
};

//==============================================================================
// The ports of a client of the server, as a list of full names ("client:port").
struct PortList
{
    PortList (const Api& api, jack_client_t* client, unsigned long flags)
        : free (api.free), names (api.get_ports (client, nullptr, JACK_DEFAULT_AUDIO_TYPE, flags)) {}
    ~PortList()
    {
        if (names != nullptr)
            free (names);
    }
    PortList (const PortList&) = delete;
    PortList& operator= (const PortList&) = delete;

    // The ports of the named client, in the server's order.
    juce::StringArray of (const String& clientName) const
    {
        juce::StringArray found;
        for (auto** n = names; n != nullptr && *n != nullptr; ++n)
            if (String::fromUTF8 (*n).upToFirstOccurrenceOf (":", false, false) == clientName)
                found.add (String::fromUTF8 (*n));
        return found;
    }

    // The clients that have such ports, ours left out.
    juce::StringArray clients() const
    {
        juce::StringArray found;
        for (auto** n = names; n != nullptr && *n != nullptr; ++n)
            if (const auto client = String::fromUTF8 (*n).upToFirstOccurrenceOf (":", false, false); client != deviceClientName)
                found.addIfNotAlreadyThere (client);
        return found;
    }

    void (*free) (void*);
    const char** names;
};

//==============================================================================
class JackDevice;

// What JACK's threads reach a device through. It holds all the process callback uses (ports, channel
// pointers, which channels are active, the audio callback), so that the device may go while one of
// JACK's calls is still inside: the device then keeps the gate for good, closed, and whatever JACK
// still calls (a held audio callback returning included) touches only the gate.
struct Gate
{
    explicit Gate (JackDevice& d) : device (d) {}

    JackDevice& device;
    std::atomic<Connection::State*> connection { nullptr }; // the client's, once it is lent to the device

    // Set before the client is lent to the gate, unchanged afterwards (the channel pointers'
    // contents aside, which only the process thread writes).
    juce::Array<jack_port_t*> inputPorts, outputPorts;
    juce::HeapBlock<float*> inChans, outChans, inPart, outPart;
    std::unique_ptr<std::atomic<bool>[]> activeInputs, activeOutputs;

    std::atomic<bool> open { false };                 // the device is open: the audio callback may run
    std::atomic<juce::AudioIODeviceCallback*> callback { nullptr };
    // The block size the audio callback was started with (set with it, under audioLock): the server
    // may change its size at any cycle, and a callback is never handed more than it prepared for.
    std::atomic<int> callbackBlockSize { 0 };
    std::atomic<int> xruns { 0 };

    std::atomic<int> callsInside { 0 };
    std::atomic<std::uint32_t> cycles { 0 }; // the process thread's calls
    std::atomic<bool> closed { false };
    std::mutex idleLock;
    std::condition_variable idle; // a call leaves a closed gate
    std::mutex audioLock;
    std::condition_variable audioDone;
    std::atomic<bool> inAudioCallback { false }; // set under audioLock
    Gate* nextKept = nullptr;

    void prepare (const juce::Array<jack_port_t*>& inputs, const juce::Array<jack_port_t*>& outputs)
    {
        inputPorts = inputs;
        outputPorts = outputs;
        inChans.calloc (inputs.size() + 2);
        outChans.calloc (outputs.size() + 2);
        inPart.calloc (inputs.size() + 2);
        outPart.calloc (outputs.size() + 2);
        activeInputs = std::make_unique<std::atomic<bool>[]> ((size_t) inputs.size() + 1);
        activeOutputs = std::make_unique<std::atomic<bool>[]> ((size_t) outputs.size() + 1);
    }

    // Runs fn for a callback on one of JACK's threads, counted, unless the gate is closed. The call is
    // not cancelled while it is counted: a cancellation waits for it to leave, so the count is exact.
    template <typename Fn>
    void callFromJack (Fn&& fn)
    {
        int cancelState = PTHREAD_CANCEL_ENABLE;
        ::pthread_setcancelstate (PTHREAD_CANCEL_DISABLE, &cancelState);
        callsInside.fetch_add (1);

        if (! closed.load())
            fn();

        callsInside.fetch_sub (1);
        if (closed.load())
        {
            const std::lock_guard<std::mutex> lock (idleLock);
            idle.notify_all();
        }
        ::pthread_setcancelstate (cancelState, nullptr);
    }

    // The process thread. The outputs carry silence unless the device is open and its audio callback
    // writes them (also once the gate is closed: until its ports are disconnected the server goes on
    // reading them, and a port not written repeats its last block).
    void process (jack_nframes_t numSamples)
    {
        const auto& api = *Api::get();
        int numIns = 0, numOuts = 0;
        const auto running = open.load() && ! closed.load();

        for (int i = 0; i < outputPorts.size(); ++i)
            if (auto* out = static_cast<float*> (api.port_get_buffer (outputPorts.getUnchecked (i), numSamples)))
            {
                if (running && activeOutputs[(size_t) i].load (std::memory_order_relaxed))
                    outChans[numOuts++] = out;
                else
                    juce::FloatVectorOperations::clear (out, (int) numSamples);
            }

        if (! running)
            return;

        for (int i = 0; i < inputPorts.size(); ++i)
            if (activeInputs[(size_t) i].load (std::memory_order_relaxed))
                if (auto* in = static_cast<float*> (api.port_get_buffer (inputPorts.getUnchecked (i), numSamples)))
                    inChans[numIns++] = in;

        // The call of the audio callback is marked, where a switch of the callback waits for it.
        juce::AudioIODeviceCallback* current = nullptr;
        int blockSize = 0;
        {
            const std::lock_guard<std::mutex> sl (audioLock);
            if (numIns + numOuts > 0)
                current = callback.load();
            blockSize = callbackBlockSize.load();
            inAudioCallback = (current != nullptr);
        }

        if (current == nullptr)
        {
            for (int i = 0; i < numOuts; ++i)
                juce::FloatVectorOperations::clear (outChans[i], (int) numSamples);
            return;
        }

        // A cycle larger than the callback was started with (the server's size raised since) is
        // handed over in consecutive parts no larger than that; a smaller one goes whole.
        const auto frames = (int) numSamples;
        if (blockSize <= 0 || frames <= blockSize)
        {
            current->audioDeviceIOCallbackWithContext (inChans.getData(), numIns, outChans.getData(), numOuts, frames, {});
        }
        else
        {
            for (int done = 0; done < frames; done += blockSize)
            {
                for (int i = 0; i < numIns; ++i)
                    inPart[i] = inChans[i] + done;
                for (int i = 0; i < numOuts; ++i)
                    outPart[i] = outChans[i] + done;
                current->audioDeviceIOCallbackWithContext (inPart.getData(), numIns, outPart.getData(), numOuts,
                                                           juce::jmin (blockSize, frames - done), {});
            }
        }
        {
            const std::lock_guard<std::mutex> sl (audioLock);
            inAudioCallback = false;
        }
        audioDone.notify_all();
    }

    // Gates of clients left open are never freed, and stay reachable from here (no leak to report).
    static void keepForGood (std::unique_ptr<Gate> gateLeft)
    {
        static std::atomic<Gate*> kept { nullptr };
        auto* const g = gateLeft.release();
        g->nextKept = kept.load();
        while (! kept.compare_exchange_weak (g->nextKept, g)) {}
    }
};

//==============================================================================
class JackDevice final : public juce::AudioIODevice
{
public:
    JackDevice (const String& inName, const String& outName, std::function<void()> notifyIn)
        : juce::AudioIODevice (outName.isEmpty() ? inName : outName, "JACK"),
          inputName (inName),
          outputName (outName),
          notifyChannelsChanged (std::move (notifyIn))
    {
        // The program's client is lent to the device on a call of its own (opened and activated first
        // where there is none): the device takes the client's ports and its callbacks then reach the
        // gate. The process callback writes silence until the device opens.
        struct Opened
        {
            jack_client_t* client = nullptr;
            juce::StringArray inputSources, outputDestinations; // the other client's ports, in order
            juce::Array<jack_port_t*> inputs, outputs;
        };
        auto opened = std::make_shared<Opened>();
        auto* const g = gate.get();

        const auto returned = Calls::run ([opened, inName, outName, g] (Calls::Call& call)
        {
            const auto& api = *Api::get();
            auto* const newClient = Connection::get (api);
            if (newClient == nullptr)
                return;
            auto* const connection = Connection::currentState();
            if (connection->device.load() != nullptr || Connection::givingBack())
            {
                libjackMessage ("the client is still lent to another device");
                return;
            }

            {
                const PortList outputsThere (api, newClient, JackPortIsOutput), inputsThere (api, newClient, JackPortIsInput);
                opened->inputSources = outputsThere.of (inName);
                opened->outputDestinations = inputsThere.of (outName);
            }
            // One port of ours for each of the other client's, in its order (channel i is port i: a
            // port that cannot be registered ends the list there).
            opened->inputs = Connection::ports (api, opened->inputSources.size(), true);
            opened->outputs = Connection::ports (api, opened->outputDestinations.size(), false);
            opened->inputSources.removeRange (opened->inputs.size(), opened->inputSources.size());
            opened->outputDestinations.removeRange (opened->outputs.size(), opened->outputDestinations.size());

            g->prepare (opened->inputs, opened->outputs);
            g->connection = connection;
            connection->device = g;

            // A server that went as the client was lent (its shutdown told no device) leaves the device
            // without a client, as one that was gone before.
            const auto serverWent = connection->serverGone.load();
            if (! serverWent)
                opened->client = newClient;
            if (serverWent || ! call.handOver())
            {
                // Given up on, or no use: the device never sees it.
                g->closed = true;
                Connection::giveBack (lentTo (*g, newClient));
                Connection::tidy (api);
            }
        }, Calls::openBound);

        if (returned && opened->client != nullptr)
        {
            client = opened->client;
            inputSources = opened->inputSources;
            outputDestinations = opened->outputDestinations;
        }
    }

    ~JackDevice() override
    {
        closeClient();

        // JACK's threads may still reach the gate (the client outlives the device, an opening given
        // up on may still lend it the client): it says closed, and calls inside have left.
        gate->closed = true;
        waitForCallsToLeave (audioCallbackHeld(), Clock::now() + Calls::closeBound);
        Gate::keepForGood (std::move (gate));
    }

    juce::StringArray getOutputChannelNames() override { return channelNames (outputDestinations); }
    juce::StringArray getInputChannelNames() override { return channelNames (inputSources); }

    juce::Array<double> getAvailableSampleRates() override
    {
        if (client == nullptr)
            return {};
        return { (double) Api::get()->get_sample_rate (client) };
    }

    juce::Array<int> getAvailableBufferSizes() override
    {
        if (client == nullptr)
            return {};
        return { getCurrentBufferSizeSamples() };
    }

    int getDefaultBufferSize() override { return getCurrentBufferSizeSamples(); }

    // The server's size, but while an audio callback is told that it starts: the size it is started
    // with, read once, so that however often it asks it prepares for the blocks it will be handed.
    int getCurrentBufferSizeSamples() override
    {
        if (const auto starting = startingBlockSize.load(); starting > 0)
            return starting;
        return client != nullptr ? (int) Api::get()->get_buffer_size (client) : 0;
    }
    double getCurrentSampleRate() override { return client != nullptr ? (double) Api::get()->get_sample_rate (client) : 0.0; }
    int getCurrentBitDepth() override { return 32; }

    String open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels, double, int) override
    {
        if (client == nullptr)
        {
            lastError = "No JACK client running";
            return lastError;
        }

        lastError.clear();
        close();
        gate->xruns = 0;

        // Every output asked for is written at every cycle, whatever is connected to it: a client that
        // connects to one later hears it at once (the server may switch to a graph with the new
        // connection cycles after it reported it). Inputs follow their connections.
        for (int i = 0; i < gate->outputPorts.size(); ++i)
            gate->activeOutputs[(size_t) i] = outputChannels[i];
        activeOutputChannels.clear();
        for (int i = 0; i < gate->outputPorts.size(); ++i)
            if (outputChannels[i])
                activeOutputChannels.setBit (i);

        // Connected on a call (the server answers each connection).
        struct PortPair
        {
            String from, to;
        };
        std::vector<PortPair> connections;
        const auto& api = *Api::get();
        for (int i = 0; i < gate->inputPorts.size() && i < inputSources.size(); ++i)
            if (inputChannels[i])
                connections.push_back ({ inputSources[i], String::fromUTF8 (api.port_name (gate->inputPorts.getUnchecked (i))) });
        for (int i = 0; i < gate->outputPorts.size() && i < outputDestinations.size(); ++i)
            if (outputChannels[i])
                connections.push_back ({ String::fromUTF8 (api.port_name (gate->outputPorts.getUnchecked (i))), outputDestinations[i] });

        const auto connected = Calls::run ([c = client, connections = std::move (connections)] (Calls::Call&)
        {
            for (const auto& connection : connections)
                Api::get()->connect (c, connection.from.toRawUTF8(), connection.to.toRawUTF8());
        }, Calls::openBound);
        if (! connected)
        {
            lastError = "The JACK server does not answer";
            return lastError;
        }

        deviceIsOpen = true;
        gate->open = true;
        updateActivePorts();
        return lastError;
    }

    void close() override
    {
        stop();
        gate->open = false;
        if (! deviceIsOpen)
            return;
        deviceIsOpen = false;

        // Its connections go (another set of channels may be opened next); not on a server that went.
        if (client != nullptr && ! lostItsServer())
        {
            std::vector<jack_port_t*> ports;
            for (auto* p : gate->inputPorts)
                ports.push_back (p);
            for (auto* p : gate->outputPorts)
                ports.push_back (p);
            Calls::run ([c = client, ports = std::move (ports)] (Calls::Call&)
            {
                for (auto* p : ports)
                    Api::get()->port_disconnect (c, p);
            }, Calls::closeBound);
        }
    }

    void start (juce::AudioIODeviceCallback* newCallback) override
    {
        switchCallback (newCallback, Clock::now() + Calls::closeBound);
    }

    void stop() override { start (nullptr); }

    bool isOpen() override { return deviceIsOpen; }
    bool isPlaying() override { return gate->callback.load() != nullptr; }
    String getLastError() override { return lastError; }
    int getXRunCount() const noexcept override { return gate->xruns.load (std::memory_order_relaxed); }

    juce::BigInteger getActiveOutputChannels() const override { return activeOutputChannels; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputChannels; }

    int getOutputLatencyInSamples() override { return latencyOf (gate->outputPorts, JackPlaybackLatency); }
    int getInputLatencyInSamples() override { return latencyOf (gate->inputPorts, JackCaptureLatency); }

    bool lostItsServer() const
    {
        const auto* connection = gate->connection.load();
        return connection != nullptr && connection->serverGone.load();
    }

    const String inputName, outputName;

private:
    static juce::StringArray channelNames (const juce::StringArray& ports)
    {
        juce::StringArray names;
        for (const auto& p : ports)
            names.add (p.fromFirstOccurrenceOf (":", false, false));
        return names;
    }

    int latencyOf (const juce::Array<jack_port_t*>& ports, jack_latency_callback_mode_t mode) const
    {
        if (client == nullptr)
            return 0;
        int latency = 0;
        for (auto* p : ports)
        {
            jack_latency_range_t range {};
            Api::get()->port_get_latency_range (p, mode, &range);
            latency = juce::jmax (latency, (int) range.max);
        }
        return latency;
    }

    // Message thread: the framework's start, waiting for an audio callback in progress only until the
    // deadline (a call given up on before is not waited for again, nor told that it stopped).
    void switchCallback (juce::AudioIODeviceCallback* newCallback, Clock::time_point deadline)
    {
        if (! deviceIsOpen || newCallback == gate->callback.load())
            return;

        int blockSize = 0;
        if (newCallback != nullptr)
        {
            blockSize = juce::jmax (1, getCurrentBufferSizeSamples());
            startingBlockSize = blockSize;
            newCallback->audioDeviceAboutToStart (this);
            startingBlockSize = 0;
        }

        auto* const oldCallback = gate->callback.load();
        bool callLeft = false;
        {
            std::unique_lock<std::mutex> lock (gate->audioLock);
            callLeft = gate->audioDone.wait_until (lock, audioCallbackGivenUp ? Clock::now() : deadline,
                                                   [this] { return ! gate->inAudioCallback.load(); });
            gate->callback = newCallback;
            gate->callbackBlockSize = blockSize;
        }
        audioCallbackGivenUp = ! callLeft;

        if (oldCallback != nullptr && callLeft)
            oldCallback->audioDeviceStopped();
    }

    // Whether an audio callback that a switch gave up waiting for is still in its call.
    bool audioCallbackHeld()
    {
        if (audioCallbackGivenUp)
        {
            const std::lock_guard<std::mutex> lock (gate->audioLock);
            audioCallbackGivenUp = gate->inAudioCallback.load();
        }
        return audioCallbackGivenUp;
    }

    // With audioHeld, the held audio callback's call may stay inside, but only while it is in the
    // audio callback: should it return during the wait, whatever is still inside is waited for too.
    void waitForCallsToLeave (bool audioHeld, Clock::time_point deadline)
    {
        std::unique_lock<std::mutex> lock (gate->idleLock);
        gate->idle.wait_until (lock, deadline, [this, audioHeld]
        {
            return gate->callsInside.load() <= (audioHeld && gate->inAudioCallback.load() ? 1 : 0);
        });
    }

    // Message thread: closes the device and gives its client back, waiting for JACK's threads about a
    // second at most. The gate is closed, and the client takes the device's ports back on a call (see
    // Connection::tidy). Ports not taken back by then (an audio callback held in the gate; a call left
    // behind) are taken back by a later call: until then the client's callbacks reach the gate, kept
    // for good, which says closed.
    void closeClient()
    {
        const auto deadline = Clock::now() + Calls::closeBound;
        switchCallback (nullptr, deadline);
        deviceIsOpen = false;
        gate->open = false;
        if (client == nullptr)
            return;

        gate->closed = true;
        const auto held = audioCallbackHeld();
        waitForCallsToLeave (held, Clock::now() + Calls::closeBound);

        Connection::giveBack (lentTo (*gate, std::exchange (client, nullptr)));
        Calls::run ([] (Calls::Call&) { Connection::tidy (*Api::get()); }, Calls::closeBound);
    }

    // Inputs follow their connections; a change of them restarts the audio callback with the new set.
    void updateActivePorts()
    {
        if (client == nullptr)
            return;

        juce::BigInteger newInputChannels;
        for (int i = 0; i < gate->inputPorts.size(); ++i)
            if (Api::get()->port_connected (gate->inputPorts.getUnchecked (i)))
                newInputChannels.setBit (i);

        if (newInputChannels == activeInputChannels)
            return;

        auto* const oldCallback = gate->callback.load();
        stop();
        activeInputChannels = newInputChannels;
        for (int i = 0; i < gate->inputPorts.size(); ++i)
            gate->activeInputs[(size_t) i] = newInputChannels[i];
        if (oldCallback != nullptr)
            start (oldCallback);
        if (notifyChannelsChanged != nullptr)
            notifyChannelsChanged();
    }

    // What the client gives back when the device lets it go: the device's ports, from the gate.
    static Connection::Lent lentTo (Gate& g, jack_client_t* c)
    {
        Connection::Lent lent { c, &g, {} };
        for (auto* port : g.inputPorts)
            lent.ports.push_back (port);
        for (auto* port : g.outputPorts)
            lent.ports.push_back (port);
        return lent;
    }

public:
    // On one of JACK's threads: the ports' connections changed.
    static void portsConnected (Gate& g)
    {
        g.callFromJack ([&g] { g.device.portsChanged.post(); });
    }

    // On one of JACK's threads: the client's server went, and the device is closed on the message
    // thread.
    static void serverWent (Gate& g)
    {
        g.callFromJack ([&g] { g.device.serverShutdown.post(); });
    }

private:
    // Runs a function of the device on the message thread, as soon as it gets there.
    class OnMessageThread : private juce::AsyncUpdater
    {
    public:
        explicit OnMessageThread (std::function<void()> f) : fn (std::move (f)) {}
        ~OnMessageThread() override { cancelPendingUpdate(); }
        void post() { triggerAsyncUpdate(); }

    private:
        void handleAsyncUpdate() override { fn(); }
        std::function<void()> fn;
    };

    std::unique_ptr<Gate> gate { std::make_unique<Gate> (*this) };
    jack_client_t* client = nullptr;
    juce::StringArray inputSources, outputDestinations;
    bool deviceIsOpen = false;
    bool audioCallbackGivenUp = false;
    std::atomic<int> startingBlockSize { 0 }; // while a callback is told that it starts
    String lastError;
    juce::BigInteger activeInputChannels, activeOutputChannels;
    std::function<void()> notifyChannelsChanged;

    // The client is no use without its server: its threads must not outlive the device's callbacks.
    OnMessageThread serverShutdown { [this] { closeClient(); } };
    OnMessageThread portsChanged { [this] { updateActivePorts(); } };
};

//==============================================================================
void Connection::heardShutdown (jack_status_t, const char*, void* arg)
{
    auto* const s = static_cast<State*> (arg);
    if (s == nullptr)
        return;
    std::int64_t none = 0;
    s->goneAtMs.compare_exchange_strong (none, nowMs());
    s->serverGone = true;
    if (auto* const g = s->device.load())
        JackDevice::serverWent (*g);
}

// The process thread: the gate of the device the client is lent to, counted while inside (a device
// given back is waited for to leave before its ports are disconnected and passed on). The gate is looked at again once counted:
// a gate no longer lent is not entered.
int Connection::onProcess (jack_nframes_t numSamples, void* arg)
{
    auto* const s = static_cast<State*> (arg);
    auto* const g = s->device.load();
    if (g == nullptr)
        return 0;
    int cancelState = PTHREAD_CANCEL_ENABLE;
    ::pthread_setcancelstate (PTHREAD_CANCEL_DISABLE, &cancelState);
    g->callsInside.fetch_add (1);
    if (s->device.load() == g)
    {
        g->process (numSamples);
        g->cycles.fetch_add (1);
    }
    g->callsInside.fetch_sub (1);
    if (g->closed.load())
    {
        const std::lock_guard<std::mutex> lock (g->idleLock);
        g->idle.notify_all();
    }
    ::pthread_setcancelstate (cancelState, nullptr);
    return 0;
}

void Connection::onPortConnect (jack_port_id_t, jack_port_id_t, int, void* arg)
{
    if (auto* const g = static_cast<State*> (arg)->device.load())
        JackDevice::portsConnected (*g);
}

int Connection::onXrun (void* arg)
{
    if (auto* const g = static_cast<State*> (arg)->device.load())
        g->xruns++;
    return 0;
}

void Connection::silentCycleThrough (Gate* g)
{
    if (g == nullptr)
        return;
    const auto before = g->cycles.load();
    std::unique_lock<std::mutex> lock (g->idleLock);
    g->idle.wait_for (lock, milliseconds (300), [g, before] { return g->cycles.load() != before; });
}

bool Connection::leftByJack (Gate* g)
{
    if (g == nullptr)
        return true;
    std::unique_lock<std::mutex> lock (g->idleLock);
    return g->idle.wait_for (lock, milliseconds (300), [g] { return g->callsInside.load() == 0; });
}

//==============================================================================
class JackDeviceType final : public juce::AudioIODeviceType
{
public:
    JackDeviceType() : juce::AudioIODeviceType ("JACK") {}

    void scanForDevices() override
    {
        hasScanned = true;
        const auto* api = Api::get();
        if (api == nullptr)
        {
            inputNames.clear();
            outputNames.clear();
            return;
        }

        struct Found
        {
            juce::StringArray inputs, outputs;
        };
        auto found = std::make_shared<Found>();
        const auto scanned = Calls::run ([found, api] (Calls::Call&)
        {
            if (auto* const client = Connection::get (*api))
            {
                found->inputs = PortList (*api, client, JackPortIsOutput).clients();
                found->outputs = PortList (*api, client, JackPortIsInput).clients();
            }
        }, Calls::openBound);

        // A scan that did not complete (a call left behind) keeps the last lists: the device manager
        // closes an open device that its type no longer lists.
        if (scanned)
        {
            inputNames = found->inputs;
            outputNames = found->outputs;
        }
    }

    juce::StringArray getDeviceNames (bool wantInputNames) const override
    {
        jassert (hasScanned);
        return wantInputNames ? inputNames : outputNames;
    }

    int getDefaultDeviceIndex (bool) const override { return 0; }
    bool hasSeparateInputsAndOutputs() const override { return true; }

    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override
    {
        if (auto* d = dynamic_cast<JackDevice*> (device))
            return asInput ? inputNames.indexOf (d->inputName) : outputNames.indexOf (d->outputName);
        return -1;
    }

    juce::AudioIODevice* createDevice (const String& outputDeviceName, const String& inputDeviceName) override
    {
        if (Api::get() == nullptr || (! inputNames.contains (inputDeviceName) && ! outputNames.contains (outputDeviceName)))
            return nullptr;
        return new JackDevice (inputDeviceName, outputDeviceName, [this] { callDeviceChangeListeners(); });
    }

private:
    juce::StringArray inputNames, outputNames;
    bool hasScanned = false;
};
} // namespace

std::unique_ptr<juce::AudioIODeviceType> createJackDeviceType()
{
    return std::make_unique<JackDeviceType>();
}

namespace jack
{
bool serverAnswers (int boundMs)
{
    const auto* api = Api::get();
    if (api == nullptr)
        return false;
    auto answered = std::make_shared<std::atomic<bool>> (false);
    const auto returned = Calls::run ([answered, api] (Calls::Call&)
    {
        if (auto* const client = Connection::get (*api))
            *answered = Connection::serves (*api, client);
    }, milliseconds (boundMs));
    return returned && answered->load();
}

bool callLeftBehindFor (int ms)
{
    return Calls::leftBehindFor (ms) || Connection::goneFor (ms);
}

bool runCall (std::function<void()> work, int boundMs)
{
    return Calls::run ([work = std::move (work)] (Calls::Call&) { work(); }, milliseconds (boundMs));
}

bool lostItsServer (juce::AudioIODevice& device)
{
    auto* jackDevice = dynamic_cast<JackDevice*> (&device);
    return jackDevice != nullptr && jackDevice->lostItsServer();
}
} // namespace jack

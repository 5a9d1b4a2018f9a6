#include "standalone/JackAudioDevice.h"

#include <jack/jack.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <dlfcn.h>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
using juce::String;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The device's client, and the short-lived one a scan opens when there is no device.
constexpr const char* deviceClientName = "Velbrook";
constexpr const char* scanClientName = "VelbrookScan";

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
// The program's clients in libjack. Opened and closed only inside calls (one at a time). A client
// that may not be closed yet, and a device's client the device lets go (from the message thread), is
// kept as left; the calls close what was left as soon as it may be closed, and no client is opened
// while anything left remains: the new one would not be the process's only client.
class Clients
{
public:
    // What a client's callbacks of ours are given.
    struct State
    {
        std::atomic<jack_client_t*> client { nullptr };
        std::atomic<bool> serverGone { false };    // told by any of the client's threads
        std::atomic<bool> activated { false };     // its notification thread ran onClientThread then
        std::atomic<bool> heardOnNotificationThread { false };

        // Whether closing it cannot leave libjack's lock held: its notification thread is cancelled
        // only where it waits.
        bool closable() const { return activated.load() || heardOnNotificationThread.load(); }
    };

    // The client's threads other than its process thread are cancelled only where they wait. libjack
    // runs the thread-initialisation callback on the notification thread when the client is
    // activated (and on its message thread, and on the process thread as it starts); the shutdown
    // callbacks run on the notification thread (or, for an active client, on the process thread).
    // The process thread keeps libjack's own cancellation: it waits on a futex (no cancellation
    // point) and holds no lock of libjack's. Returns whether this was another thread than that.
    static bool onClientThread (void* arg)
    {
        auto* const state = static_cast<State*> (arg);
        auto* const client = state != nullptr ? state->client.load() : nullptr;
        if (client != nullptr && ::pthread_equal (::pthread_self(), Api::get()->client_thread_id (client)))
            return false;
        ::pthread_setcanceltype (PTHREAD_CANCEL_DEFERRED, nullptr);
        return true;
    }

    static void heardShutdown (jack_status_t, const char*, void* arg)
    {
        const auto notificationThread = onClientThread (arg);
        if (auto* const state = static_cast<State*> (arg))
        {
            state->serverGone = true;
            if (notificationThread)
                state->heardOnNotificationThread = true;
        }
    }

    // Opens a client that never starts a server, its shutdown told to state, its notification thread
    // cancelled only where it waits once it is activated. nullptr when no server answers, or while a
    // client left earlier is not closed yet.
    static jack_client_t* open (const Api& api, const char* name, State& state)
    {
        closeLeft (api);
        if (! nothingLeft())
            return nullptr;
        jack_status_t status = {};
        auto* const client = api.client_open (name, JackNoStartServer, &status);
        if (client == nullptr)
            return nullptr;
        ++openCount;
        state.client = client;
        api.set_thread_init_callback (client, [] (void* arg) { onClientThread (arg); }, &state);
        api.on_info_shutdown (client, heardShutdown, &state);
        return client;
    }

    static bool activate (const Api& api, jack_client_t* client, State& state)
    {
        state.activated = api.activate (client) == 0;
        return state.activated.load();
    }

    // Closes a client, or leaves it to be closed once it may be (taking its state along when
    // ownsState: the caller then lets go of it). True when it was closed.
    static bool close (const Api& api, jack_client_t* client, State& state, bool ownsState)
    {
        if (! state.closable())
        {
            leave ({ client, &state, nullptr, std::make_shared<std::atomic<bool>> (false), 0, ownsState });
            return false;
        }
        {
            const std::lock_guard<std::mutex> sl (registryLock());
            if (client == device)
                device = nullptr;
        }
        api.client_close (client);
        --openCount;
        return true;
    }

    // The device's client, which scans and probes read through while its server is there.
    static void setDevice (jack_client_t* client, const State* state)
    {
        const std::lock_guard<std::mutex> sl (registryLock());
        device = client;
        deviceState = state;
    }

    // A client left to be closed by a later call: once it may be closed and no audio callback is held
    // in it (closing it would wait for that thread). closed turns true then.
    struct Left
    {
        jack_client_t* client;
        State* state;
        const std::atomic<bool>* audioHeld; // none for a client without audio
        std::shared_ptr<std::atomic<bool>> closed;
        std::int64_t since = 0;
        bool ownsState = false;
    };

    // Any thread.
    static void leave (Left left)
    {
        left.since = nowMs();
        const std::lock_guard<std::mutex> sl (registryLock());
        if (left.client == device)
            device = nullptr;
        pending().push_back (std::move (left));
    }

    // Inside a call: closes the clients left that may be closed now.
    static void closeLeft (const Api& api)
    {
        std::vector<Left> now;
        {
            const std::lock_guard<std::mutex> sl (registryLock());
            auto& left = pending();
            for (auto i = left.begin(); i != left.end();)
            {
                if (! i->state->closable() || (i->audioHeld != nullptr && i->audioHeld->load()))
                {
                    ++i;
                    continue;
                }
                now.push_back (std::move (*i));
                i = left.erase (i);
            }
        }
        for (auto& left : now)
        {
            api.client_close (left.client);
            --openCount;
            *left.closed = true;
            if (left.ownsState)
                delete left.state;
        }
    }

    // Whether a client left has waited at least ms to be closed.
    static bool leftFor (std::int64_t ms)
    {
        const auto now = nowMs();
        const std::lock_guard<std::mutex> sl (registryLock());
        return std::any_of (pending().begin(), pending().end(), [now, ms] (const Left& l) { return now - l.since >= ms; });
    }

    // Calls fn with a client of this process on the server: the device's, or one opened for it and
    // closed again (there is no other client of ours then). False when there is none (no server, the
    // device's server went and the device has not let its client go yet, or a client left earlier
    // is not closed yet).
    template <typename Fn>
    static bool with (const Api& api, Fn&& fn)
    {
        closeLeft (api);
        jack_client_t* current = nullptr;
        {
            const std::lock_guard<std::mutex> sl (registryLock());
            if (device != nullptr && deviceState->serverGone.load())
                return false;
            current = device;
        }
        if (current != nullptr)
        {
            fn (current);
            return true;
        }

        auto state = std::make_unique<State>();
        auto* const client = open (api, scanClientName, *state);
        if (client == nullptr)
            return false;
        const auto activated = activate (api, client, *state);
        if (activated)
            fn (client);
        if (! close (api, client, *state, true))
            state.release(); // left with its client, which still tells its shutdown there
        return activated;
    }

    // Whether the server of a client answers a request (one that only reads).
    static bool serves (const Api& api, jack_client_t* client)
    {
        if (auto* const uuid = api.get_uuid_for_client_name (client, api.get_client_name (client)))
        {
            api.free (uuid);
            return true;
        }
        return false;
    }

    static int openClients() { return openCount; }

private:
    static std::int64_t nowMs()
    {
        return std::chrono::duration_cast<milliseconds> (Clock::now().time_since_epoch()).count();
    }

    static bool nothingLeft()
    {
        const std::lock_guard<std::mutex> sl (registryLock());
        return pending().empty();
    }

    static std::mutex& registryLock()
    {
        static std::mutex l;
        return l;
    }

    // Reachable to the end, never destroyed: a call left behind may still use them as the program ends.
    static std::vector<Left>& pending()
    {
        static auto* left = new std::vector<Left>();
        return *left;
    }

    static inline int openCount = 0;
    static inline jack_client_t* device = nullptr;
    static inline const State* deviceState = nullptr;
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
    Clients::State shutdown;

    // Set before the client is activated, unchanged afterwards.
    juce::Array<jack_port_t*> inputPorts, outputPorts;
    juce::HeapBlock<float*> inChans, outChans;
    std::unique_ptr<std::atomic<bool>[]> activeInputs, activeOutputs;

    std::atomic<bool> open { false };                 // the device is open: the audio callback may run
    std::atomic<juce::AudioIODeviceCallback*> callback { nullptr };
    std::atomic<int> xruns { 0 };

    std::atomic<int> callsInside { 0 };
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
    // writes them (also once the gate is closed: until the client is closed the server goes on reading
    // them, and a port not written repeats its last block).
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
        {
            const std::lock_guard<std::mutex> sl (audioLock);
            if (numIns + numOuts > 0)
                current = callback.load();
            inAudioCallback = (current != nullptr);
        }

        if (current == nullptr)
        {
            for (int i = 0; i < numOuts; ++i)
                juce::FloatVectorOperations::clear (outChans[i], (int) numSamples);
            return;
        }

        current->audioDeviceIOCallbackWithContext (inChans.getData(), numIns, outChans.getData(), numOuts, (int) numSamples, {});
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
        // Opened on a call of its own, with its ports, its callbacks aimed at the gate, and activated
        // (its threads then cancelled only where they wait). The process callback writes silence
        // until the device opens.
        struct Opened
        {
            jack_client_t* client = nullptr;
            bool leftWithCalls = false; // a client opened for it stays with the calls, which close it later
            juce::StringArray inputSources, outputDestinations; // the other client's ports, in order
            juce::Array<jack_port_t*> inputs, outputs;
        };
        auto opened = std::make_shared<Opened>();
        auto* const g = gate.get();

        const auto returned = Calls::run ([opened, inName, outName, g] (Calls::Call& call)
        {
            const auto& api = *Api::get();
            auto* const newClient = Clients::open (api, deviceClientName, g->shutdown);
            if (newClient == nullptr)
                return;
            if (Clients::openClients() > 1)
                libjackMessage ("another client of this process is open beside the device's");

            api.on_info_shutdown (newClient, infoShutdownCallback, g);
            {
                const PortList outputsThere (api, newClient, JackPortIsOutput), inputsThere (api, newClient, JackPortIsInput);
                opened->inputSources = outputsThere.of (inName);
                opened->outputDestinations = inputsThere.of (outName);
            }
            // One port of ours for each of the other client's, in its order (channel i is port i: a
            // port that cannot be registered ends the list there).
            auto registerPorts = [&api, newClient] (juce::StringArray& theirs, juce::Array<jack_port_t*>& ours, bool input)
            {
                for (int i = 0; i < theirs.size(); ++i)
                {
                    auto* const port = api.port_register (newClient, ((input ? "in_" : "out_") + String (i + 1)).toRawUTF8(),
                                                          JACK_DEFAULT_AUDIO_TYPE, input ? JackPortIsInput : JackPortIsOutput, 0);
                    if (port == nullptr)
                    {
                        theirs.removeRange (i, theirs.size() - i);
                        return;
                    }
                    ours.add (port);
                }
            };
            registerPorts (opened->inputSources, opened->inputs, true);
            registerPorts (opened->outputDestinations, opened->outputs, false);

            g->prepare (opened->inputs, opened->outputs);
            api.set_process_callback (newClient, processCallback, g);
            api.set_port_connect_callback (newClient, portConnectCallback, g);
            api.set_xrun_callback (newClient, xrunCallback, g);
            if (! Clients::activate (api, newClient, g->shutdown))
            {
                // The server is going: left to be closed once that is heard (the gate, kept for good,
                // is what the client's callbacks reach until then).
                g->closed = true;
                Clients::close (api, newClient, g->shutdown, false);
                opened->leftWithCalls = true;
                return;
            }

            Clients::setDevice (newClient, &g->shutdown);
            opened->client = newClient;
            if (call.handOver())
                return;

            // Given up on: closed here, the device never having seen it.
            g->closed = true;
            Clients::close (api, newClient, g->shutdown, false);
        }, Calls::openBound);

        openingGivenUp = ! returned || opened->leftWithCalls;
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

        // A client left open may still call: it finds the gate, saying closed.
        if (clientLeftOpen || openingGivenUp)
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
    int getCurrentBufferSizeSamples() override { return client != nullptr ? (int) Api::get()->get_buffer_size (client) : 0; }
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
        struct Connection
        {
            String from, to;
        };
        std::vector<Connection> connections;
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
        if (client != nullptr && ! gate->shutdown.serverGone.load())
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

    bool lostItsServer() const { return gate->shutdown.serverGone.load(); }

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

        if (newCallback != nullptr)
            newCallback->audioDeviceAboutToStart (this);

        auto* const oldCallback = gate->callback.load();
        bool callLeft = false;
        {
            std::unique_lock<std::mutex> lock (gate->audioLock);
            callLeft = gate->audioDone.wait_until (lock, audioCallbackGivenUp ? Clock::now() : deadline,
                                                   [this] { return ! gate->inAudioCallback.load(); });
            gate->callback = newCallback;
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

    // Message thread: closes the device and lets its client go, waiting for JACK's threads about a
    // second at most. Once the gate is closed and no call is inside, the client is closed on a call:
    // none of JACK's threads is then inside a callback of the device when libjack stops them, and none
    // calls it afterwards. A client not closed by then (an audio callback held in it, which closing
    // would wait for; a call left behind) is closed by a later call, once that may be: until then its
    // callbacks reach the gate, kept for good, which says closed.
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

        auto closed = std::make_shared<std::atomic<bool>> (false);
        Clients::leave ({ std::exchange (client, nullptr), &gate->shutdown, &gate->inAudioCallback, closed });
        if (! held)
            Calls::run ([] (Calls::Call&) { Clients::closeLeft (*Api::get()); }, Calls::closeBound);
        clientLeftOpen = ! closed->load();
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

    static int processCallback (jack_nframes_t nframes, void* arg)
    {
        auto* g = static_cast<Gate*> (arg);
        int cancelState = PTHREAD_CANCEL_ENABLE;
        ::pthread_setcancelstate (PTHREAD_CANCEL_DISABLE, &cancelState);
        g->callsInside.fetch_add (1);
        g->process (nframes);
        g->callsInside.fetch_sub (1);
        if (g->closed.load())
        {
            const std::lock_guard<std::mutex> lock (g->idleLock);
            g->idle.notify_all();
        }
        ::pthread_setcancelstate (cancelState, nullptr);
        return 0;
    }

    static int xrunCallback (void* arg)
    {
        static_cast<Gate*> (arg)->xruns++;
        return 0;
    }

    static void portConnectCallback (jack_port_id_t, jack_port_id_t, int, void* arg)
    {
        auto* g = static_cast<Gate*> (arg);
        g->callFromJack ([g] { g->device.portsChanged.post(); });
    }

    // The server went: noted in the gate at once (scans no longer read through this client), and the
    // device is closed on the message thread.
    static void infoShutdownCallback (jack_status_t code, const char* reason, void* arg)
    {
        Clients::heardShutdown (code, reason, &static_cast<Gate*> (arg)->shutdown);
        auto* g = static_cast<Gate*> (arg);
        g->callFromJack ([g] { g->device.serverShutdown.post(); });
    }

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
    bool clientLeftOpen = false;
    bool openingGivenUp = false; // the client opened for it, if any, stays with the opening's call
    String lastError;
    juce::BigInteger activeInputChannels, activeOutputChannels;
    std::function<void()> notifyChannelsChanged;

    // The client is no use without its server: its threads must not outlive the device's callbacks.
    OnMessageThread serverShutdown { [this] { closeClient(); } };
    OnMessageThread portsChanged { [this] { updateActivePorts(); } };
};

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

        // Names are taken only from a scan that returned within its bound; one left behind finds nothing.
        struct Found
        {
            juce::StringArray inputs, outputs;
        };
        auto found = std::make_shared<Found>();
        const auto scanned = Calls::run ([found, api] (Calls::Call&)
        {
            Clients::with (*api, [&found, api] (jack_client_t* client)
            {
                found->inputs = PortList (*api, client, JackPortIsOutput).clients();
                found->outputs = PortList (*api, client, JackPortIsInput).clients();
            });
        }, Calls::openBound);

        inputNames = scanned ? found->inputs : juce::StringArray();
        outputNames = scanned ? found->outputs : juce::StringArray();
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
        Clients::with (*api, [&answered, api] (jack_client_t* client) { *answered = Clients::serves (*api, client); });
    }, milliseconds (boundMs));
    return returned && answered->load();
}

bool callLeftBehindFor (int ms)
{
    return Calls::leftBehindFor (ms) || Clients::leftFor (ms);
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

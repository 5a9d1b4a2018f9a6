# When the JACK server shuts down, JUCE 7.0.5's JACK device closed itself from the server's shutdown
# callback, on JACK's own thread: it dropped its client, stopped its audio callback (which told the
# device manager and the player on that thread) and marked itself closed, while the message thread
# may be reading the same device (the program's device watch asks isOpen() and isPlaying(), the
# settings ask for the client's rates and channels). Without any synchronisation the message thread
# could see a half-closed device, or close it a second time itself. Now the callback only asks the
# message thread to do it: the device is closed there, once (whichever of the two shutdown callbacks
# the server calls, and however often: a close that finds the client already gone does nothing).
# JACK's thread then changes nothing the message thread reads. Until the message thread gets to it
# the device still says it is open.
#
# Dropping the client without closing it (as JUCE did) left the client's threads running with every
# callback still aimed at the device. A server that is stopped (SIGTERM) rather than killed goes on
# talking to its clients after it reported the shutdown: its ports leave (port-connection callbacks)
# and, when its socket closes, the shutdown is reported a second time through the other callback.
# Once the device was deleted (the device watch closes a lost device) those calls ran on freed
# memory and posted a freed message to the message thread, which crashed there. So JACK's threads
# reach the device only through a small gate (below), which the device closes on the message thread
# before it goes and which outlives it when its client is not closed. A client whose server shut down
# is not closed at all: closing it then could leave one of libjack's locks held for good (see
# JackClientLeft); it is left to libjack, behind its closed gate.
#
# jack_client_close (and jack_deactivate, for the process thread) ends those threads by cancelling
# them at whatever instruction they are (JACK makes them asynchronously cancellable), and joins them.
# A thread cancelled inside one of the device's callbacks takes the program down (the unwinding meets
# a function that may not throw), leaves a lock held, or leaves a count of calls in progress that
# never comes down. So JACK's threads reach the device only through a small gate (callFromJack): a
# call counts itself in and out with cancellation held off, so a cancellation waits until the call has
# left and the count is exact; and once the gate says closed, nothing of the device runs.
#
# That makes the close wait for a call in progress, and a call may never return (an audio callback
# held for good; the join inside jack_deactivate or jack_client_close would then wait as long). So
# every wait of a close is bounded (about a second) and blocks: the audio callback is switched once
# the process callback's call of it has left (which the gate marks under a lock, in place of the
# framework's callbackLock held for the whole call), and calls leaving a closed gate wake the close.
# Should the audio callback still be in its call when the time is up, the close gives up on it,
# safely: the client is neither deactivated nor closed (both would wait for that thread) and keeps
# its threads until the program ends; JACK's other calls, which only count or post a message, are
# still waited for (with a bound of their own) before the device goes; the gate stays behind the
# deleted device, saying closed, so whatever JACK calls later runs nothing of it; and the held call
# itself, when it returns, touches only the gate (the process callback uses nothing of the device
# once it has called the audio callback, and the arrays of channel pointers the audio callback goes
# on reading are the gate's). An audio callback given up on is not told that it stopped (it has not).
#
# closeClient (after the shutdown, and in the destructor) closes the device as the framework closes
# it: the process callback writes silence until the client is deactivated, where a skipped one would
# leave the ports repeating their last block. Then the gate closes, the calls still inside (a few
# instructions, or a block) are waited for, and the client is closed, or, after its server's
# shutdown, left to libjack. A change of connections posted before the close finds no client (its
# ports went with it) and changes nothing.

vb_juce_read(jack juce_audio_devices native/juce_linux_JackAudio.cpp)

# Two more functions of libjack: a client's name, and a request that only reads (whether a server
# still answers, see below).
vb_replace_once(jack
"JUCE_DECL_VOID_JACK_FUNCTION (jack_free, (void* ptr), (ptr))"
"JUCE_DECL_VOID_JACK_FUNCTION (jack_free, (void* ptr), (ptr))
JUCE_DECL_JACK_FUNCTION (char*, jack_get_client_name, (jack_client_t* client), (client))
JUCE_DECL_JACK_FUNCTION (char*, jack_get_uuid_for_client_name, (jack_client_t* client, const char* client_name), (client, client_name))")

# libjack's calls that talk to the server can wait for good: for a server that is stopped, and after
# a server's shutdown for a lock that one of libjack's own threads held when libjack cancelled it. So
# the message thread makes none of them itself: opening a client (a scan, a new device), deactivating
# and closing one run on a thread of their own (JackCall), waited for with a bound; a call that has
# not returned by then is left behind with its thread, and so is the client it works on (never used
# nor closed again; its callbacks reach the device's gate, which says closed). Such a thread is the
# one that outlives what started it: it cannot be stopped, and nothing waits for it, the end of the
# program included. While any call is left behind no client is opened: libjack opens and closes
# clients under one lock, so an opening would only wait behind a close, a scan every few seconds
# would pile threads up, and libjack is not used beside a call of its own that is stuck. A scan then
# finds no server and a device no client, at once, until the call left behind has returned. A call
# left behind for seconds means libjack is stuck (jackCallLeftBehindFor): the program then says that
# it must be restarted to play through JACK again.
#
# How libjack's lock comes to be held for good. Each client has a notification thread, which reads
# what the server tells it; for a client coming or going (kAddClient, kRemoveClient) it holds
# libjack's lock of the clients' synchronisation (one for the whole process) while it connects or
# disconnects that client's semaphore. jack_client_close (and libjack itself, for the clients of a
# server that went) stops that thread by cancelling it at whatever instruction it is, which inside
# that lock leaves the lock held by a thread that no longer exists, and the close then waits for it,
# as does every later opening of a client. A server stopping goes through exactly that: it tells its
# clients that it shuts down, then removes its own driver client ("system"), which sends every client
# a kRemoveClient, and only then closes the clients' sockets. The device's close, made as soon as it
# heard of the shutdown, met that now and then (a few stops in a hundred). So:
# - A client whose server said it shut down is never closed by the program: it is left to libjack,
#   which closes the clients of a server that went the next time a client is opened. Its notification
#   thread ends by itself once the server has closed its socket, and until it has (JackClientLeft), no
#   client is opened, so that libjack's own close never cancels it inside that lock either.
# - Scans and probes go through one client kept for each server (JackScanClient), never closed:
#   other programs' clients coming and going have a client's notification thread take that lock too,
#   and a client opened and closed every few seconds met that now and then.
# - A device's client (and an opening given up on) is closed only after the server answered a
#   request just before: one that is stopping answers none, and its client is left to libjack the
#   same way.
vb_replace_once(jack
"//==============================================================================
class JackAudioIODevice   : public AudioIODevice
{"
"//==============================================================================
// A client the program leaves to libjack instead of closing it (see above): what libjack's threads
// tell of its server's shutdown, and whether its notification thread, which ends once the server has
// closed its socket, may still be inside libjack. Never freed: libjack may call it until it closes
// the client itself (the device's gate holds one, kept for good with the gate).
struct JackClientLeft
{
    // How long openings wait for the notification thread of a client whose server went: a server
    // stopping closes its clients' sockets within moments; one that never does (hung half-way) holds
    // openings no longer than this.
    static constexpr std::int64_t notificationThreadBoundMs = 10000;

    std::atomic<bool> serverGone { false };
    std::atomic<bool> leftToLibjack { false }; // no longer the device's: libjack closes it
    std::atomic<std::int64_t> serverGoneAtMs { 0 };
    std::atomic<pid_t> notificationThread { 0 };   // the thread that told of the shutdown; 0 until one did
    std::atomic<pthread_t> processThread { pthread_t {} }; // the client's process thread, once it ran (audio-write)

    static std::int64_t nowMs()
    {
        return std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now().time_since_epoch()).count();
    }

    void markServerGone()
    {
        std::int64_t none = 0;
        serverGoneAtMs.compare_exchange_strong (none, nowMs());
        serverGone.store (true);
    }

    // On one of libjack's threads, from a shutdown callback: the server said it shut down, through a
    // notification or as its socket closed, both on the notification thread (a process thread that
    // finds the server gone may tell it too).
    void shutdownReported()
    {
        markServerGone();
        if (! pthread_equal (pthread_self(), processThread.load()))
            notificationThread.store (::gettid());
    }

    static void infoShutdownCallback (jack_status_t, const char*, void* arg)
    {
        if (arg != nullptr)
            static_cast<JackClientLeft*> (arg)->shutdownReported();
    }

    // Whether a client may not be opened yet because of this one. Opening a client after a server's
    // shutdown has libjack close and delete every client of that server first, a device's that was
    // not yet let go included (which the device would go on using), and stop their threads.
    bool holdsOpenings (std::int64_t now) const
    {
        if (! serverGone.load())
            return false; // its server is there: libjack leaves it alone
        if (! leftToLibjack.load())
            return true; // the device still has it: it lets it go on the message thread, at once
        if (const auto thread = notificationThread.load(); thread != 0 && ::tgkill (::getpid(), thread, 0) != 0 && errno == ESRCH)
            return false; // its notification thread has ended
        return now - serverGoneAtMs.load() < notificationThreadBoundMs;
    }

    // The clients that may hold openings: a device's from its opening until it closes it, and every
    // client left to libjack, for good.
    static void add (JackClientLeft& client)
    {
        const std::lock_guard<std::mutex> sl (registryLock());
        if (std::find (registry().begin(), registry().end(), &client) == registry().end())
            registry().push_back (&client);
    }

    static void remove (JackClientLeft& client)
    {
        const std::lock_guard<std::mutex> sl (registryLock());
        registry().erase (std::remove (registry().begin(), registry().end(), &client), registry().end());
    }

    static bool anyHoldsOpenings()
    {
        const auto now = nowMs();
        const std::lock_guard<std::mutex> sl (registryLock());
        auto& clients = registry();
        return std::any_of (clients.begin(), clients.end(), [now] (const JackClientLeft* c) { return c->holdsOpenings (now); });
    }

private:
    static std::mutex& registryLock()
    {
        static std::mutex lock;
        return lock;
    }

    // Reachable to the end (no leak to report), never destroyed.
    static std::vector<JackClientLeft*>& registry()
    {
        static auto* clients = new std::vector<JackClientLeft*>();
        return *clients;
    }
};

// Whether the server of a client still answers a request: one that is stopping answers none (or
// no longer at all once a client heard of its shutdown). A request that only reads.
static bool jackServerServes (jack_client_t* client)
{
    if (auto* const uuid = juce::jack_get_uuid_for_client_name (client, juce::jack_get_client_name (client)))
    {
        juce::jack_free (uuid);
        return true;
    }
    return false;
}

// The one client that scans and probes ask the server through: opened once for each server and kept,
// never closed by the program. Other clients coming and going (another program's, a patchbay's)
// have every client's notification thread inside libjack's lock now and then, and a close cancels
// that thread wherever it is: a scan's client opened and closed every few seconds met that (one
// restart in forty). When its server goes it is left to libjack, as a device's is. It has no ports,
// so no list of devices shows it.
class JackScanClient
{
public:
    // Calls fn with the client, opening it first when there is none (on a JackCall that may open a
    // client). False (fn not called) when none opens: no server, or the last one just went.
    template <typename Fn>
    static bool use (Fn&& fn)
    {
        const std::lock_guard<std::mutex> sl (lock());
        auto& current = state();
        if (current.client != nullptr && current.left->serverGone.load())
            current = {}; // libjack closes it (its record stays with the clients left)

        if (current.client == nullptr)
        {
            if (JackClientLeft::anyHoldsOpenings())
                return false;
            jack_status_t status = {};
            auto* const opened = juce::jack_client_open (\"JuceJackDummy\", JackNoStartServer, &status);
            if (opened == nullptr)
            {
                JUCE_JACK_LOG_STATUS (status);
                return false;
            }
            auto* const left = new JackClientLeft(); // reachable from the clients left, never freed
            left->leftToLibjack = true;
            juce::jack_on_info_shutdown (opened, JackClientLeft::infoShutdownCallback, left);
            JackClientLeft::add (*left);
            current = { opened, left };
        }

        fn (current.client);
        return true;
    }

    // Held around every other opening of a client too: an opening after a server went has libjack
    // close and delete that server's clients, which must not happen while a scan reads through one.
    static std::mutex& lock()
    {
        static std::mutex l;
        return l;
    }

private:
    struct State
    {
        jack_client_t* client = nullptr;
        JackClientLeft* left = nullptr;
    };

    static State& state()
    {
        static State s;
        return s;
    }
};

//==============================================================================
// A call of libjack that may wait for the server, made on a thread of its own (see above).
class JackCall
{
public:
    // A close (deactivating, closing) left behind costs only a client kept open, so it is waited for
    // about a second; an opening given up on costs the device, so a slow server gets longer.
    static constexpr std::chrono::milliseconds closeBound { 1000 }, openBound { 3000 };

    // Runs work on a thread of its own and waits for it until bound. True when it returned by then;
    // false when it was left behind, or (an opening) not started because a call is left behind or a
    // client left to libjack may still have its notification thread inside libjack. The work hands
    // over its results through handOver() and then does nothing that may wait.
    static bool run (std::function<void (JackCall&)> work, std::chrono::milliseconds bound, bool opensClient)
    {
        if (opensClient && (leftBehindFor (0) || JackClientLeft::anyHoldsOpenings()))
            return false;

        auto call = std::make_shared<JackCall>();
        std::thread thread ([call, work = std::move (work)]
        {
            work (*call);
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
            left().push_back ({ call.get(), JackClientLeft::nowMs() });
        }
        lock.unlock();
        thread.detach();
        return false;
    }

    // Whether a call has been left behind for at least ms and has not returned.
    static bool leftBehindFor (std::int64_t ms)
    {
        const auto now = JackClientLeft::nowMs();
        const std::lock_guard<std::mutex> sl (leftLock());
        return std::any_of (left().begin(), left().end(), [now, ms] (const LeftCall& c) { return now - c.since >= ms; });
    }

    // For the work, once its results are in place: whether the caller still waits for them. When it
    // no longer does, the work undoes what it did (closes a client it opened), on its own thread.
    bool handOver()
    {
        const std::lock_guard<std::mutex> sl (lock);
        done = true;
        finished.notify_all();
        return ! givenUp;
    }

private:
    struct LeftCall
    {
        const JackCall* call;
        std::int64_t since;
    };

    static void forget (const JackCall& call)
    {
        const std::lock_guard<std::mutex> sl (leftLock());
        auto& calls = left();
        calls.erase (std::remove_if (calls.begin(), calls.end(), [&call] (const LeftCall& c) { return c.call == &call; }), calls.end());
    }

    static std::mutex& leftLock()
    {
        static std::mutex l;
        return l;
    }

    static std::vector<LeftCall>& left()
    {
        static auto* calls = new std::vector<LeftCall>();
        return *calls;
    }

    std::mutex lock;
    std::condition_variable finished;
    bool done = false, givenUp = false;
};

// Whether a call of libjack has been left behind for at least ms without returning: libjack is stuck
// (a server that never answers again, or a lock held for good), and the program cannot play through
// JACK again before it is restarted.
bool jackCallLeftBehindFor (int ms)
{
    return JackCall::leftBehindFor (ms);
}

// Runs work as a call of libjack that may wait for the server (a JackCall), waited for up to boundMs;
// false when it was left behind.
bool runJackCall (std::function<void()> work, int boundMs)
{
    return JackCall::run ([work = std::move (work)] (JackCall&) { work(); }, std::chrono::milliseconds (boundMs), false);
}

//==============================================================================
// Whether the JACK server answers: a request through the scan client (opened first when there is
// none, never starting a server), on a JackCall waited for up to boundMs. For a caller that must
// not itself wait on the server (the program's device watch asks it from a thread of its own before
// it scans and opens a device on the message thread). False at once while a call is left behind or a
// client left to libjack still holds openings, and before anything has loaded libjack (a scan of the
// JACK type does).
bool jackServerAnswers (int boundMs)
{
    auto answered = std::make_shared<std::atomic<bool>> (false);
    const auto returned = JackCall::run ([answered] (JackCall&)
    {
        JackScanClient::use ([answered] (jack_client_t* client) { *answered = jackServerServes (client); });
    }, std::chrono::milliseconds (boundMs), true);
    return returned && answered->load();
}

//==============================================================================
class JackAudioIODevice   : public AudioIODevice
{")

# A new device's client is opened and its ports registered on a JackCall; an opening left behind
# closes the client itself should it get one after all (or leaves it to libjack, see above).
vb_replace_once(jack
"        jack_status_t status = {};
        client = juce::jack_client_open (JUCE_JACK_CLIENT_NAME, JackNoStartServer, &status);

        if (client == nullptr)
        {
            JUCE_JACK_LOG_STATUS (status);
        }
        else
        {
            juce::jack_set_error_function (errorCallback);

            // open input ports
            const StringArray inputChannels (getInputChannelNames());
            for (int i = 0; i < inputChannels.size(); ++i)
            {
                String inputChannelName;
                inputChannelName << \"in_\" << ++totalNumberOfInputChannels;

                inputPorts.add (juce::jack_port_register (client, inputChannelName.toUTF8(),
                                                          JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0));
            }

            // open output ports
            const StringArray outputChannels (getOutputChannelNames());
            for (int i = 0; i < outputChannels.size(); ++i)
            {
                String outputChannelName;
                outputChannelName << \"out_\" << ++totalNumberOfOutputChannels;

                outputPorts.add (juce::jack_port_register (client, outputChannelName.toUTF8(),
                                                           JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0));
            }

            inChans.calloc (totalNumberOfInputChannels + 2);
            outChans.calloc (totalNumberOfOutputChannels + 2);
        }
    }"
"        // Opened on a thread of its own (see JackCall), with its ports.
        struct Opened
        {
            jack_client_t* client = nullptr;
            Array<jack_port_t*> inputs, outputs;
        };
        auto opened = std::make_shared<Opened>();

        const auto returned = JackCall::run ([opened, inName, outName, g = gate.get()] (JackCall& call)
        {
            jack_status_t status = {};
            std::unique_lock<std::mutex> openingLock (JackScanClient::lock());
            if (JackClientLeft::anyHoldsOpenings()) // looked at again once no scan reads
                return;
            auto* const newClient = juce::jack_client_open (JUCE_JACK_CLIENT_NAME, JackNoStartServer, &status);
            openingLock.unlock();

            if (newClient == nullptr)
            {
                JUCE_JACK_LOG_STATUS (status);
                return;
            }

            // Its server's shutdown reaches the device's gate from the start (the gate outlives the
            // device should this opening be given up on). A server that went before these were set
            // told nothing: one that does not answer now counts as gone.
            juce::jack_on_shutdown (newClient, shutdownCallback, g);
            juce::jack_on_info_shutdown (newClient, infoShutdownCallback, g);
            if (! jackServerServes (newClient))
                g->left.markServerGone();

            auto registerPorts = [newClient] (const String& clientName, bool forInput, Array<jack_port_t*>& ports)
            {
                for (JackPortIterator i (newClient, ! forInput); i.next();)
                {
                    if (i.getClientName() != clientName)
                        continue;

                    String portName;
                    portName << (forInput ? \"in_\" : \"out_\") << (ports.size() + 1);
                    ports.add (juce::jack_port_register (newClient, portName.toUTF8(), JACK_DEFAULT_AUDIO_TYPE,
                                                         forInput ? JackPortIsInput : JackPortIsOutput, 0));
                }
            };
            registerPorts (inName, true, opened->inputs);
            registerPorts (outName, false, opened->outputs);
            opened->client = newClient;

            // The device's once handed over (the caller joins this thread before it uses it). An
            // opening given up on closes it as it goes, or leaves it to libjack when its server is going.
            if (call.handOver())
                return;
            if (! g->left.serverGone.load() && jackServerServes (newClient))
            {
                juce::jack_client_close (newClient);
                return;
            }
            g->left.markServerGone();
            g->left.leftToLibjack = true;
            JackClientLeft::add (g->left);
        }, JackCall::openBound, true);

        // An opening given up on keeps its client, and reaches the gate with it (kept for good).
        openingGivenUp = ! returned;
        client = returned ? opened->client : nullptr;

        if (client != nullptr)
        {
            juce::jack_set_error_function (errorCallback);

            inputPorts = opened->inputs;
            outputPorts = opened->outputs;
            totalNumberOfInputChannels = inputPorts.size();
            totalNumberOfOutputChannels = outputPorts.size();

            // The arrays of channel pointers are the gate's: an audio callback given up on and still in
            // its call reads them after the device is gone.
            gate->inChans.calloc (totalNumberOfInputChannels + 2);
            gate->outChans.calloc (totalNumberOfOutputChannels + 2);

            // Once its server goes, no client is opened until the device has let this one go.
            JackClientLeft::add (gate->left);
        }
    }")

vb_replace_once(jack
"    ~JackAudioIODevice() override
    {
        close();
        if (client != nullptr)
        {
            juce::jack_client_close (client);
            client = nullptr;
        }
    }"
"    ~JackAudioIODevice() override
    {
        closeClient();

        // A client left open may still call: it finds the gate, saying closed.
        if (clientLeftOpen || openingGivenUp)
            keepForGood (std::move (gate));
        else
            JackClientLeft::remove (gate->left);
    }")

vb_replace_once(jack
"        juce::jack_set_process_callback (client, processCallback, this);
        juce::jack_set_port_connect_callback (client, portConnectCallback, this);
        juce::jack_on_shutdown (client, shutdownCallback, this);
        juce::jack_on_info_shutdown (client, infoShutdownCallback, this);
        juce::jack_set_xrun_callback (client, xrunCallback, this);"
"        juce::jack_set_process_callback (client, processCallback, gate.get());
        juce::jack_set_port_connect_callback (client, portConnectCallback, gate.get());
        juce::jack_on_shutdown (client, shutdownCallback, gate.get());
        juce::jack_on_info_shutdown (client, infoShutdownCallback, gate.get());
        juce::jack_set_xrun_callback (client, xrunCallback, gate.get());")

vb_replace_once(jack
"    void close() override
    {
        stop();

        if (client != nullptr)
        {
            const auto result = juce::jack_deactivate (client);
            jassertquiet (result == 0);

            juce::jack_set_xrun_callback (client, xrunCallback, nullptr);
            juce::jack_set_process_callback (client, processCallback, nullptr);
            juce::jack_set_port_connect_callback (client, portConnectCallback, nullptr);
            juce::jack_on_shutdown (client, shutdownCallback, nullptr);
            juce::jack_on_info_shutdown (client, infoShutdownCallback, nullptr);
        }

        deviceIsOpen = false;
    }"
"    void close() override
    {
        stop();

        // jack_deactivate joins the process thread: not while it is held in an audio callback. It also
        // waits for the server: on a thread of its own (see JackCall). A client whose server went is
        // left to libjack as it is (see above): deactivating it would stop its threads in the middle
        // of what the server's going has them do. A deactivation the server does not answer (it is
        // stopping) says that it went. The shutdown callbacks stay: a server that goes while the
        // device is closed is still heard of, through the gate.
        if (client != nullptr && ! audioCallbackHeld() && ! gate->left.serverGone.load())
        {
            const auto deactivated = JackCall::run ([c = client, &left = gate->left] (JackCall&)
            {
                if (juce::jack_deactivate (c) != 0)
                    left.markServerGone();

                juce::jack_set_xrun_callback (c, xrunCallback, nullptr);
                juce::jack_set_process_callback (c, processCallback, nullptr);
                juce::jack_set_port_connect_callback (c, portConnectCallback, nullptr);
            }, JackCall::closeBound, false);

            if (! deactivated)
                leaveClientOpen();
        }

        deviceIsOpen = false;
    }")

vb_replace_once(jack
"    void start (AudioIODeviceCallback* newCallback) override
    {
        if (deviceIsOpen && newCallback != callback)
        {
            if (newCallback != nullptr)
                newCallback->audioDeviceAboutToStart (this);

            AudioIODeviceCallback* const oldCallback = callback;

            {
                const ScopedLock sl (callbackLock);
                callback = newCallback;
            }

            if (oldCallback != nullptr)
                oldCallback->audioDeviceStopped();
        }
    }"
"    void start (AudioIODeviceCallback* newCallback) override
    {
        switchCallback (newCallback, std::chrono::steady_clock::now() + closeBound);
    }")

vb_replace_once(jack
"        const ScopedLock sl (callbackLock);

        if (callback != nullptr)
        {
            if ((numActiveInChans + numActiveOutChans) > 0)
                callback->audioDeviceIOCallbackWithContext (inChans.getData(),
                                                            numActiveInChans,
                                                            outChans,
                                                            numActiveOutChans,
                                                            numSamples,
                                                            {});
        }"
"        // The call of the audio callback is marked in the gate, where a switch of the callback waits
        // for it. Nothing of the device is used once it is called: a close that gives up waiting for
        // the call goes on and may delete the device.
        auto& g = *gate;
        AudioIODeviceCallback* current = nullptr;
        {
            const std::lock_guard<std::mutex> sl (g.audioLock);
            if ((numActiveInChans + numActiveOutChans) > 0)
                current = callback.load();
            g.inAudioCallback = (current != nullptr);
        }

        if (current != nullptr)
        {
            current->audioDeviceIOCallbackWithContext (inChans.getData(),
                                                       numActiveInChans,
                                                       outChans,
                                                       numActiveOutChans,
                                                       numSamples,
                                                       {});
            {
                const std::lock_guard<std::mutex> sl (g.audioLock);
                g.inAudioCallback = false;
            }
            g.audioDone.notify_all();
        }")

vb_replace_once(jack
"    static int processCallback (jack_nframes_t nframes, void* callbackArgument)
    {
        if (callbackArgument != nullptr)
            ((JackAudioIODevice*) callbackArgument)->process (static_cast<int> (nframes));

        return 0;
    }

    static int xrunCallback (void* callbackArgument)
    {
        if (callbackArgument != nullptr)
            ((JackAudioIODevice*) callbackArgument)->xruns++;

        return 0;
    }"
"    static int processCallback (jack_nframes_t nframes, void* callbackArgument)
    {
        // Which thread is the process thread: a shutdown told on any other is the notification thread's.
        if (auto* g = static_cast<CallbackGate*> (callbackArgument))
            g->left.processThread.store (pthread_self(), std::memory_order_relaxed);

        callFromJack (callbackArgument, [nframes] (JackAudioIODevice& device) { device.process (static_cast<int> (nframes)); });
        return 0;
    }

    static int xrunCallback (void* callbackArgument)
    {
        callFromJack (callbackArgument, [] (JackAudioIODevice& device) { device.xruns++; });
        return 0;
    }")

vb_replace_once(jack
"    static void portConnectCallback (jack_port_id_t, jack_port_id_t, int, void* arg)
    {
        if (JackAudioIODevice* device = static_cast<JackAudioIODevice*> (arg))
            device->mainThreadDispatcher.updateActivePorts();
    }"
"    static void portConnectCallback (jack_port_id_t, jack_port_id_t, int, void* arg)
    {
        callFromJack (arg, [] (JackAudioIODevice& device) { device.mainThreadDispatcher.updateActivePorts(); });
    }")

vb_replace_once(jack
"    static void shutdownCallback (void* callbackArgument)
    {
        JUCE_JACK_LOG (\"JackAudioIODevice::shutdown\");

        if (JackAudioIODevice* device = (JackAudioIODevice*) callbackArgument)
        {
            device->client = nullptr;
            device->close();
        }
    }"
"    static void shutdownCallback (void* callbackArgument)
    {
        JUCE_JACK_LOG (\"JackAudioIODevice::shutdown\");

        // Noted in the gate first, closed or not: the client is then left to libjack, and openings
        // wait for the thread that told it (see JackClientLeft).
        if (auto* g = static_cast<CallbackGate*> (callbackArgument))
            g->left.shutdownReported();

        callFromJack (callbackArgument, [] (JackAudioIODevice& device) { device.serverShutdown.closeOnMessageThread(); });
    }")

vb_replace_once(jack
"    //==============================================================================
    void process (const int numSamples)"
"    //==============================================================================
    // What JACK's threads reach the device through. It outlives the device when a close gave up on a
    // call still inside (see closeClient).
    struct CallbackGate
    {
        explicit CallbackGate (JackAudioIODevice& d)  : device (d) {}

        JackAudioIODevice& device;
        std::atomic<int> callsInside { 0 };
        std::atomic<bool> closed { false };
        std::mutex idleLock;
        std::condition_variable idle;   // a call leaves a closed gate
        std::mutex audioLock;
        std::condition_variable audioDone;
        std::atomic<bool> inAudioCallback { false }; // the process callback is in the audio callback (set under audioLock)
        HeapBlock<float*> inChans, outChans; // what the audio callback reads its channels from, held or not
        JackClientLeft left; // the client's server shutdown and threads, should it be left to libjack
        CallbackGate* nextKept = nullptr;
    };

    // Gates of clients left open are never freed, and stay reachable from here (no leak to report).
    static void keepForGood (std::unique_ptr<CallbackGate> gateLeft)
    {
        static std::atomic<CallbackGate*> kept { nullptr };
        auto* const g = gateLeft.release();
        g->nextKept = kept.load();
        while (! kept.compare_exchange_weak (g->nextKept, g)) {}
    }

    // The longest a switch of the audio callback waits for its call to leave, and the longest a close
    // then waits for JACK's other calls still inside.
    static constexpr std::chrono::milliseconds closeBound { 1000 };

    // Runs fn on the device for a callback on one of JACK's threads, unless the gate is closed. The
    // call is not cancelled while it is counted: a cancellation waits and is taken up when
    // cancellation is allowed again, after the count (and not in a destructor: a cancellation
    // unwinding out of one ends the program).
    template <typename Fn>
    static void callFromJack (void* callbackArgument, Fn&& fn)
    {
        auto* gate = static_cast<CallbackGate*> (callbackArgument);
        if (gate == nullptr)
            return;

        int cancelState = PTHREAD_CANCEL_ENABLE;
        pthread_setcancelstate (PTHREAD_CANCEL_DISABLE, &cancelState);
        gate->callsInside.fetch_add (1);

        if (! gate->closed.load())
            fn (gate->device);

        gate->callsInside.fetch_sub (1);

        if (gate->closed.load())
        {
            const std::lock_guard<std::mutex> lock (gate->idleLock);
            gate->idle.notify_all();
        }

        pthread_setcancelstate (cancelState, nullptr);
    }

    // The framework's start, waiting for an audio callback in progress only until the deadline.
    void switchCallback (AudioIODeviceCallback* newCallback, std::chrono::steady_clock::time_point deadline)
    {
        if (deviceIsOpen && newCallback != callback)
        {
            if (newCallback != nullptr)
                newCallback->audioDeviceAboutToStart (this);

            AudioIODeviceCallback* const oldCallback = callback;
            bool callLeft = false;
            {
                // A call given up on before is not waited for again.
                std::unique_lock<std::mutex> lock (gate->audioLock);
                callLeft = gate->audioDone.wait_until (lock, audioCallbackGivenUp ? std::chrono::steady_clock::now() : deadline,
                                                       [this] { return ! gate->inAudioCallback; });
                callback = newCallback;
            }
            audioCallbackGivenUp = ! callLeft;

            // A callback given up on is still in its call: it is not told that it stopped.
            if (oldCallback != nullptr && callLeft)
                oldCallback->audioDeviceStopped();
        }
    }

    // Whether an audio callback that a switch gave up waiting for is still in its call.
    bool audioCallbackHeld()
    {
        if (audioCallbackGivenUp)
        {
            const std::lock_guard<std::mutex> lock (gate->audioLock);
            audioCallbackGivenUp = gate->inAudioCallback;
        }

        return audioCallbackGivenUp;
    }

    // Closes the device and its client (message thread), waiting for JACK's threads no longer than
    // closeBound. The device is closed first as the framework closes it: until the client is
    // deactivated the process callback goes on and writes silence, where a skipped one would leave
    // the ports repeating their last block. Then the gate closes, and once no call is inside, the
    // client is closed: none of JACK's threads is then inside a callback of the device when
    // jack_client_close cancels and joins them, and none calls it afterwards. When a call is still
    // inside at the deadline, the client is left open (jack_client_close would join that thread
    // without end), and whatever it calls finds the gate closed. Deactivating and closing the client
    // run on a JackCall: one that the server does not answer leaves the client open the same way.
    void closeClient()
    {
        const auto deadline = std::chrono::steady_clock::now() + closeBound;
        switchCallback (nullptr, deadline);
        close();
        gate->closed.store (true);

        if (client != nullptr || clientLeftOpen)
        {
            // Every other call only counts or posts a message: it leaves at once, and is waited for
            // with a bound of its own (the switch may have spent the first one on a slow block), before
            // the device goes.
            const auto held = audioCallbackHeld();
            const auto othersLeft = waitForCallsToLeave (held, std::chrono::steady_clock::now() + closeBound);

            if (client != nullptr && ! held && othersLeft && ! gate->left.serverGone.load())
            {
                // Waits for the server: on a thread of its own. Closed only when the server answered a
                // request just before; one that is going leaves the client to libjack (see above).
                auto closed = std::make_shared<std::atomic<bool>> (false);
                const auto returned = JackCall::run ([c = client, closed, &left = gate->left] (JackCall&)
                {
                    if (! left.serverGone.load() && jackServerServes (c))
                    {
                        juce::jack_client_close (c);
                        *closed = true;
                    }
                    else
                    {
                        left.markServerGone();
                    }
                }, JackCall::closeBound, false);

                if (returned && closed->load())
                    client = nullptr;
                else
                    leaveClientOpen();
            }
            else if (client != nullptr)
            {
                leaveClientOpen();
            }
        }

        // The ports are the client's.
        inputPorts.clear();
        outputPorts.clear();
    }

    // The client stays with a call that did not return, with a held audio callback, or with a server
    // that went (left to libjack, see above): it is never used again nor closed by the device, and
    // whatever it still calls finds the gate closed (which the destructor keeps for good).
    void leaveClientOpen()
    {
        gate->closed.store (true);
        client = nullptr;
        clientLeftOpen = true;
        gate->left.leftToLibjack = true; // its notification thread may hold openings once its server went
        JackClientLeft::add (gate->left);

        inputPorts.clear();
        outputPorts.clear();
    }

    // With audioHeld, the held audio callback's call may stay inside, but only while it is in the
    // audio callback: should it return during the wait, whatever is still inside is waited for too.
    bool waitForCallsToLeave (bool audioHeld, std::chrono::steady_clock::time_point deadline)
    {
        std::unique_lock<std::mutex> lock (gate->idleLock);
        return gate->idle.wait_until (lock, deadline, [this, audioHeld]
        {
            return gate->callsInside.load() <= (audioHeld && gate->inAudioCallback.load() ? 1 : 0);
        });
    }

    // Closes the device on the message thread after its server shut down.
    class ServerShutdown  : private AsyncUpdater
    {
    public:
        explicit ServerShutdown (JackAudioIODevice& device)  : ref (device) {}
        ~ServerShutdown() override { cancelPendingUpdate(); }

        void closeOnMessageThread()
        {
            if (MessageManager::getInstance()->isThisTheMessageThread())
                handleAsyncUpdate();
            else
                triggerAsyncUpdate();
        }

    private:
        void handleAsyncUpdate() override
        {
            // The client is no use without its server, but its threads still run: they must not
            // outlive this device's callbacks. A second report finds the client gone.
            if (ref.client != nullptr)
                ref.closeClient();
        }

        JackAudioIODevice& ref;
    };

    //==============================================================================
    void process (const int numSamples)")

vb_replace_once(jack
"    void process (const int numSamples)
    {
        int numActiveInChans = 0, numActiveOutChans = 0;
"
"    void process (const int numSamples)
    {
        auto& inChans = gate->inChans;
        auto& outChans = gate->outChans;
        int numActiveInChans = 0, numActiveOutChans = 0;
")

vb_replace_once(jack
"    HeapBlock<float*> inChans, outChans;
    int totalNumberOfInputChannels = 0;"
"    int totalNumberOfInputChannels = 0;")

vb_replace_once(jack
"    void updateActivePorts()
    {
        BigInteger newOutputChannels, newInputChannels;
"
"    void updateActivePorts()
    {
        // A change of connections JACK reported before its client was closed has nothing to look at.
        if (client == nullptr)
            return;

        BigInteger newOutputChannels, newInputChannels;
")

# JUCE counted an output channel as active (written by the audio callback, given to the processor)
# only while its port was connected, and learnt the connections by reading JACK's graph on the
# message thread after each change JACK reported. JACK reports a connection as soon as it is made,
# but its clients see it only once the server has switched to the new graph, which it does only
# at a cycle that all clients finished in time: under x-runs the read can come before the switch,
# find the old graph, and nothing reads it again. A recording client that was the first to connect
# to a port then got nothing from it however long it stayed connected (and a program none of whose
# ports had another connection did not run at all). Every change of that set also stopped and
# restarted the audio callback, which stops every voice. So the outputs the device was opened with
# are active whatever is connected to them, as with every other device type: each one is written
# at every cycle, and any client connected to it hears what the processor puts out (and the meters
# show). Input channels still follow their connections.
vb_replace_once(jack
"        juce::jack_activate (client);
        deviceIsOpen = true;"
"
        // Set while the client is inactive: no process callback reads it meanwhile.
        activeOutputChannels.clear();
        for (int i = 0; i < outputPorts.size(); ++i)
            if (outputChannels[i])
                activeOutputChannels.setBit (i);

        juce::jack_activate (client);
        deviceIsOpen = true;")

vb_replace_once(jack
"        for (int i = 0; i < outputPorts.size(); ++i)
            if (juce::jack_port_connected (outputPorts.getUnchecked (i)))
                newOutputChannels.setBit (i);
"
"        newOutputChannels = activeOutputChannels; // the outputs it was opened with (see open)
")

vb_replace_once(jack
"    MainThreadDispatcher mainThreadDispatcher { *this };
};"
"    MainThreadDispatcher mainThreadDispatcher { *this };
    ServerShutdown serverShutdown { *this };
    std::unique_ptr<CallbackGate> gate { std::make_unique<CallbackGate> (*this) };
    bool audioCallbackGivenUp = false;
    bool clientLeftOpen = false;
    bool openingGivenUp = false; // the client opened for it, if any, stays with the opening's thread
};")

vb_replace_once(jack
"    AudioIODeviceCallback* callback = nullptr;
    CriticalSection callbackLock;"
"    std::atomic<AudioIODeviceCallback*> callback { nullptr };")

# A scan opens a client of its own to read the server's ports: on a JackCall too.
vb_replace_once(jack
"        jack_status_t status = {};

        // open a dummy client
        if (auto* const client = juce::jack_client_open (\"JuceJackDummy\", JackNoStartServer, &status))
        {
            // scan for output devices
            for (JackPortIterator i (client, false); i.next();)
                if (i.getClientName() != (JUCE_JACK_CLIENT_NAME) && ! inputNames.contains (i.getClientName()))
                    inputNames.add (i.getClientName());

            // scan for input devices
            for (JackPortIterator i (client, true); i.next();)
                if (i.getClientName() != (JUCE_JACK_CLIENT_NAME) && ! outputNames.contains (i.getClientName()))
                    outputNames.add (i.getClientName());

            juce::jack_client_close (client);
        }
        else
        {
            JUCE_JACK_LOG_STATUS (status);
        }
    }"
"        // The names are taken only from a scan that returned within its bound; one left behind (a
        // server that does not answer) finds nothing, and keeps its names to itself.
        struct Found { StringArray inputs, outputs; };
        auto found = std::make_shared<Found>();

        const auto scanned = JackCall::run ([found] (JackCall&)
        {
            // through the scan client, kept for the next scan
            JackScanClient::use ([&found] (jack_client_t* client)
            {
                // Only a server that answers: the ports of one that went stay readable for a moment.
                if (! jackServerServes (client))
                    return;

                // scan for output devices
                for (JackPortIterator i (client, false); i.next();)
                    if (i.getClientName() != (JUCE_JACK_CLIENT_NAME) && ! found->inputs.contains (i.getClientName()))
                        found->inputs.add (i.getClientName());

                // scan for input devices
                for (JackPortIterator i (client, true); i.next();)
                    if (i.getClientName() != (JUCE_JACK_CLIENT_NAME) && ! found->outputs.contains (i.getClientName()))
                        found->outputs.add (i.getClientName());
            });
        }, JackCall::openBound, true);

        if (scanned)
        {
            inputNames = found->inputs;
            outputNames = found->outputs;
        }
    }")

vb_juce_write_patched(jack)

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
# memory and posted a freed message to the message thread, which crashed there. So the message
# thread also closes the client, as JACK asks of a client after its shutdown (never on JACK's own
# thread), and jack_client_close ends the client's threads: nothing of JACK calls the device
# afterwards, however soon it is deleted.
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
# instructions, or a block) are waited for, and the client is closed. A change of connections posted
# before the close finds no client (its ports went with it) and changes nothing.

vb_juce_read(jack juce_audio_devices native/juce_linux_JackAudio.cpp)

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
        if (clientLeftOpen)
            keepForGood (std::move (gate));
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
        {"
"    void close() override
    {
        stop();

        // jack_deactivate joins the process thread: not while it is held in an audio callback.
        if (client != nullptr && ! audioCallbackHeld())
        {")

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
    // without end), and whatever it calls finds the gate closed.
    void closeClient()
    {
        const auto deadline = std::chrono::steady_clock::now() + closeBound;
        switchCallback (nullptr, deadline);
        close();
        gate->closed.store (true);

        if (client != nullptr)
        {
            // Every other call only counts or posts a message: it leaves at once, and is waited for
            // with a bound of its own (the switch may have spent the first one on a slow block), before
            // the device goes.
            const auto held = audioCallbackHeld();
            const auto othersLeft = waitForCallsToLeave (held, std::chrono::steady_clock::now() + closeBound);

            if (! held && othersLeft)
            {
                juce::jack_client_close (std::exchange (client, nullptr));
            }
            else
            {
                client = nullptr;
                clientLeftOpen = true;
            }
        }

        // The ports are the client's.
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

# The arrays of channel pointers are the gate's: an audio callback given up on and still in its
# call reads them after the device is gone.
vb_replace_once(jack
"            inChans.calloc (totalNumberOfInputChannels + 2);
            outChans.calloc (totalNumberOfOutputChannels + 2);"
"            gate->inChans.calloc (totalNumberOfInputChannels + 2);
            gate->outChans.calloc (totalNumberOfOutputChannels + 2);")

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
};")

vb_replace_once(jack
"    AudioIODeviceCallback* callback = nullptr;
    CriticalSection callbackLock;"
"    std::atomic<AudioIODeviceCallback*> callback { nullptr };")

vb_juce_write_patched(jack)

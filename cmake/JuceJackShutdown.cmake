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
# jack_client_close ends those threads by cancelling them at whatever instruction they are (JACK
# makes them asynchronously cancellable). A thread cancelled inside one of the device's callbacks,
# posting a message, takes the program down (the unwinding meets a function that may not throw) or
# leaves the message queue's lock held. So every callback from JACK's threads goes through
# callFromJack, which counts the calls in progress and runs nothing once the client is being closed;
# closeClient (after the shutdown, and in the destructor) closes the device, then says so and waits
# for the calls in progress to return (a few instructions, or the audio block that is running) before it closes the
# client. The two atomics are checked in opposite order on the two sides, so either the closing side
# sees the call or the call sees the closing. A change of connections posted before the close finds
# no client (its ports went with it) and changes nothing.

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
    // Runs fn on the device for a callback on one of JACK's threads, unless the client is being
    // closed (see closeClient).
    template <typename Fn>
    static void callFromJack (void* callbackArgument, Fn&& fn)
    {
        auto* device = static_cast<JackAudioIODevice*> (callbackArgument);
        if (device == nullptr)
            return;

        device->callsFromJack.fetch_add (1);
        if (! device->closingClient.load())
            fn (*device);
        device->callsFromJack.fetch_sub (1);
    }

    // Closes the device and its client (message thread). None of JACK's threads is inside a
    // callback of the device when jack_client_close cancels them, and none calls it afterwards.
    // The device is closed first as the framework closes it: until the client is deactivated the
    // process callback goes on and writes silence, where a skipped one would leave the ports
    // repeating their last block. The wait is only for a client still open: a thread cancelled
    // by jack_client_close between its count and its release must not hold up a second close.
    void closeClient()
    {
        close();
        closingClient.store (true);

        if (client != nullptr)
        {
            while (callsFromJack.load() != 0)
                Thread::yield();

            juce::jack_client_close (std::exchange (client, nullptr));
        }

        // The ports went with the client.
        inputPorts.clear();
        outputPorts.clear();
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
    std::atomic<int> callsFromJack { 0 };
    std::atomic<bool> closingClient { false };
};")

vb_juce_write_patched(jack)

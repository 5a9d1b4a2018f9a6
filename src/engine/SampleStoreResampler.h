#pragma once

class Context;

// Brings every entry of the Context's sample store to a new device rate: an entry at another rate
// gets a new buffer of ceil(length x newRate / oldRate) frames, each channel resampled on its own
// with a freshly reset Lagrange interpolator; its duration stays. Entries already at the rate, and
// free entries, are left alone. Holds the Context's sample lock throughout, so neither the audio
// thread nor the loader ever sees an entry half replaced; never call it from the audio thread.
// Returns the number of entries resampled.
int resampleSampleStore (Context& context, double newRate);

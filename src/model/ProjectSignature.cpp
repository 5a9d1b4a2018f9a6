/*
 * Signs a text by hashing it together with a key, and checks a signed text by cutting off its last
 * 20 characters, hashing the rest again and comparing. Signing and checking must therefore use the
 * same key.
 */
#include "model/ProjectSignature.h"

namespace
{
// Projects signed with one key verify only under the same key, so this value never changes.
constexpr const char* builtInSigningKey = "Velbrook-vbk-sig-2024";
static_assert (std::char_traits<char>::length (builtInSigningKey) == 21);
} // namespace

juce::String computeSignature (const juce::String& key, const juce::String& text)
{
    // The unsigned cast keeps a minus sign out of the digits. The largest 64-bit value has exactly
    // 20 digits, so none is ever cut off, while a hash of 42 becomes "42" followed by 18 zeros.
    const auto hash = (juce::uint64) (text + key).hashCode64();
    return (juce::String (hash) + juce::String::repeatedString ("0", signatureLength)).substring (0, signatureLength);
}

bool verifySignature (const juce::String& key, const juce::String& text)
{
    const int length = text.length();
    if (length < signatureLength)
        return false;

    return computeSignature (key, text.substring (0, length - signatureLength)) == text.substring (length - signatureLength);
}

void stripSignature (juce::String& text)
{
    text = text.substring (0, juce::jmax (0, text.length() - signatureLength));
}

juce::String loadSigningKey()
{
    const auto fromEnvironment = juce::SystemStats::getEnvironmentVariable ("VELBROOK_SIGNING_KEY", {});
    return fromEnvironment.isNotEmpty() ? fromEnvironment : juce::String (builtInSigningKey);
}

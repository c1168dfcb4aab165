/*
 * Builds the operator's words for a pin, a setup and an image mismatch; the functions hold no
 * state and read just the setup passed in.
 */
#include "link/Setup.h"

#include "link/FixedText.h"

std::string PinLabel(const TSetup& setup, int pin) {
    // The remainder keeps any pin number inside both arrays, so a wrong one gets another pin's
    // label instead of a read past the end.
    const auto index = static_cast<size_t>(pin) % kPinCount;
    const std::string letter(1, kPinLetters[index]);
    const std::string& name = setup.pinNames[index];
    return name.empty() ? letter : letter + " (" + name + ")";
}

std::string WithPinName(const TSetup& setup, int pin, const std::string& words) {
    const auto index = static_cast<size_t>(pin) % kPinCount;
    const std::string pinWords = std::string("pin ") + kPinLetters[index];
    // The character after the letter must end the word: "pin C: high" counts, "pin Count" does
    // not.
    const bool aboutPin = words.starts_with(pinWords) &&
                          (words.size() == pinWords.size() || words[pinWords.size()] == ' ' ||
                           words[pinWords.size()] == ':');
    if (!aboutPin || setup.pinNames[index].empty())
        return words;
    return "pin " + PinLabel(setup, pin) + words.substr(pinWords.size());
}

std::string SetupWords(const TSetup& setup) {
    return "the setup \"" + setup.name + "\"";
}

std::string SetupImageMismatch(const TSetup& setup, uint32_t imageCrc32,
                               const std::string& imageSource) {
    if (!setup.image || setup.image->crc32 == imageCrc32)
        return {};
    return "FPGA image " + imageSource + " has CRC-32 " + Crc32Text(imageCrc32) + ", and " +
           SetupWords(setup) + " wants " + Crc32Text(setup.image->crc32);
}

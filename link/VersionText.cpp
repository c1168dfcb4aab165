/*
 * Joins the program's name, the tester's version, the bridge search order and the caller's image
 * words, which pass through unchanged.
 */
#include "link/VersionText.h"

#include "link/OperatorTexts.h"
#include "link/Programmer.h"

std::string VersionText(const std::string& program, const std::string& imageWords) {
    return program + " " + TesterVersion() + "\nBridge: " + TProgrammer::BackendSearchOrder() +
           "\n" + imageWords;
}

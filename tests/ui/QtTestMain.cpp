// GoogleTest with a QApplication for widget tests; off-screen unless told otherwise,
// so the test list can also be read on a machine without a display. Numbers are
// shown with the C locale's separator, whatever the machine's language, unless the
// binary is built to keep the locale its environment names. What a window keeps
// between runs goes where the build says, never into the user's own state.
#include <QApplication>
#include <QLocale>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef ZORVA_TEST_STATE_HOME
    qputenv("XDG_STATE_HOME", ZORVA_TEST_STATE_HOME);
    // Nor what the user's window remembers (the last setup offered at the start).
    qputenv("XDG_CONFIG_HOME", ZORVA_TEST_STATE_HOME "/config");
#endif
    QApplication app(argc, argv);
#ifndef ZORVA_TEST_KEEPS_ENVIRONMENT_LOCALE
    QLocale::setDefault(QLocale::c());
#endif
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

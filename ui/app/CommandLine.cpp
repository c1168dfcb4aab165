/*
 * Turns the program's arguments into the options for the window, or into an exit status when the
 * program should end at once. ReadCommandLine parses without an application object and writes to
 * the streams it is given. Help and version go to the output stream with status 0, and a usage
 * error goes to the error stream with kUsageErrorStatus. Qt's own options are recognised but not
 * evaluated here.
 */
#include "ui/app/CommandLine.h"

#include "link/ProgrammerList.h"
#include "link/VersionText.h"

#include "link/OperatorTexts.h"

#include <QCommandLineParser>

#include <array>

namespace {

constexpr const char* kProgramName = "zorva-tester";

// takesValue has to be right for each option: were "platform" listed without a value, "offscreen"
// in "-platform offscreen" would be refused as an unexpected argument.
struct TQtOption {
    const char* name;
    bool takesValue;
};

// The options QGuiApplication, QApplication and the X11 platform take for themselves.
constexpr std::array<TQtOption, 23> kQtOptions{{
    {"platform", true},     {"platformpluginpath", true}, {"platformtheme", true},
    {"plugin", true},       {"qmljsdebugger", true},      {"qwindowgeometry", true},
    {"geometry", true},     {"qwindowtitle", true},       {"title", true},
    {"qwindowicon", true},  {"icon", true},               {"reverse", false},
    {"session", true},      {"style", true},              {"stylesheet", true},
    {"widgetcount", false}, {"display", true},            {"name", true},
    {"visual", true},       {"ncols", true},              {"cmap", false},
    {"nograb", false},      {"dograb", false},
}};

// Converts to the local 8-bit encoding, the counterpart of the decoding in ArgumentsOf.
void Print(std::FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
}

// The parser's usage line names the running executable, which it knows only from an
// application object; the rest of its text stands.
QString HelpText(const QCommandLineParser& parser) {
    // Everything up to the first line break is replaced; the break itself is kept and ends the new
    // usage line.
    const QString text = parser.helpText();
    return QStringLiteral("Usage: %1 [options]").arg(QLatin1String(kProgramName)) +
           text.mid(text.indexOf(u'\n'));
}

TCommandLine Ended(int status) {
    TCommandLine ended;
    ended.exitStatus = status;
    return ended;
}

int UsageError(std::FILE* err, const QString& problem) {
    // Both texts are filled in by one arg call, so a "%1" typed by the user and quoted in the
    // problem is printed as it is.
    Print(err, QStringLiteral("%1: %2\nTry '%1 --help' for more information.\n")
                   .arg(QLatin1String(kProgramName), problem));
    return kUsageErrorStatus;
}

// The version, the bridge libraries the program would use in their order (nothing is
// loaded to tell), and the image it would give the programmer.
QString VersionText(const TTesterOptions& options) {
    return QString::fromStdString(
               ::VersionText(kProgramName, FpgaImageChoiceWords(ChooseFpgaImage({options.fpgaImage})))) +
           QLatin1Char('\n');
}

} // namespace

// The program's name stays in as the first element, because the parser skips the first argument it
// is given.
QStringList ArgumentsOf(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

TCommandLine ReadCommandLine(const QStringList& arguments, std::FILE* out, std::FILE* err) {
    QCommandLineParser parser;
    // Qt's options are words after one dash ("-platform offscreen").
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral("Tester for the ZORVA device programmer: finds the one connected "
                       "programmer, loads its FPGA and lets you drive its pins and supplies."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("?"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and end."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the program's version and end."));
    const QCommandLineOption image(
        QStringLiteral("fpga-image"),
        QStringLiteral("Configure the programmer's FPGA with this image file instead of the one "
                       "found in ZORVA_FPGA_IMAGE, the data directories or the program."),
        QStringLiteral("file"));
    const QCommandLineOption serial(
        QStringLiteral("serial"),
        QStringLiteral("Open the programmer with this serial (A604xxxx) and leave any other "
                       "attached programmer alone."),
        QStringLiteral("serial"));
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(image);
    parser.addOption(serial);
    // Declared so that parse does not reject them as unknown, and hidden because the help is about
    // the tester's own options.
    for (const TQtOption& qt : kQtOptions) {
        QCommandLineOption option(QLatin1String(qt.name));
        if (qt.takesValue)
            option.setValueName(QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }

    // Unlike process, parse does not end the program on an error, so the message and the status
    // are decided here.
    if (!parser.parse(arguments))
        return Ended(UsageError(err, parser.errorText()));
    if (!parser.positionalArguments().isEmpty())
        return Ended(UsageError(err, QStringLiteral("unexpected argument '%1'")
                                         .arg(parser.positionalArguments().constFirst())));
    // Help comes before the serial is checked, so "--help" works even next to a malformed
    // "--serial".
    if (parser.isSet(help)) {
        Print(out, HelpText(parser));
        return Ended(0);
    }
    TCommandLine result;
    // Without the option the value is empty, which stands for the usual places; if it is given
    // more than once, the last one counts.
    result.options.fpgaImage = parser.value(image).toStdString();
    if (parser.isSet(serial)) {
        // A serial that cannot be read ends the program. Falling back to kAnySerial would open a
        // programmer the user did not ask for.
        const auto value = ParseSerialText(parser.value(serial).toStdString());
        if (!value)
            return Ended(UsageError(err, QStringLiteral("--serial: '%1' is not a programmer's "
                                                        "serial (%2)")
                                             .arg(parser.value(serial),
                                                  QLatin1String(kProgrammerSerialRule))));
        result.options.serialFilter = *value;
    }
    // Answered only after the other options are read, because the text names the image that
    // "--fpga-image" would select. A malformed serial is therefore reported even with "--version".
    if (parser.isSet(version)) {
        Print(out, VersionText(result.options));
        return Ended(0);
    }
    // exitStatus is not set on this path, which tells the caller to go on with the options.
    return result;
}

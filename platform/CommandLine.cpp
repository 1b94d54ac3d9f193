/*
 * Reads a program's arguments, answers help, version and misuse itself, and builds the argument
 * list meant for the toolkit. Options are registered first, through the constructor, addOption()
 * and acceptToolkitOptions(); parse() then stores the help text, checks the arguments and fills
 * the toolkit's argv. isSet() and value() answer from what parse() read, and usageError() takes
 * its usage line from the stored help text.
 */
#include "platform/CommandLine.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

CommandLine::CommandLine(const QString &name, const QString &version, const QString &description)
    : m_name(name)
    , m_version(version)
    , m_help({QStringLiteral("h"), QStringLiteral("help")},
             QStringLiteral("Show this help and exit."))
    , m_versionOption({QStringLiteral("v"), QStringLiteral("version")},
                      QStringLiteral("Show the version and exit."))
{
    // -platform is one option, not -p -l -a ...
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    m_parser.setApplicationDescription(description);
    m_parser.addOption(m_help);
    m_parser.addOption(m_versionOption);
}

void CommandLine::addOption(const QCommandLineOption &option)
{
    m_parser.addOption(option);
}

void CommandLine::acceptToolkitOptions()
{
    // Kept here besides being added to the parser, so that parse() knows which options to hand on.
    m_toolkitOptions = {
        QCommandLineOption(QStringLiteral("platform"),
                           QStringLiteral("The window system to use (xcb, wayland, offscreen); "
                                          "also written -platform."),
                           QStringLiteral("name")),
        QCommandLineOption(QStringLiteral("display"),
                           QStringLiteral("The X display to open; also written -display."),
                           QStringLiteral("display")),
    };
    for (const QCommandLineOption &option : m_toolkitOptions)
        m_parser.addOption(option);
}

std::optional<int> CommandLine::parse(int argc, char *argv[])
{
    // The parser skips the first element as the program's name, so |m_name| fills that place and
    // argv is read from 1.
    QStringList arguments{m_name};
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    {
        // The parser names the program after the application's first
        // argument; without an application it has none. This one connects
        // to nothing.
        int appArgc = 1;
        // QCoreApplication keeps references to its argc and argv, so these are declared before
        // |app| and outlive it.
        QByteArray program = m_name.toLocal8Bit();
        char *appArgv[] = {program.data(), nullptr};
        std::optional<QCoreApplication> app;
        if (!QCoreApplication::instance())
            app.emplace(appArgc, appArgv);
        // Taken before parsing, so that the usage errors below already have it.
        m_helpText = m_parser.helpText();
    }

    if (!m_parser.parse(arguments))
        return usageError(m_parser.errorText());
    // A stray word is wrong with --help and --version too: the program was
    // asked something it does not understand, and says so.
    if (!m_parser.positionalArguments().isEmpty())
        return usageError(QStringLiteral("Unexpected argument '%1'.")
                              .arg(m_parser.positionalArguments().constFirst()));
    // Help comes before version when both are given.
    if (m_parser.isSet(m_help)) {
        QTextStream(stdout) << m_helpText;
        return 0;
    }
    if (m_parser.isSet(m_versionOption)) {
        QTextStream(stdout) << m_name << ' ' << m_version << Qt::endl;
        return 0;
    }

    m_toolkitArguments = {argc > 0 ? QByteArray(argv[0]) : m_name.toLocal8Bit()};
    for (const QCommandLineOption &option : m_toolkitOptions) {
        if (m_parser.isSet(option)) {
            // Written in the single-dash form whichever way it was given: --platform=offscreen
            // becomes the two arguments "-platform" and "offscreen".
            m_toolkitArguments << '-' + option.names().constFirst().toLocal8Bit()
                               << m_parser.value(option).toLocal8Bit();
        }
    }
    // The pointers lead into |m_toolkitArguments|, so they are collected only once that list is
    // complete.
    m_toolkitArgv.clear();
    for (QByteArray &argument : m_toolkitArguments)
        m_toolkitArgv.push_back(argument.data());
    // The closing null is not counted in argc: with one option set, argc is 3 and the vector holds
    // four pointers.
    m_toolkitArgv.push_back(nullptr);
    m_toolkitArgc = int(m_toolkitArguments.size());
    return std::nullopt;
}

bool CommandLine::isSet(const QCommandLineOption &option) const
{
    return m_parser.isSet(option);
}

QString CommandLine::value(const QCommandLineOption &option) const
{
    return m_parser.value(option);
}

int CommandLine::usageError(const QString &message) const
{
    QTextStream err(stderr);
    err << m_name << ": " << message << '\n';
    // The usage line of the help, and where the rest is.
    err << m_helpText.section(u'\n', 0, 0) << '\n'
        << QStringLiteral("Try '%1 --help' for more information.").arg(m_name) << Qt::endl;
    return 2;
}

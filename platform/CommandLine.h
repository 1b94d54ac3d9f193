#pragma once

#include <QByteArrayList>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <optional>
#include <vector>

// A program's command line, read before anything else happens: --help and
// --version print and end the program, anything unknown ends it with a
// usage message on standard error and status 2. Nothing else has been
// touched by then, no setting and no display.
class CommandLine {
public:
    CommandLine(const QString &name, const QString &version, const QString &description);

    // The program's own options.
    void addOption(const QCommandLineOption &option);

    // Also takes the toolkit's -platform NAME and -display NAME, lists them
    // in the help and hands them on to the QApplication.
    void acceptToolkitOptions();

    // Reads argv. Returns the status the program should end with at once
    // (help, version, a usage error, each printed already), or nothing when
    // the program should go on.
    std::optional<int> parse(int argc, char *argv[]);

    bool isSet(const QCommandLineOption &option) const;
    QString value(const QCommandLineOption &option) const;

    // Prints |message| and the usage on standard error; returns the status 2.
    int usageError(const QString &message) const;

    // The arguments for QApplication: the program's name and the toolkit's
    // options from the command line. They live as long as this object.
    int &toolkitArgc() { return m_toolkitArgc; }
    char **toolkitArgv() { return m_toolkitArgv.data(); }

private:
    QString m_name;
    QString m_version;
    QCommandLineParser m_parser;
    QCommandLineOption m_help;
    QCommandLineOption m_versionOption;
    std::vector<QCommandLineOption> m_toolkitOptions;
    QString m_helpText;

    QByteArrayList m_toolkitArguments;
    std::vector<char *> m_toolkitArgv;
    int m_toolkitArgc = 0;
};

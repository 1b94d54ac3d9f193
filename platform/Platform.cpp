/*
 * Prepares the environment for Qt, creates the application object, and turns Qt's abort into a
 * one-line error when no display opens. During construction a message handler collects Qt's
 * messages and standard error is diverted into a memory file. On a fatal message the collected
 * ones are searched for the platforms tried and the process exits; otherwise what was held back is
 * replayed. The handler takes no user pointer, so it reaches its state through a global that is
 * valid only during openApplication().
 */
#include "platform/Platform.h"

#include "layout/JapaneseFont.h"
#include "platform/WindowButtons.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <QByteArray>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <unistd.h>
#include <vector>
#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

namespace {

// What the toolkit said while the application object was being made.
struct ToolkitMessage {
    QtMsgType type;
    QByteArray file;
    int line;
    QByteArray function;
    QByteArray category;
    QString text;
};

// The state of openApplication() while the toolkit starts.
struct Opening {
    QString program;
    bool platformOption = false;
    QString displayArgument;
    QtMessageHandler previous = nullptr;
    std::vector<ToolkitMessage> messages;
    // Descriptors, -1 while there is none: a copy of the real standard error, and the memory file
    // taking its place.
    int savedStderr = -1;
    int captured = -1;
};
Opening *opening = nullptr;

QString xDisplay()
{
    const QString display = opening->displayArgument.isEmpty() ? qEnvironmentVariable("DISPLAY")
                                                               : opening->displayArgument;
    return display.isEmpty() ? QStringLiteral("the X display (DISPLAY is not set)")
                             : QStringLiteral("the X display %1").arg(display);
}

QString waylandDisplay()
{
    // An unset name is shown as wayland-0, the Wayland library's own default. XDG_RUNTIME_DIR is
    // mentioned only for a relative name that is set, since an absolute path does not need it.
    const QString name = qEnvironmentVariable("WAYLAND_DISPLAY");
    QString said = QStringLiteral("the Wayland display %1")
                       .arg(name.isEmpty() ? QStringLiteral("wayland-0") : name);
    if (name.isEmpty())
        said += QStringLiteral(" (WAYLAND_DISPLAY is not set)");
    else if (!name.startsWith(u'/') && qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        said += QStringLiteral(" (XDG_RUNTIME_DIR, where it would be, is not set)");
    return said;
}

// The one line that says which display could not be opened, from the
// toolkit's messages (the platforms it tried, those it does not have).
QString noDisplay(const QString &fatal)
{
    QStringList tried;
    QStringList unknown;
    static const QRegularExpression triedPattern(
        QStringLiteral("Could not load the Qt platform plugin \"([^\"]*)\""));
    static const QRegularExpression unknownPattern(
        QStringLiteral("Could not find the Qt platform plugin \"([^\"]*)\""));
    for (const ToolkitMessage &message : opening->messages) {
        if (const auto match = triedPattern.match(message.text); match.hasMatch())
            tried << match.captured(1);
        if (const auto match = unknownPattern.match(message.text); match.hasMatch())
            unknown << match.captured(1);
    }
    QStringList displays;
    for (const QString &platform : tried) {
        if (platform == u"xcb")
            displays << xDisplay();
        else if (platform.startsWith(u"wayland"))
            displays << waylandDisplay();
        else
            displays << QStringLiteral("the display of the platform %1").arg(platform);
    }
    // Variants such as wayland and wayland-egl give the same text, which is said once.
    displays.removeDuplicates();
    const QString choice = opening->platformOption
                               ? QStringLiteral("--platform (xcb or wayland)")
                               : QStringLiteral("QT_QPA_PLATFORM (xcb or wayland)");
    const QString choose =
        QStringLiteral("; %1, DISPLAY and WAYLAND_DISPLAY choose the display.").arg(choice);
    // With xcb and wayland tried, DISPLAY=:0 and no WAYLAND_DISPLAY, this says: cannot open the X
    // display :0 nor the Wayland display wayland-0 (WAYLAND_DISPLAY is not set).
    if (!displays.isEmpty())
        return opening->program + QStringLiteral(": cannot open ") + displays.join(u" nor ")
               + choose;
    if (!unknown.isEmpty()) {
        static const QRegularExpression availablePattern(
            QStringLiteral("Available platform plugins are: ([^\n]*?)\\.?\n"));
        // The added newline lets the pattern match when the list is the last line of the text. The
        // lazy group leaves out a final full stop: "are: wayland, xcb." gives "wayland, xcb".
        const auto available = availablePattern.match(fatal + u'\n');
        return opening->program
               + QStringLiteral(": there is no platform \"%1\"").arg(unknown.join(u"\", \""))
               + (available.hasMatch()
                      ? QStringLiteral(" (there are %1)").arg(available.captured(1))
                      : QString())
               + choose;
    }
    return opening->program + QStringLiteral(": cannot open a display") + choose;
}

void holdToolkitMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type != QtFatalMsg) {
        opening->messages.push_back(
            {type, context.file, context.line, context.function, context.category, text});
        return;
    }
    // The toolkit found no display it could open: say so, and end here
    // (it would abort next).
    if (opening->savedStderr >= 0)
        ::dup2(opening->savedStderr, STDERR_FILENO);
    // The line goes to the real standard error, while diverted output is dropped with the process.
    // _exit() then runs no destructors or exit handlers over a half-built application object.
    const QByteArray line = noDisplay(text).toLocal8Bit() + '\n';
    if (::write(STDERR_FILENO, line.constData(), static_cast<std::size_t>(line.size())) < 0) {
        // nowhere left to say it
    }
    ::_exit(1);
}

// Standard error goes to a file of its own while the toolkit starts, so
// that what its libraries print (not through the toolkit's messages) can
// be left out when no display opens.
void holdStandardError()
{
#ifdef Q_OS_LINUX
    opening->captured = ::memfd_create("toolkit-stderr", MFD_CLOEXEC);
#endif
    if (opening->captured < 0)
        return;
    opening->savedStderr = ::dup(STDERR_FILENO);
    if (opening->savedStderr < 0 || ::dup2(opening->captured, STDERR_FILENO) < 0) {
        ::close(opening->captured);
        opening->captured = -1;
    }
}

void releaseStandardError()
{
    if (opening->captured < 0)
        return;
    ::dup2(opening->savedStderr, STDERR_FILENO);
    ::close(opening->savedStderr);
    char buffer[4096];
    // Descriptor 2 shares this file's offset, which the writes have left at the end, so reading
    // needs the seek to 0 first.
    ssize_t got;
    ::lseek(opening->captured, 0, SEEK_SET);
    while ((got = ::read(opening->captured, buffer, sizeof buffer)) > 0) {
        if (::write(STDERR_FILENO, buffer, static_cast<std::size_t>(got)) != got)
            break;
    }
    ::close(opening->captured);
}

} // namespace

namespace Platform {

std::unique_ptr<QApplication> openApplication(const QString &program, bool platformOption,
                                              int &argc, char **argv)
{
    Opening state;
    state.program = program;
    state.platformOption = platformOption;
    // Done before QApplication is made, which removes the options it knows from argv. The bound i
    // + 1 < argc skips a -display without a value, and the last of several wins.
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "-display") == 0)
            state.displayArgument = QString::fromLocal8Bit(argv[i + 1]);
    }
    // Must be set before the next two steps, since both the diversion and the handler use it.
    opening = &state;
    holdStandardError();
    state.previous = qInstallMessageHandler(holdToolkitMessage);
    // Qt keeps referring to argc and argv, so the caller's variables must outlive the application
    // object.
    auto app = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(state.previous);
    releaseStandardError();
    // Replayed only once the previous handler and standard error are back, so the messages take
    // their usual way, after the captured library output.
    for (const ToolkitMessage &message : state.messages) {
        const QMessageLogContext context(message.file.constData(), message.line,
                                         message.function.constData(),
                                         message.category.constData());
        qt_message_output(message.type, context, message.text);
    }
    opening = nullptr;
    // Every window of the program asks for its title bar's buttons.
    WindowButtons::followEveryWindow();
    return app;
}

void choosePlatformPlugin()
{
#ifdef Q_OS_LINUX
    const bool userChose = qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
    const bool wayland = qEnvironmentVariableIsSet("WAYLAND_DISPLAY")
                         || qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland");
    // DISPLAY beside a Wayland session is taken as a sign of XWayland. With
    // WAYLAND_DISPLAY=wayland-0 and DISPLAY=:0, xcb is chosen; without DISPLAY nothing changes.
    const bool xwayland = qEnvironmentVariableIsSet("DISPLAY");
    if (!userChose && wayland && xwayland)
        qputenv("QT_QPA_PLATFORM", "xcb");
#endif
}

void tuneToolkit()
{
#ifdef Q_OS_LINUX
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    // An empty value counts as xcb, as does a list starting with it, such as "xcb;wayland";
    // "wayland;xcb" does not.
    const bool xcb = platform.isEmpty() || platform.startsWith("xcb");
    if (xcb && !qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
#endif
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
}

void useJapaneseTexts(QApplication &app)
{
    QApplication::setFont(JapaneseFont::label(QApplication::font().pointSizeF()));
    auto *toolkitTexts = new QTranslator(&app);
    if (toolkitTexts->load(QStringLiteral("qtbase_ja"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(toolkitTexts);
}

} // namespace Platform

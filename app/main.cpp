// The program entry: one copy per user, the program folder found from the
// program file, the registration screen as main window, the event loop.
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "answers/answer_services.h"
#include "app/build_hold.h"
#include "app/program_command_line.h"
#include "app/program_folder.h"
#include "common/app_log.h"
#include "common/kit_folder.h"
#include "common/kit_path.h"
#include "common/messages.h"
#include "platform/console_output.h"
#include "platform/cp932.h"
#include "platform/display_probe.h"
#include "platform/file_system.h"
#include "platform/instance_lock.h"
#include "platform/process_setup.h"
#include "screens/app_fonts.h"
#include "screens/build_progress.h"
#include "screens/jpst0020.h"
#include "screens/qt_message_presenter.h"
#include "screens/qt_text.h"
#include "screens/qt_translations.h"
#include "screens/screen_services.h"
#include "screens/startup_checks.h"
#include "screens/tsif0050.h"
#include "screens/tsmain_screen.h"
#include "submission/submission_package.h"
#include "teishutsu/version.h"
#include "zip/zip_writer.h"

namespace teishutsu {
namespace {

// The steps after the registration screen. `writer` is the registration
// screen's archive writer and lives as long as the screen.
RegistrationFlow MakeFlow(const ScreenServices& services, const AnswerServices& answers,
                          ZipWriter& writer) {
    RegistrationFlow flow;
    // The progress window comes up as the confirmation screen goes, and the
    // build that follows takes it over.
    auto progressWindow = std::make_shared<std::unique_ptr<BuildProgressWindow>>();
    flow.runConfirmation = [confirmation = ConfirmationServices{services, answers}, progressWindow](
                               QWidget* owner, const ConfirmationRequest& request) {
        return RunConfirmationScreen(owner, request, confirmation, [&] {
            *progressWindow = ShowBuildProgressWindow(owner, confirmation.screen);
        });
    };
    flow.buildSubmission = [services, &writer, progressWindow](
                               QWidget* owner, const Text& venueCode, const Text& examineeNumber) {
        const SubmissionResult result = RunWithBuildProgress(
            owner, services,
            [&](const SubmissionProgress& progress) {
                return AssembleSubmissionFile(writer, services.folder, venueCode, examineeNumber,
                                              *services.clock, HeldForTests(progress));
            },
            std::move(*progressWindow));
        return ReportSubmissionResult(result, *services.messages,
                                      SubmissionMessageOwner{MessageOwner(owner)});
    };
    flow.runCompletion = [services, windows = &answers.windows](QWidget* owner,
                                                                const Text& fileName) {
        RunCompletionScreens(owner, fileName, services, *windows);
    };
    return flow;
}

// Qt ends the process with an abort and a few lines about plugins when its
// display cannot be opened: the examinee (or the proctor over ssh) gets one
// line that says what is wrong instead.
void ReportMissingDisplay(const std::string& reason) {
    std::fprintf(
        stderr,
        "teishutsu: 画面につながりません (%s)。受験者のデスクトップから起動してください。\n",
        reason.c_str());
}

// --help, --version and a wrong call are answered on the terminal and end
// the process; nothing else has happened yet.
std::optional<int> AnswerCommandLine(const ProgramCommandLine& line) {
    switch (line.call) {
        case ProgramCall::kRun:
            return std::nullopt;
        case ProgramCall::kHelp:
            std::printf("usage: teishutsu %s\n\n%s", kProgramSynopsis, kProgramHelp);
            return std::fflush(stdout) == 0 ? 0 : 1;
        case ProgramCall::kVersion:
            std::printf("teishutsu %s\n", kVersion);
            return std::fflush(stdout) == 0 ? 0 : 1;
        case ProgramCall::kWrongCall:
            break;
    }
    std::fprintf(stderr, "teishutsu: %s\nusage: teishutsu %s\n(teishutsu --help for more)\n",
                 line.problem.c_str(), kProgramSynopsis);
    return 2;
}

}  // namespace
}  // namespace teishutsu

int main(int argc, char* argv[]) {
    using namespace teishutsu;

    // Before the lock: a proctor asking for the version while an exam runs
    // gets it, and a wrong call never starts one.
    const ProgramCommandLine commandLine = ReadProgramCommandLine(argc, argv);
    if (commandLine.call != ProgramCall::kRun) ReachTheStartingConsole();
    if (const std::optional<int> status = AnswerCommandLine(commandLine)) return *status;
    // Qt opens the platform and display of its options rather than those of
    // the environment: the display check, the lock's desktop session and the
    // programs started from here follow the same ones.
    if (commandLine.platform)
        qputenv("QT_QPA_PLATFORM", QByteArray::fromStdString(*commandLine.platform));
    if (commandLine.display) qputenv("DISPLAY", QByteArray::fromStdString(*commandLine.display));

    // Before any window or log line: a second copy ends at once and silently.
    // The lock is held until the process ends.
    const InstanceLock lock = InstanceLock::TryAcquireDefault();
    if (lock.state() == InstanceLock::State::kHeldElsewhere) return 0;

    PrepareProcessForBuilds();

    // On Wayland the screens could not be placed or kept on top, nor other
    // programs' windows seen: XWayland's X server is taken where there is one.
    const DisplayChoice display =
        ChooseDisplay(qEnvironmentVariable("QT_QPA_PLATFORM").toStdString());
    if (display.unreachable) {
        ReportMissingDisplay(*display.unreachable);
        return 1;
    }
    if (display.qtPlatform) {
        qputenv("QT_QPA_PLATFORM", QByteArray::fromStdString(*display.qtPlatform));
    }
    QApplication application(argc, argv);
    InstallJapaneseFonts();
    InstallQtJapaneseTranslations(application);

    const std::optional<ProgramFolder> folder = FindProgramFolder();
    if (!folder) {
        QMessageBox::critical(nullptr, Ui("エラー"), Ui("プログラムのフォルダを特定できません。"));
        return 1;
    }
    // A symbolic link to the program leads /proc/self/exe to the linked file,
    // whose folder is no kit: the examinee could type everything in and only
    // then find that nothing can be saved.
    if (!HoldsSystemFolder(*folder)) {
        const Text kitFolder = ExtractFileDir(folder->path);
        const std::optional<std::string> native = NativePath(kitFolder);
        const std::string shown =
            native ? SystemPathFromNative(*native) : Utf8ForDisplay(kitFolder);
        const std::string message =
            "キットのフォルダーではありません: " + shown +
            "\nプログラムのファイルをキットのフォルダーにコピーして、"
            "そこから起動してください (シンボリックリンクからは起動できません)。";
        std::fprintf(stderr, "teishutsu: %s\n", message.c_str());
        QMessageBox::critical(nullptr, Ui("エラー"), QString::fromStdString(message));
        return 1;
    }

    AppendLog(*folder, log_lines::TSMainVersion(kVersion));
    if (display.waylandSessionWithXServer) {
        AppendLog(*folder, log_lines::TSMainWaylandSession(*display.waylandSessionWithXServer));
    }
    SystemScreenServices services(*folder);
    const SystemAnswerServices answers;
    ZipWriter writer;
    TfrmTSMain screen(services.Get(), MakeFlow(services.Get(), answers.services(), writer));
    // The program ends when the registration screen closes, not when the last
    // window disappears: the screen hides itself while the later screens run.
    QApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(&screen, &TfrmTSMain::Closed, &application, &QCoreApplication::quit);
    screen.show();
    QTimer::singleShot(0, &screen,
                       [&services, &screen] { ReportSettingsProblems(services.Get(), &screen); });
    QApplication::exec();
    return 0;
}
